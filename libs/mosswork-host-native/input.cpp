/*
 * Translates shell events into editor input events in design units. Positions are divided by the
 * device scale from InputScales, and the pointer's last design position is kept there too.
 * Presses, releases and wheel events use that stored position. Pixel wheel deltas become line
 * deltas. Events with no editor counterpart, drops without files and lone modifier keys yield
 * nothing.
 */
#include "mosswork-host-native/input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosswork {

namespace {

Modifiers modifiers_of(const ShellModifiers& m) { return {m.shift, m.alt, m.control, m.control}; }

// A double beyond the float range would not convert: it becomes the largest float instead.
float narrow(double v) {
  constexpr double largest = std::numeric_limits<float>::max();
  // 1e40 becomes the largest float, and NaN stays NaN.
  return std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(std::clamp(v, -largest, largest));
}

// Physical (300, 150) at device scale 1.5 becomes design (200, 100).
DesignPoint to_design(PhysicalPoint p, double device_scale) { return {narrow(p.x / device_scale), narrow(p.y / device_scale)}; }

// Back and forward map to numbered other buttons 3 and 4. Only the other kind passes the shell's
// number through.
MouseButton button_of(ShellButton button, std::uint8_t number) {
  switch (button) {
    case ShellButton::left: return {MouseButtonKind::left, 0};
    case ShellButton::right: return {MouseButtonKind::right, 0};
    case ShellButton::middle: return {MouseButtonKind::middle, 0};
    case ShellButton::back: return {MouseButtonKind::other, 3};
    case ShellButton::forward: return {MouseButtonKind::other, 4};
    case ShellButton::other: break;
  }
  return {MouseButtonKind::other, number};
}

}  // namespace

std::optional<InputEvent> translate_event(InputScales& scales, const ShellEvent& event) {
  using R = std::optional<InputEvent>;
  return std::visit(
      [&](const auto& e) -> R {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, shell::PointerMoved>) {
          // Only moves update last_pointer, and presses, releases and wheels reuse that position.
          scales.last_pointer = to_design(e.position, scales.device_scale);
          return input::PointerMove{modifiers_of(e.modifiers), scales.last_pointer};
        } else if constexpr (std::is_same_v<E, shell::ButtonPressed>) {
          return input::Press{modifiers_of(e.modifiers), scales.last_pointer, button_of(e.button, e.number)};
        } else if constexpr (std::is_same_v<E, shell::ButtonReleased>) {
          return input::Release{modifiers_of(e.modifiers), scales.last_pointer, button_of(e.button, e.number)};
        } else if constexpr (std::is_same_v<E, shell::WheelScrolled>) {
          float dx = e.dx, dy = e.dy;
          if (e.pixels) {
            // A pixel delta is divided by 16 physical pixels per line times the window scale: at
            // scale 2, dy = −64 gives −2 lines.
            const double lines = 16.0 * scales.window_scale;
            dx = narrow(dx / lines);
            dy = narrow(dy / lines);
          }
          return input::Wheel{modifiers_of(e.modifiers), scales.last_pointer, dx, dy};
        } else if constexpr (std::is_same_v<E, shell::PointerLeft>) {
          return input::PointerLeft{};
        } else if constexpr (std::is_same_v<E, shell::Dropped>) {
          // A drop uses its own position and leaves last_pointer unchanged.
          if (!e.files) return std::nullopt;
          return input::FilesDropped{*e.files, to_design(e.position, scales.device_scale)};
        } else if constexpr (std::is_same_v<E, shell::KeyChanged>) {
          const KeyCode code = key_from_name(e.key);
          // A key_from_name result of MODIFIER yields no key event.
          if (code == key::MODIFIER) return std::nullopt;
          return input::Key{code, modifiers_of(e.modifiers), e.down};
        } else if constexpr (std::is_same_v<E, shell::Unfocused>) {
          return input::FocusLost{};
        } else {
          return std::nullopt;  // entered, drag entered/moved/left, focused, other
        }
      },
      event);
}

}  // namespace mosswork
