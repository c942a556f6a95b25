#pragma once

#include <cstddef>

namespace mosswork::testing {

// Counts heap allocations made on the current thread while a guard is alive.
// The test build replaces the global allocation functions, so any allocation
// in code that runs under a guard (audio-thread code) is seen.
//
//   AllocationGuard guard;
//   engine.render(...);
//   EXPECT_EQ(guard.allocations(), 0u);
class AllocationGuard {
 public:
  AllocationGuard() noexcept;
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  // Allocations on this thread since the guard was made.
  std::size_t allocations() const noexcept;

 private:
  std::size_t start_;
  bool outer_active_;
};

// True when the replacement allocation functions are linked in (so a guard can see anything).
bool allocation_counting_active() noexcept;

}  // namespace mosswork::testing
