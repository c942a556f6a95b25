#pragma once

#include <cstdint>
#include <vector>

namespace mosswork::vst3 {

// The module's main-thread timers. One periodic tick (the hidden timer
// window's, or a test's) drives every registered timer; each fires when its
// period has passed. Plug-in timer periods are raised to at least 30 ms.
class TimerHub {
 public:
  using Callback = void (*)(void* context, std::uint32_t timer_id);
  static constexpr std::uint32_t MINIMUM_PERIOD_MS = 30;

  // Registers a plug-in timer; answers its id (never 0xFFFFFFFF).
  std::uint32_t add(std::uint32_t period_ms, Callback callback, void* context);
  // Registers a callback that runs on every tick (the layer's own idle work).
  std::uint32_t add_idle(Callback callback, void* context);
  // Unregisters a timer; false when the id is unknown.
  bool remove(std::uint32_t timer_id);
  // Unregisters every timer of one context.
  void remove_all(const void* context);
  // Runs every timer whose period has passed. Timers may be added or removed
  // from inside a callback.
  void tick(std::uint64_t now_ms);

  std::size_t size() const { return timers_.size(); }

 private:
  struct Timer {
    std::uint32_t id;
    std::uint32_t period_ms;
    std::uint64_t last_ms;
    bool started;
    Callback callback;
    void* context;
  };
  std::vector<Timer> timers_;
  std::uint32_t next_id_ = 1;
};

}  // namespace mosswork::vst3
