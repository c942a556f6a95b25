#pragma once

// The voice filter: a four-stage saturating ladder solved per sample, run over
// buffers of eight lanes, for one bank or for up to four banks side by side.
// Internal to the voice bank.

#include "engine/voice/bank.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvo {

// One bank's filter: its states, slopes and coefficient ramps.
struct LadderRun {
  std::array<Lanes, 4>* state;  // [stage][lane]
  std::array<Lanes, 4>* slope;  // [stage][lane]
  Ramp* g;
  Ramp* k;
  Ramp* drive;
};

// frames x per_frame samples of `mode` (0 LP, 1 HP, 2 BP, 3 Notch; slope 24 or 12)
// through one bank's filter; with `ramp` the coefficients step at the end of every
// frame. in and out may be the same buffer.
void run_ladder(const LadderRun& run, std::uint8_t mode, bool slope24, const float* in, float* out,
                std::size_t frames, std::size_t per_frame, bool ramp) noexcept;

// The same (ramping) for `count` banks (1 to 4) with the same mode, each filtering its own
// buffer in place, bit for bit as one bank after another.
void run_ladder_group(const LadderRun* runs, float* const* buffers, std::size_t count, std::uint8_t mode,
                      bool slope24, std::size_t frames, std::size_t per_frame) noexcept;

}  // namespace korvo
