/*
 * Tests the Table overlay on its own against an EditorState: value cells dragged as one host
 * gesture, toggle, wheel and Ctrl-press reset, choice cells opening a list, cursors, and per-row
 * damage after host changes. Every table sits at (10, 10) and is 350 wide, with a 21-unit header
 * and 20-unit rows. The column edges fall at x 10, 90, 210, 310 and 350, which is how the test x
 * values pick a column. host_lines() is drained in SetUp so each test sees only its own gestures.
 */
#include "mosswork/overlays/table.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;

// Columns: name 80, value 120, choice 100, sync 40. Rows: Cutoff, Pan, then four spare rows.
std::vector<Row> rows() {
  std::vector<Row> out;
  out.push_back({{cell::Text{"Cutoff"}, cell::Value{0}, cell::Choice{3}, cell::Toggle{2}}, {}, {}, {}});
  out.push_back({{cell::Text{"Pan"}, cell::Value{4}, cell::Choice{3}, cell::Toggle{2}}, {}, {}, {}});
  // The spare rows all show parameter 1 and end in a RowNote, so a single Drive change damages
  // every spare row that is visible.
  for (int i = 0; i < 4; ++i) out.push_back({{cell::Text{"spare"}, cell::Value{1}, cell::RowNote{}}, {}, {}, {}});
  return out;
}

struct TableTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  void SetUp() override {
    ASSERT_TRUE(rig.build());
    rig.host_lines();
  }
  std::unique_ptr<Table> table(float height = 200) {
    return std::make_unique<Table>(DesignRect{10, 10, 350, height},
                                   std::vector<Column>{{"Name", 80}, {"Value", 120}, {"Choice", 100}, {"Sync", 40}},
                                   rows(), *rig.state);
  }
  // The centre of cell (row, column) of a table at (10, 10).
  static DesignPoint at(int row, float x) { return {x, 10 + 21 + 20.0f * row + 10}; }
};

// x 100 is in the Value column (90 to 210). A 30-unit move sets Cutoff to 0.1. With Shift the same
// 30-unit offset, still measured from the press, gives 0.01. A move far past the table clamps to
// 1, and a release anywhere ends the drag.
TEST_F(TableTest, ADragIsOneGestureWithFineStepsUnderShift) {
  auto t = table();
  const DesignPoint p = at(0, 100);
  EXPECT_TRUE(is<response::Repaint>(t->event(press_at(p.x, p.y), *rig.state)));
  t->event(move_to(p.x + 30, p.y), *rig.state);
  EXPECT_FLOAT_EQ(rig.state->model().normalized_value(0), 0.1f);
  t->event(move_to(p.x + 30, p.y, shift()), *rig.state);  // measured from the start, a tenth as fast
  EXPECT_FLOAT_EQ(rig.state->model().normalized_value(0), 0.01f);
  EXPECT_TRUE(is<response::Ignored>(t->event(press_at(p.x, p.y), *rig.state)));  // pressed during the drag
  t->event(move_to(p.x + 900, p.y + 500), *rig.state);  // off the table, still following
  EXPECT_FLOAT_EQ(rig.state->model().normalized_value(0), 1.0f);
  t->event(release_at(0, 0), *rig.state);
  const auto lines = rig.host_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "begin 0");
  EXPECT_EQ(lines.back(), "end 0");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "begin 0"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "end 0"), 1);
}

// Destroying the table while dragging must still send the closing "end 0" to the host.
TEST_F(TableTest, ATableClosedMidDragEndsItsGesture) {
  auto t = table();
  t->event(press_at(100, at(0, 100).y), *rig.state);
  t->event(move_to(130, at(0, 100).y), *rig.state);
  t.reset();
  const auto lines = rig.host_lines();
  EXPECT_EQ(lines.back(), "end 0");
  EXPECT_TRUE(rig.state->undo());  // the whole drag is one undo entry
}

// x 320 hits the Sync toggle column (310 to 350). A Ctrl-press on the value cell resets it to the
// default without starting a drag. x 250 hits the Choice column (210 to 310), whose 100-unit width
// the opened list keeps, and the list starts 1 below the row's bottom edge: 51 + 10 + 1. The value
// cell shows the horizontal resize cursor and the name cell the arrow.
TEST_F(TableTest, CellsActByKind) {
  auto t = table();
  t->event(press_at(320, at(0, 0).y), *rig.state);  // toggle
  EXPECT_EQ(rig.state->model().value(2), 1.0f);
  t->event(input::Wheel{{}, at(0, 100), 0, 3}, *rig.state);
  EXPECT_FLOAT_EQ(rig.state->model().normalized_value(0), 0.01f);  // one step whatever the amount
  t->event(press_at(100, at(0, 0).y, ctrl()), *rig.state);
  EXPECT_EQ(rig.state->model().value(0), rig.table[0].default_value);
  EXPECT_FALSE(t->dragging());
  Response r = t->event(press_at(250, at(1, 0).y), *rig.state);
  ASSERT_TRUE(is<response::Open>(r));
  const DesignRect list = std::get<response::Open>(r).overlay->rect();
  EXPECT_EQ(list.width, 100.0f);
  EXPECT_EQ(list.y, at(1, 0).y + 10 + 1);
  EXPECT_EQ(t->cursor_at(100, at(0, 0).y), CursorKind::resize_horizontal);
  EXPECT_EQ(t->cursor_at(30, at(0, 0).y), CursorKind::arrow);
}

// A height of 22 + 60 leaves three visible rows. Pan's band is row 1: y 10 + 21 + 20 = 51, 20
// high, and 2 narrower than the table.
TEST_F(TableTest, AHostChangeDamagesOnlyItsRowsBandAndScrolledOutRowsNothing) {
  auto t = table(22 + 60);  // three rows visible
  EXPECT_TRUE(t->refresh(*rig.state).rects.empty());  // construction read everything
  rig.state->apply_value(4, 0.5f);
  Redraw r = t->refresh(*rig.state);
  ASSERT_EQ(r.rects.size(), 1u);
  EXPECT_EQ(r.rects[0].y, 10 + 21 + 20.0f);
  EXPECT_EQ(r.rects[0].height, 20.0f);
  EXPECT_EQ(r.rects[0].width, 348.0f);
  rig.state->apply_value(4, -0.0f);
  rig.state->apply_value(4, 0.0f);  // bit-different values count
  EXPECT_EQ(t->refresh(*rig.state).rects.size(), 1u);
  // Wheel −2 over the name column scrolls by two 20-unit rows, so Pan's row is scrolled out and
  // its next change damages nothing. Rows 2 to 4, all spares, are then visible.
  t->event(input::Wheel{{}, {30, 60}, 0, -2}, *rig.state);  // over a text cell: scrolls
  EXPECT_EQ(t->scroll, 40.0f);
  rig.state->apply_value(4, 0.25f);
  EXPECT_TRUE(t->refresh(*rig.state).rects.empty());
  rig.state->apply_value(1, 0.25f);  // the spare rows all show Drive
  EXPECT_EQ(t->refresh(*rig.state).rects.size(), 3u);
}

}  // namespace
}  // namespace mosswork
