/*
 * Tests Cell's non-blocking borrow: try_borrow yields a guard or nothing, a second borrow is
 * refused while a guard lives, and a moved guard keeps the cell busy.
 */
#include "support/cell.h"

#include <gtest/gtest.h>

namespace mosswork {
namespace {

TEST(Cell, BorrowIsExclusiveAndReleasedOnScopeExit) {
  auto cell = make_shared_cell<int>(7);
  {
    auto first = cell->try_borrow();
    ASSERT_TRUE(first.has_value());
    **first = 9;
    EXPECT_FALSE(cell->try_borrow().has_value()) << "a second borrow must be refused, never wait";
  }
  auto again = cell->try_borrow();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(**again, 9);
}

TEST(Cell, MovedBorrowKeepsTheCellBusyUntilTheLastGuardGoes) {
  Cell<int> cell(1);
  auto outer = cell.try_borrow();
  // Resetting outer then destroys only a moved-from Borrow, which must not release the cell; only
  // destroying moved does.
  std::optional<Cell<int>::Borrow> moved(std::move(*outer));
  outer.reset();
  EXPECT_TRUE(cell.is_borrowed());
  moved.reset();
  EXPECT_FALSE(cell.is_borrowed());
}

}  // namespace
}  // namespace mosswork
