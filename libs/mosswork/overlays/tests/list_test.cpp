/*
 * Tests the List overlay directly: it is fed synthetic pointer, wheel and key events against a
 * built EditorState, and it is also reached through open_dropdown. In the geometry used here, rows
 * are 18 high below a 3-unit inset, a scroll bar appears once the rows outgrow the viewport, and
 * rows then stop 9 short of the right edge. A choice is made by a release over the pressed row or
 * by Enter. The fixture's callback records each chosen index and answers Close.
 */
#include "mosswork/overlays/dropdown.h"
#include "mosswork/overlays/list.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;

std::vector<std::string> rows(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("row " + std::to_string(i));
  return out;
}

struct ListTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  std::vector<std::size_t> chosen;
  void SetUp() override { ASSERT_TRUE(rig.build()); }
  // Builds a list of n rows labelled "row 0", "row 1" and so on, whose choice callback appends to
  // chosen.
  List list(DesignRect r, std::size_t n) {
    return List(r, rows(n), [this](std::size_t i, EditorState&) -> Response {
      chosen.push_back(i);
      return response::Close{};
    });
  }
};

// A height of 96 is exactly 3 + 5 × 18 + 3, so five rows fit and the sixth brings the bar. x 95 is
// a row with no bar but lies in the bar once there is one. With 100 rows the thumb starts at 5 and
// its bottom is rounded: 5 + 25.44 = 30.44 becomes 30.
TEST_F(ListTest, TheBarAppearsWithTheSixthRowAndItsThumbFollowsTheContent) {
  List five = list({0, 0, 100, 96}, 5);
  EXPECT_FALSE(five.has_bar());
  EXPECT_TRUE(five.row_at(95, 10).has_value());
  List six = list({0, 0, 100, 96}, 6);
  EXPECT_TRUE(six.has_bar());
  EXPECT_FALSE(six.row_at(95, 10).has_value());  // rows end at w − 9
  List hundred = list({0, 0, 100, 222}, 100);
  const auto [top, bottom] = hundred.thumb();
  EXPECT_EQ(top, 5.0f);
  EXPECT_EQ(bottom, std::round(5.0f + 216.0f * 212.0f / 1800.0f));  // 25.44 long
}

// The press lands on row 2 (3 + 36 + 5 = 44) and the release on row 3 (62). That only moves the
// selection to 2. A release at 48 stays in row 2, so it chooses.
TEST_F(ListTest, ChoosingHappensOnAReleaseOverThePressedRow) {
  List l = list({0, 0, 100, 96}, 5);
  l.event(press_at(20, 3 + 18 * 2 + 5), *rig.state);
  EXPECT_TRUE(is<response::Ignored>(l.event(release_at(20, 3 + 18 * 3 + 5), *rig.state)));
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(l.selected, 2u);
  l.event(press_at(20, 3 + 18 * 2 + 5), *rig.state);
  EXPECT_TRUE(is<response::Close>(l.event(release_at(20, 3 + 18 * 2 + 9), *rig.state)));
  EXPECT_EQ(chosen, std::vector<std::size_t>{2});
}

// Hovering from row 2 to row 3 damages just the old and new rows, at y 39 and 57. On the 20-row
// list, a positive wheel at the top is ignored, and a negative one scrolls down by one 18-unit
// row.
TEST_F(ListTest, HoverDamagesExactlyTheTwoRowsAndTheWheelStopsAtTheTop) {
  List l = list({0, 0, 100, 96}, 5);
  l.event(move_to(20, 3 + 18 * 2 + 5), *rig.state);
  const Response r = l.event(move_to(20, 3 + 18 * 3 + 5), *rig.state);
  ASSERT_TRUE(is<response::Damage>(r));
  const auto& rects = std::get<response::Damage>(r).rects;
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].y, 3 + 36.0f);
  EXPECT_EQ(rects[1].y, 3 + 54.0f);
  EXPECT_EQ(rects[1].width, 98.0f);
  List long_list = list({0, 0, 100, 96}, 20);
  EXPECT_TRUE(is<response::Ignored>(long_list.event(input::Wheel{{}, {20, 20}, 0, 1}, *rig.state)));
  EXPECT_TRUE(is<response::Repaint>(long_list.event(input::Wheel{{}, {20, 20}, 0, -1}, *rig.state)));
  EXPECT_EQ(long_list.scroll, 18.0f);
}

