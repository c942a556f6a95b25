#pragma once

// UI time: milliseconds since the first reading of one process-wide steady clock.
// Input events and editor ticks are stamped with it.

namespace mosswork {

double ui_clock_ms();

}  // namespace mosswork
