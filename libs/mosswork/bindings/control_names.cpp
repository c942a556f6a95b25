/*
 * Names faceplate control kinds for labels and messages, builds the label a control is reported
 * by, and picks each kind's default pointer shape.
 */
#include "mosswork/bindings/control_names.h"

#include <array>

namespace mosswork {
namespace {

// Indexed by the numeric value of ControlKindCode, so its order has to follow the enum's.
constexpr std::array<std::string_view, 13> KIND_NAMES{"knob",   "fader",  "selector", "toggle", "button",
                                                      "dropdown", "preset", "action", "scope",  "meter",
                                                      "canvas", "radio",  "tab"};

}  // namespace

std::string_view kind_name(ControlKindCode kind) {
  const auto code = static_cast<std::size_t>(kind);
  // A code past the table falls back to "control" rather than reading out of range.
  return code < KIND_NAMES.size() ? KIND_NAMES[code] : std::string_view("control");
}

std::string control_label(const Control& control) {
  // Radios are named by group and position, not identifier: group "wave", position 2 gives
  // "radio.wave.2".
  if (control.kind.code == ControlKindCode::radio)
    return "radio." + control.kind.group + "." + std::to_string(control.kind.position);
  return std::string(kind_name(control.kind.code)) + "." + control.identifier;
}

CursorKind default_cursor(ControlKindCode kind) {
  // Dragged kinds get the vertical resize cursor, display kinds the arrow, and every other kind
  // the hand.
  switch (kind) {
    case ControlKindCode::knob:
    case ControlKindCode::fader:
    case ControlKindCode::selector:
      return CursorKind::resize_vertical;
    case ControlKindCode::scope:
    case ControlKindCode::meter:
    case ControlKindCode::canvas:
      return CursorKind::arrow;
    default:
      return CursorKind::hand;
  }
}

}  // namespace mosswork
