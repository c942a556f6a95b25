/*
 * Tests TimerHub by registering Recorder callbacks, driving tick with chosen times and counting
 * how often each fired. A Recorder can also remove another timer from inside its own callback.
 */
#include "clap-vst3/timer_hub.h"

#include <gtest/gtest.h>

#include <vector>

namespace mosswork::vst3 {
namespace {

struct Recorder {
  std::vector<std::uint32_t> fired;
  TimerHub* hub = nullptr;
  std::uint32_t remove_on_fire = 0;
};

void record(void* context, std::uint32_t id) {
  auto* r = static_cast<Recorder*>(context);
  r->fired.push_back(id);
  if (r->remove_on_fire != 0) r->hub->remove(r->remove_on_fire);
}

TEST(TimerHub, PeriodsAreRaisedToThirtyMillisecondsAndIdleRunsEveryTick) {
  TimerHub hub;
  Recorder plugin_timer;
  Recorder idle;
  const auto id = hub.add(16, &record, &plugin_timer);
  hub.add_idle(&record, &idle);
  // Eleven ticks, from 0 to 200. The 16 ms timer is raised to 30 ms, skips its first tick, and
  // fires at 40, 80, 120, 160 and 200.
  for (std::uint64_t t = 0; t <= 200; t += 20) hub.tick(t);
  // Ticks at 20 ms steps: a 30 ms timer fires at most once per two ticks.
  EXPECT_EQ(plugin_timer.fired.size(), 5u);
  EXPECT_EQ(idle.fired.size(), 11u);
  EXPECT_TRUE(hub.remove(id));
  EXPECT_FALSE(hub.remove(id));
  hub.remove_all(&idle);
  EXPECT_EQ(hub.size(), 0u);
}

TEST(TimerHub, ACallbackMayRemoveAnotherTimer) {
  TimerHub hub;
  Recorder first;
  Recorder second;
  first.hub = &hub;
  hub.add_idle(&record, &first);
  // Both idle timers are due on every tick, but first's callback removes second before tick calls
  // it.
  first.remove_on_fire = hub.add_idle(&record, &second);
  hub.tick(0);
  hub.tick(20);
  hub.tick(40);
  EXPECT_EQ(first.fired.size(), 3u);
  EXPECT_TRUE(second.fired.empty());
}

}  // namespace
}  // namespace mosswork::vst3
