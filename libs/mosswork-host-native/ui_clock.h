#pragma once

// UI time: milliseconds since the first reading of one process-wide steady clock.
// Input events and editor ticks are stamped with it.
//
// Wall time: milliseconds since the Unix epoch, with their fraction. Unlike UI time it
// differs from one session to the next, which is what the editor's random state wants.

namespace mosswork {

double ui_clock_ms();
double wall_clock_ms();

}  // namespace mosswork
