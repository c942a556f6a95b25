#pragma once

#include "clap-vst3/timer_hub.h"

namespace mosswork::vst3 {

// The module's timers, used on the host's UI thread only.
TimerHub& module_timers();

// Period of the hidden timer window's tick.
inline constexpr unsigned TIMER_WINDOW_PERIOD_MS = 20;

// The hidden window whose 20 ms timer drives module_timers() on Windows.
// Made by the first InitDll and destroyed by the last ExitDll; elsewhere
// (and in tests) the hub is ticked by hand.
void open_timer_window();
void close_timer_window();
bool timer_window_is_open();

}  // namespace mosswork::vst3
