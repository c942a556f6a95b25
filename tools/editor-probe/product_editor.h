#pragma once

// korvo-7b's own editor as a probe editor: its faceplate, bindings, panels and parameter
// table over a fresh bridge, so scripts drive exactly what the plug-in opens.

#include <memory>

#include "editor_setup.h"

namespace mosswork::probe {

std::unique_ptr<ProbeEditor> build_product_probe_editor();

}  // namespace mosswork::probe
