#pragma once

// How messages and the editor name faceplate controls and their kinds.

#include <string>
#include <string_view>

#include "mosswork-core/faceplate.h"
#include "mosswork-core/input.h"

namespace mosswork {

// "knob", "fader", ..., "tab".
std::string_view kind_name(ControlKindCode kind);

// "radio.{group}.{position}" for a radio, "{kind}.{identifier}" for every other control.
std::string control_label(const Control& control);

// The pointer shape a control shows when its binding asks for its kind's default.
CursorKind default_cursor(ControlKindCode kind);

}  // namespace mosswork
