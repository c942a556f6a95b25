/*
 * Checks how translate_event turns shell pointer, wheel, drop, key and window events into editor
 * events, compared through describe's text. One InputScales is shared across the calls, so each
 * expectation also depends on the pointer position that earlier events left in it.
 */
#include <gtest/gtest.h>

#include "mosswork-host-native/input.h"

namespace mosswork {
namespace {

// Gives "none" when translate_event yields no event, so the events it drops can be compared as
// text too.
std::string translated(InputScales& scales, const ShellEvent& e) {
  const auto event = translate_event(scales, e);
  return event ? describe(*event) : "none";
}

TEST(TranslateEvent, PositionsWheelsKeysAndWindowEvents) {
  // The last member starts as last_pointer; (-1, -1) shows which events report the remembered
  // position instead of one of their own.
  InputScales s{1.5, 2.0, {-1.0f, -1.0f}};
  const ShellModifiers control{false, false, true, false};
  // No move has happened yet, so the press reports the starting last_pointer.
  EXPECT_EQ(translated(s, shell::ButtonPressed{ShellButton::left, 0, {}}), "press left (-1, -1)");
  // The shell position is divided by the first scale: 300 / 1.5 = 200 and 150 / 1.5 = 100. The
  // result becomes the last_pointer that the following events report.
  EXPECT_EQ(translated(s, shell::PointerMoved{{300, 150}, {}}), "move (200, 100)");
  EXPECT_EQ(translated(s, shell::ButtonPressed{ShellButton::right, 0, control}), "press right (200, 100) mods=CM");
  EXPECT_EQ(translated(s, shell::ButtonReleased{ShellButton::middle, 0, {}}), "release middle (200, 100)");
  // The forward and back buttons map to other4 and other3, and an other button keeps its own
  // number.
  EXPECT_EQ(translated(s, shell::ButtonPressed{ShellButton::forward, 0, {}}), "press other4 (200, 100)");
  EXPECT_EQ(translated(s, shell::ButtonPressed{ShellButton::back, 0, {}}), "press other3 (200, 100)");
  EXPECT_EQ(translated(s, shell::ButtonPressed{ShellButton::other, 7, {}}), "press other7 (200, 100)");
  // A pixel wheel delta of 32 comes out as 1, while the non-pixel delta of -1 below passes through
  // unchanged.
  EXPECT_EQ(translated(s, shell::WheelScrolled{0, 32, true, {}}), "wheel (200, 100) delta (0, 1)");
  EXPECT_EQ(translated(s, shell::WheelScrolled{0, -1, false, {}}), "wheel (200, 100) delta (0, -1)");
  // A drop carries its own position, scaled the same way: 150 / 1.5 = 100 and 75 / 1.5 = 50.
  EXPECT_EQ(translated(s, shell::Dropped{{150, 75}, {}, std::vector<std::string>{"a.wav", "b.wav"}}),
            "files (100, 50) \"a.wav\" \"b.wav\"");
  EXPECT_EQ(s.last_pointer, (DesignPoint{200, 100}));  // a drop leaves it alone
  EXPECT_EQ(translated(s, shell::Dropped{{150, 75}, {}, std::nullopt}), "none");
  EXPECT_EQ(translated(s, shell::KeyChanged{"Enter", true, {}}), "key-down Enter");
  // A multi-byte UTF-8 key text is described by its code point.
  EXPECT_EQ(translated(s, shell::KeyChanged{"\xE2\x82\xAC", false, {}}), "key-up U+20ac");
  // A key press that only changes a modifier yields no event.
  EXPECT_EQ(translated(s, shell::KeyChanged{"Shift", true, {true, false, false, false}}), "none");
  EXPECT_EQ(translated(s, shell::KeyChanged{"F7", true, {}}), "key-down other");
  const ShellModifiers alt_graph{false, false, false, true};
  // With only the last modifier set, the character still comes through and no modifiers are
  // described.
  EXPECT_EQ(translated(s, shell::KeyChanged{"@", true, alt_graph}), "key-down U+40");
  EXPECT_EQ(translated(s, shell::PointerLeft{}), "left");
  EXPECT_EQ(translated(s, shell::Unfocused{}), "focus-lost");
  // Scales and positions no window would give still translate without overflow.
  InputScales tiny{1e-300, 0.0, {}};
  // 1e300 / 1e-300 exceeds the float range, so the position is clamped to the largest finite
  // float.
  EXPECT_EQ(translated(tiny, shell::PointerMoved{{1e300, -1e300}, {}}), "move (3.4028235e+38, -3.4028235e+38)");
  // The wheel delta is clamped to the largest finite float in the same way.
  EXPECT_EQ(translated(tiny, shell::WheelScrolled{1, -1, true, {}}), "wheel (3.4028235e+38, -3.4028235e+38) delta (3.4028235e+38, -3.4028235e+38)");
  // Entering, drag and focus-gain events are consumed without producing an editor event.
  for (const ShellEvent& quiet : {ShellEvent{shell::PointerEntered{}}, ShellEvent{shell::DragEntered{}},
                                  ShellEvent{shell::DragMoved{}}, ShellEvent{shell::DragLeft{}},
                                  ShellEvent{shell::Focused{}}, ShellEvent{shell::OtherWindowEvent{}}})
    EXPECT_EQ(translated(s, quiet), "none");
}

}  // namespace
}  // namespace mosswork
