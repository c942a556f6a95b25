/*
 * On Windows, checks that the hidden timer window's timer drives module_timers. An idle callback
 * counts ticks while the test pumps the thread's messages for 300 ms.
 */
#include "clap-vst3/module_timers.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork::vst3 {
namespace {

#if defined(_WIN32)
void count_tick(void* context, std::uint32_t) { ++*static_cast<int*>(context); }

TEST(TimerWindow, ItsTimerDrivesTheModuleTimersWhileTheThreadPumpsMessages) {
  open_timer_window();
  ASSERT_TRUE(timer_window_is_open());
  int ticks = 0;
  const auto id = module_timers().add_idle(&count_tick, &ticks);
  const ULONGLONG start = GetTickCount64();
  // The loop drains and dispatches the queue about every 2 ms, since the timer drives the hub only
  // while the thread pumps messages.
  while (GetTickCount64() - start < 300) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(2);
  }
  module_timers().remove(id);
  close_timer_window();
  EXPECT_FALSE(timer_window_is_open());
  // A 20 ms timer over 300 ms: about 15 ticks; allow a slow machine its jitter.
  EXPECT_GE(ticks, 5);
  EXPECT_LE(ticks, 20);
}
#endif

}  // namespace
}  // namespace mosswork::vst3
