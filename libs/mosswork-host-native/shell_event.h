#pragma once

// What a window shell reports, in its own terms (physical pixels, its button and key values),
// before translation into the editor's InputEvent. Win32 and the headless shell both fill it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mosswork {

struct ShellModifiers {
  bool shift = false;
  bool alt = false;      // false while AltGr is held (alt_graph instead)
  bool control = false;  // false while AltGr is held
  bool alt_graph = false;
};

enum class ShellButton : std::uint8_t { left, middle, right, back, forward, other };

struct PhysicalPoint {
  double x = 0.0;
  double y = 0.0;
};

namespace shell {
struct PointerMoved { PhysicalPoint position; ShellModifiers modifiers; };
struct ButtonPressed { ShellButton button = ShellButton::left; std::uint8_t number = 0; ShellModifiers modifiers; };
struct ButtonReleased { ShellButton button = ShellButton::left; std::uint8_t number = 0; ShellModifiers modifiers; };
// One native wheel notch is one line (WHEEL_DELTA / 120); `pixels` marks precise deltas.
struct WheelScrolled { float dx = 0.0f; float dy = 0.0f; bool pixels = false; ShellModifiers modifiers; };
struct PointerEntered {};
struct PointerLeft {};
struct DragEntered { PhysicalPoint position; ShellModifiers modifiers; };
struct DragMoved { PhysicalPoint position; ShellModifiers modifiers; };
struct DragLeft {};
// `files` is empty when the dropped data are not files.
struct Dropped { PhysicalPoint position; ShellModifiers modifiers; std::optional<std::vector<std::string>> files; };
// `key` is the character text, or the W3C key value name of a named key ("Enter", "Shift").
struct KeyChanged { std::string key; bool down = true; ShellModifiers modifiers; };
struct Focused {};
struct Unfocused {};
struct OtherWindowEvent {};
}  // namespace shell

using ShellEvent = std::variant<shell::PointerMoved, shell::ButtonPressed, shell::ButtonReleased, shell::WheelScrolled,
                                shell::PointerEntered, shell::PointerLeft, shell::DragEntered, shell::DragMoved,
                                shell::DragLeft, shell::Dropped, shell::KeyChanged, shell::Focused,
                                shell::Unfocused, shell::OtherWindowEvent>;

// What the handler answers for an event: the shell passes ignored keys on to the host.
enum class EventAnswer : std::uint8_t { captured, ignored, accept_drop_copy };

}  // namespace mosswork
