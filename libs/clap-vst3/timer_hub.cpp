/*
 * Keeps timers in a vector in registration order. add and add_idle append, and remove and
 * remove_all erase. tick first gathers the due ids, then finds each timer again by id before
 * calling it, so a timer removed by an earlier callback is skipped.
 */
#include "clap-vst3/timer_hub.h"

#include <algorithm>

namespace mosswork::vst3 {

std::uint32_t TimerHub::add(std::uint32_t period_ms, Callback callback, void* context) {
  const std::uint32_t id = next_id_;
  // Ids run from 1 to 0xFFFFFFFE and then restart at 1, so 0 and 0xFFFFFFFF are never handed out.
  next_id_ = next_id_ == 0xFFFFFFFEu ? 1 : next_id_ + 1;
  timers_.push_back(Timer{id, std::max(period_ms, MINIMUM_PERIOD_MS), 0, false, callback, context});
  return id;
}

std::uint32_t TimerHub::add_idle(Callback callback, void* context) {
  const std::uint32_t id = add(0, callback, context);
  // add raised the period to the minimum. Resetting it to 0 marks the timer idle, due on every
  // tick.
  timers_.back().period_ms = 0;
  return id;
}

bool TimerHub::remove(std::uint32_t timer_id) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == timer_id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void TimerHub::remove_all(const void* context) {
  std::erase_if(timers_, [&](const Timer& t) { return t.context == context; });
}

void TimerHub::tick(std::uint64_t now_ms) {
  // Collect the due ids first: callbacks may change the list.
  std::vector<std::uint32_t> due;
  for (Timer& t : timers_) {
    if (!t.started) {
      // A periodic timer counts its first period from the first tick it sees.
      t.started = true;
      t.last_ms = now_ms;
      // An idle timer falls through and fires on its first tick, while a periodic one waits a full
      // period from the time it was first seen.
      if (t.period_ms != 0) continue;
    }
    if (t.period_ms == 0 || now_ms - t.last_ms >= t.period_ms) {
      t.last_ms = now_ms;
      due.push_back(t.id);
    }
  }
  for (const std::uint32_t id : due) {
    const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it != timers_.end()) it->callback(it->context, id);
  }
}

}  // namespace mosswork::vst3
