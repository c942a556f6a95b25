/*
 * Reads two clocks in milliseconds as doubles: a steady clock measured from its first reading in
 * the process, and the system clock measured from its epoch.
 */
#include "mosswork-host-native/ui_clock.h"

#include <chrono>

namespace mosswork {

double ui_clock_ms() {
  using clock = std::chrono::steady_clock;
  // Set on the first call, so the first reading is close to zero.
  static const clock::time_point start = clock::now();
  return std::chrono::duration<double, std::milli>(clock::now() - start).count();
}

double wall_clock_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace mosswork
