#pragma once

// The editor's input vocabulary: what a window shell's events become (InputEvent, in design
// units), key codes, and the per-control events the pointer state machine produces.
// Shells translate their own events with translate_event (mosswork-host-native/input.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mosswork-core/faceplate.h"

namespace mosswork {

// On this platform command is set exactly when control is: widgets test either for shortcuts.
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool control = false;
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class MouseButtonKind : std::uint8_t { left = 0, right = 1, middle = 2, other = 3 };

struct MouseButton {
  MouseButtonKind kind = MouseButtonKind::left;
  std::uint8_t number = 0;  // other buttons only: 3 back, 4 forward, else the shell's number
  friend bool operator==(const MouseButton&, const MouseButton&) = default;
};

// A character key is its Unicode scalar value; named keys sit just past the Unicode range.
using KeyCode = std::uint32_t;
namespace key {
inline constexpr KeyCode ENTER = 0x110000;
inline constexpr KeyCode ESCAPE = 0x110001;
inline constexpr KeyCode BACKSPACE = 0x110002;
inline constexpr KeyCode DEL = 0x110003;
inline constexpr KeyCode TAB = 0x110004;
inline constexpr KeyCode ARROW_UP = 0x110005;
inline constexpr KeyCode ARROW_DOWN = 0x110006;
inline constexpr KeyCode ARROW_LEFT = 0x110007;
inline constexpr KeyCode ARROW_RIGHT = 0x110008;
inline constexpr KeyCode HOME = 0x110009;
inline constexpr KeyCode END = 0x11000A;
inline constexpr KeyCode PAGE_UP = 0x11000B;
inline constexpr KeyCode PAGE_DOWN = 0x11000C;
inline constexpr KeyCode OTHER = 0x11000D;     // any key outside this table
inline constexpr KeyCode MODIFIER = 0x11000E;  // shift, control, ...: never leaves translation
}  // namespace key

// The code of a W3C key value name ("Enter", "ArrowUp") or of a one-character text ("a",
// "€"); exact and case-sensitive. Invalid UTF-8 is never one character: it gives key::other.
KeyCode key_from_name(std::string_view name);

struct DesignPoint {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const DesignPoint&, const DesignPoint&) = default;
};

// One input for the editor, positions in design units. Alternatives in kind order.
namespace input {
struct FilesDropped { std::vector<std::string> paths; DesignPoint position; };
struct Characters { std::vector<char32_t> text; DesignPoint position; };  // never from a window
struct Press { Modifiers modifiers; DesignPoint position; MouseButton button; };
struct Release { Modifiers modifiers; DesignPoint position; MouseButton button; };
struct PointerMove { Modifiers modifiers; DesignPoint position; };
struct PointerLeft {};
struct Wheel { Modifiers modifiers; DesignPoint position; float dx = 0.0f; float dy = 0.0f; };  // lines
struct Key { KeyCode code = key::OTHER; Modifiers modifiers; bool pressed = true; };
struct FocusLost {};
}  // namespace input

using InputEvent = std::variant<input::FilesDropped, input::Characters, input::Press, input::Release,
                                input::PointerMove, input::PointerLeft, input::Wheel, input::Key,
                                input::FocusLost>;

// An input stamped with its time in milliseconds on the UI clock.
struct TimedInput {
  InputEvent event;
  double time_ms = 0.0;
};

// Pointer shapes a control can ask for.
enum class CursorKind : std::uint8_t { arrow = 0, hand = 1, move = 2, resize_vertical = 3, resize_horizontal = 4, text = 5 };

// Events addressed to one control. Alternatives in kind order.
namespace control_event {
struct FilesDropped { std::vector<std::string> paths; };
struct Characters { std::vector<char32_t> text; };
struct Press { Modifiers modifiers; DesignPoint position; MouseButton button; };
struct Release { Modifiers modifiers; DesignPoint position; MouseButton button; };
struct Click { Modifiers modifiers; std::uint8_t count = 1; };
struct DragStart { Modifiers modifiers; DesignPoint press_position; };
struct Drag { Modifiers modifiers; float dx = 0.0f; float dy = 0.0f; DesignPoint position; };  // since the last
struct DragEnd { std::optional<ControlId> target; Modifiers modifiers; };
struct Wheel { Modifiers modifiers; float dx = 0.0f; float dy = 0.0f; };
struct HoverEnter {};
struct PointerMove { DesignPoint position; };
struct HoverLeave {};
struct HoverDelayElapsed {};
struct Key { KeyCode code = key::OTHER; Modifiers modifiers; bool pressed = true; };
}  // namespace control_event

using ControlEventKind =
    std::variant<control_event::FilesDropped, control_event::Characters, control_event::Press,
                 control_event::Release, control_event::Click, control_event::DragStart, control_event::Drag,
                 control_event::DragEnd, control_event::Wheel, control_event::HoverEnter,
                 control_event::PointerMove, control_event::HoverLeave, control_event::HoverDelayElapsed,
                 control_event::Key>;

struct ControlEvent {
  ControlId control = 0;
  ControlEventKind kind;
};

// One line of text per event ("3 click count=2 mods=...") for transcripts and test diffs.
std::string describe(const ControlEvent& event);
std::string describe(const InputEvent& event);

}  // namespace mosswork
