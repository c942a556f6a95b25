#pragma once

#include <memory>

#include "mosswork-clap/engine.h"

namespace korvo {

// The synthesizer engine for a sample rate (8 000 to 768 000 Hz) behind the
// glue's engine hooks; all its memory is taken here. May throw std::bad_alloc.
std::unique_ptr<mosswork::AudioEngine> build_engine(float sample_rate);

}  // namespace korvo