// Arrow down on the last row still answers Repaint but keeps the selection at 19. In a 20-high
// viewport a page holds no full row, so Page Down leaves the selection at 1, and Enter chooses it.
TEST_F(ListTest, KeysMoveTheSelectionAndKeepItInView) {
  List l = list({0, 0, 100, 96}, 20);
  l.event(key_down(key::END), *rig.state);
  EXPECT_EQ(l.selected, 19u);
  EXPECT_EQ(l.scroll, l.max_scroll());
  EXPECT_TRUE(is<response::Repaint>(l.event(key_down(key::ARROW_DOWN), *rig.state)));
  EXPECT_EQ(l.selected, 19u);
  List tiny = list({0, 0, 100, 20}, 20);  // a viewport shorter than a row
  tiny.event(key_down(key::ARROW_DOWN), *rig.state);
  tiny.event(key_down(key::PAGE_DOWN), *rig.state);
  EXPECT_EQ(tiny.selected, 1u);
  tiny.event(key_down(key::ENTER), *rig.state);
  EXPECT_EQ(chosen, std::vector<std::size_t>{1});
}

// x 94 is inside the bar, which starts at 100 − 9 = 91. After the rows shrink to two there is no
// bar, so the next move ends the thumb drag instead of scrolling.
TEST_F(ListTest, AThumbDragSurvivesTheRowsChangingUnderIt) {
  List l = list({0, 0, 100, 96}, 40);
  const auto [top, bottom] = l.thumb();
  l.event(press_at(94, top + 1), *rig.state);
  ASSERT_TRUE(l.thumb_dragging());
  l.event(move_to(94, top + 30), *rig.state);
  EXPECT_GT(l.scroll, 0.0f);
  l.items = rows(2);  // the owner refilled the list: no bar any more
  EXPECT_TRUE(is<response::Repaint>(l.event(move_to(94, top + 40), *rig.state)));
  EXPECT_FALSE(l.thumb_dragging());
}

// The dropdown is measured against a canvas control at (300, 250) on a fresh rig. Shape is set to
// 15, and the setup host lines are drained.
TEST_F(ListTest, ADropdownListOpensOnItsCurrentOptionAndChoosingIsOneGesture) {
  rig = overlay_rig();
  rig.add(make_control(ControlKindCode::canvas, "shape", {300, 250, 60, 20}), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  rig.state->apply_value(3, 15);
  rig.host_lines();
  auto l = open_dropdown(*rig.state, 0, 3, 1.0f);
  // More room above than below and fewer than four rows fit below: it opens above.
  EXPECT_EQ(l->rect().height, 12 * 18 + 6.0f);
  // Its bottom edge sits 2 above the control's top at 250.
  EXPECT_EQ(l->rect().y + l->rect().height, 248.0f);
  EXPECT_LE(l->rect().x + l->rect().width, 398.0f);
  EXPECT_EQ(l->selected, 15u);
  // The scroll is the smaller of the largest scroll, 20 × 18 − 216 = 144, and the offset that
  // centres row 15, 270 − 99 = 171. So it is 144.
  EXPECT_EQ(l->scroll, std::min(18.0f * 20 - 216, 18.0f * 15 - (216 - 18) / 2.0f));
  const float row_y = 3 + l->rect().y + 18 * 15 - l->scroll + 5;
  l->event(press_at(l->rect().x + 20, row_y), *rig.state);
  EXPECT_TRUE(is<response::Close>(l->event(release_at(l->rect().x + 20, row_y), *rig.state)));
  // Choosing the option that is already current still opens and closes a gesture but sends no
  // value, and it leaves nothing to undo.
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 3", "end 3"}));  // already current
  EXPECT_FALSE(rig.state->undo());
}

}  // namespace
}  // namespace mosswork
