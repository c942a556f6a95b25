/*
 * Each test builds a Fixture holding four controls and an InputState, feeds it timestamped
 * pointer, key and focus events, and compares the describe() text of every emitted ControlEvent
 * against an expected transcript. Fixture::feed hands the whole control list to InputState::feed
 * on every event, so hit testing always sees the current rectangles. take() returns the lines
 * gathered since the previous take. The cases cover click counting, the drag threshold and drop
 * target, non-left buttons and keyboard focus, focus loss, hit-test priority and pages, the hover
 * delay, and the pointer leaving.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosswork-core/input_state.h"
#include "control_fixtures.h"

namespace mosswork {
namespace {

using testing::control;

// Controls: 0 knob, 1 button overlapping the knob's right half, 2 meter, 3 knob on page 1 of group 0.
struct Fixture {
  // The constructor sets each control's id to its index, so "#n" in a transcript line is the
  // position in this vector.
  std::vector<Control> controls{control(ControlKindCode::knob, {0, 0, 40, 40}),
                                control(ControlKindCode::button, {20, 0, 40, 40}),
                                control(ControlKindCode::meter, {100, 0, 20, 80}),
                                control(ControlKindCode::knob, {200, 0, 40, 40}, Placement{0, 1})};
  InputState state;
  std::vector<std::string> transcript;

  Fixture() {
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i].id = static_cast<ControlId>(i);
  }
  void feed(InputEvent e, double t) {
    std::vector<ControlEvent> out;
    // A fresh output vector per event keeps that event's lines in the order InputState emitted
    // them before they are appended.
    state.feed(controls, e, t, out);
    for (const auto& ev : out) transcript.push_back(describe(ev));
  }
  void move(float x, float y, double t) { feed(input::PointerMove{{}, {x, y}}, t); }
  // A default MouseButton is reported as the left button, as the "press left" lines in the tests
  // below show.
  void press(float x, float y, double t, MouseButton b = {}) { feed(input::Press{{}, {x, y}, b}, t); }
  void release(float x, float y, double t, MouseButton b = {}) { feed(input::Release{{}, {x, y}, b}, t); }
  void click(float x, float y, double t_press, double t_release) {
    press(x, y, t_press);
    release(x, y, t_release);
  }
  // std::exchange hands back the lines so far and leaves the transcript empty, so each check sees
  // only what happened since the previous take.
  std::vector<std::string> take() { return std::exchange(transcript, {}); }
};

// Keeps only lines that mention a click, so count checks ignore the press, release and hover lines
// around them.
std::vector<std::string> clicks_only(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.find("click") != std::string::npos) out.push_back(l);
  return out;
}

TEST(InputState, DoubleClickCountsFromTheLastReleaseToThisPressInclusive) {
  Fixture f;
  f.click(5, 5, 0, 100);
  f.click(5, 5, 500, 550);   // 400 ms after the release: a double click
  f.click(5, 5, 951, 1000);  // 401 ms after: counting starts again
  EXPECT_EQ(clicks_only(f.take()), (std::vector<std::string>{"#0 click count=1", "#0 click count=2", "#0 click count=1"}));
}

TEST(InputState, ClickCountSaturatesAndResetsOnAnotherControlOrADrag) {
  Fixture f;
  // Each release comes 9 ms before the next press, so every click follows on; the count climbs to
  // 255 and then stays there rather than wrapping.
  for (int i = 0; i < 256; ++i) f.click(5, 5, i * 10.0, i * 10.0 + 1);
  auto lines = clicks_only(f.take());
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[254], "#0 click count=255");
  EXPECT_EQ(lines[255], "#0 click count=255");
  // The count starts again for the button, again on returning to the knob, and again after the 15
  // px drag below, whose release produces no click at all.
  f.click(50, 5, 3000, 3001);  // the button
  f.click(5, 5, 3002, 3003);
  f.press(5, 5, 3004);
  f.move(5, 20, 3005);
  f.release(5, 20, 3006);
  f.click(5, 5, 3007, 3008);
  EXPECT_EQ(clicks_only(f.take()), (std::vector<std::string>{"#1 click count=1", "#0 click count=1", "#0 click count=1"}));
}

TEST(InputState, DragStartsOnlyStrictlyPastTheThreshold) {
  Fixture f;
  f.press(5, 5, 0);
  f.move(8, 5, 1);  // exactly 3
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 press left (5, 5)"}));
  // At 3.01 px the drag starts and is reported at the press point. Each delta is measured from the
  // previous pointer position, and 8.01f - 5 shows float rounding as 3.0100002.
  f.move(8.01f, 5, 2);
  f.move(9.01f, 7, 3);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 drag-start (5, 5)", "#0 drag delta (3.0100002, 0) at (8.01, 5)",
                                                "#0 drag delta (1, 2) at (9.01, 7)"}));
  f.release(50, 7, 4);  // over the button: the drop target
  // The release goes to the dragged knob, the drag ends with the control under the pointer as its
  // target, and only then does the button get hover-enter.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 release left (50, 7)", "#0 drag-end target=1", "#1 hover-enter"}));
}

TEST(InputState, OtherButtonsPressAndReleaseWithoutClickingAndTakeFocus) {
  Fixture f;
  f.press(5, 5, 0, {MouseButtonKind::right, 0});
  f.release(5, 5, 1, {MouseButtonKind::left, 0});  // not the pressed button: ignored
  f.release(5, 5, 2, {MouseButtonKind::right, 0});
  // Hover-enter follows the release rather than the press: no hover change is reported while a
  // button is held, as the last test also shows.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 press right (5, 5)", "#0 release right (5, 5)", "#0 hover-enter"}));
  // A right press still gives the control keyboard focus, and the Enter key below goes to it.
  EXPECT_EQ(f.state.focused(), ControlId{0});
  f.feed(input::Key{key::ENTER, {}, true}, 3);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 key-down Enter"}));
  f.press(500, 500, 4);  // empty space clears focus, and its release says nothing
  f.release(500, 500, 5);
  f.feed(input::Key{'a', {}, true}, 6);
  // The only line is the knob's hover-leave; with focus cleared the 'a' key reaches no control.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 hover-leave"}));
}

TEST(InputState, LeftPressIgnoresOtherReleasesAndStillClicks) {
  Fixture f;
  f.press(5, 5, 0);
  f.release(5, 5, 1, {MouseButtonKind::right, 0});
  f.release(5, 5, 2);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 press left (5, 5)", "#0 release left (5, 5)", "#0 click count=1",
                                                "#0 hover-enter"}));
}

TEST(InputState, FocusLostEndsADragWithoutTargetAndForgetsAPress) {
  Fixture f;
  f.press(5, 5, 0);
  f.move(5, 30, 1);
  f.take();
  // FocusLost ends the drag with no target and forgets the held button.
  f.feed(input::FocusLost{}, 2);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 drag-end target=none"}));
  EXPECT_FALSE(f.state.pressed());
  f.press(5, 5, 3);
  f.feed(input::FocusLost{}, 4);
  f.release(5, 5, 5);
  // After FocusLost the later release matches no press, so it is not reported and no click
  // follows.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#0 press left (5, 5)"}));
}

TEST(InputState, HitTestSkipsReadOutsAndHiddenPagesAndPrefersLaterControls) {
  Fixture f;
  f.press(30, 5, 0);  // knob and button overlap: the button is later
  f.release(30, 5, 1);
  f.press(110, 5, 2);  // the meter gives nothing
  f.release(110, 5, 3);
  f.feed(input::Wheel{{}, {210, 5}, 0, 1}, 4);  // page 1 is not shown
  f.feed(input::Wheel{{}, {40, 5}, 0, 1}, 5);   // right edge of the knob, inside the button
  const auto lines = f.take();
  EXPECT_EQ(lines.front(), "#1 press left (30, 5)");
  EXPECT_EQ(lines.back(), "#1 wheel (0, 1)");
  // The meter, control 2, is never hit, so no line names it.
  for (const auto& l : lines) EXPECT_EQ(l.find("#2"), std::string::npos) << l;
  const std::uint16_t page1[] = {1};
  // Showing page 1 of group 0 makes control 3 hittable; set_pages also takes the control list.
  f.state.set_pages(page1, f.controls);
  f.feed(input::Wheel{{}, {210, 5}, 0, 1}, 6);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#3 wheel (0, 1)"}));
}

TEST(InputState, HoverDelayFiresOncePerRestAndPageChangesDropHiddenHover) {
  Fixture f;
  f.move(210, 5, 0);  // hidden on page 0
  EXPECT_TRUE(f.take().empty());
  const std::uint16_t page1[] = {1}, page0[] = {0};
  f.state.set_pages(page1, f.controls);
  f.move(210, 6, 10);
  std::vector<ControlEvent> out;
  // The hover delay is counted from the move at t = 10: nothing at 509, one hover-delay at 510,
  // and nothing more at 900 because the pointer has not moved again.
  f.state.poll_hover(509, out);
  EXPECT_TRUE(out.empty());
  f.state.poll_hover(510, out);
  f.state.poll_hover(900, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(describe(out[0]), "#3 hover-delay");
  // Going back to page 0 hides control 3 and drops the hover without a hover-leave, so the
  // PointerLeft below has nothing to report either.
  f.state.set_pages(page0, f.controls);
  EXPECT_FALSE(f.state.hovered());
  f.feed(input::PointerLeft{}, 1000);
  // Only the lines from the move at t = 10 are here; the hover-delay went to the separate out
  // vector.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"#3 hover-enter", "#3 move (210, 6)"}));
}

TEST(InputState, PointerLeavingWhileHeldSaysNothing) {
  Fixture f;
  f.move(5, 5, 0);
  f.press(5, 5, 1);
  f.take();
  f.feed(input::PointerLeft{}, 2);
  EXPECT_TRUE(f.take().empty());
}

}  // namespace
}  // namespace mosswork
