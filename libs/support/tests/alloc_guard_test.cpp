/*
 * Checks that an AllocationGuard counts only allocations made after it was built: the earlier
 * vector and writes into it are not counted, while make_unique and the new vector count as exactly
 * two.
 */
#include "support/testing/alloc_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mosswork::testing {
namespace {

TEST(AllocationGuard, SeesAllocationsOnlyWhileAlive) {
  ASSERT_TRUE(allocation_counting_active());
  std::vector<int> outside(16);
  AllocationGuard guard;
  EXPECT_EQ(guard.allocations(), 0u);
  outside[0] = 1;
  auto inside = std::make_unique<int[]>(8);
  std::vector<double> more(4);
  EXPECT_EQ(guard.allocations(), 2u);
}

}  // namespace
}  // namespace mosswork::testing
