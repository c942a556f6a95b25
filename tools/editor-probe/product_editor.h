#pragma once

// korvo-7b's own editor as a probe editor: its faceplate, bindings, panels and parameter
// table over a fresh bridge, so scripts drive exactly what the plug-in opens.

#include <memory>

#include "editor_setup.h"

namespace mosswork::probe {

// With `with_engine` the synthesizer itself plays behind it (notes, audio, telemetry).
std::unique_ptr<ProbeEditor> build_product_probe_editor(bool with_engine = false);

}  // namespace mosswork::probe
