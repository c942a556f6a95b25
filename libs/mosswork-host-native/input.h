#pragma once

// Shell events become editor inputs here: positions divided by the device scale (pointer
// moves remember the position; presses, releases and wheels use it), pixel wheel deltas
// divided by 16 x the window scale, keys named by key_from_name.

#include <optional>

#include "mosswork-core/input.h"
#include "mosswork-host-native/shell_event.h"

namespace mosswork {

struct InputScales {
  double device_scale = 1.0;  // zoom x window scale: device pixels per design unit
  double window_scale = 1.0;  // the window's DPI / 96
  DesignPoint last_pointer{-1.0f, -1.0f};  // (-1, -1) until the first move after a rescale
};

// At most one InputEvent per shell event; a pointer move updates scales.last_pointer.
std::optional<InputEvent> translate_event(InputScales& scales, const ShellEvent& event);

}  // namespace mosswork
