/*
 * Turns key names into key codes and builds one-line text descriptions of raw input events and
 * per-control events. The descriptions are assembled with small append helpers: points as " (x,
 * y)", modifiers as " mods=" followed by the letters S, A, C and M, buttons and keys by name or as
 * U+hex. key_from_name and the key part of describe both rely on the named keys forming one block
 * of codes that starts at key::ENTER.
 */
#include "mosswork-core/input.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "support/utf8.h"

namespace mosswork {

namespace {

// The order matters: key::ENTER + i names entry i, both in key_from_name and in append_key.
constexpr std::array<std::string_view, 13> NAMED_KEYS{"Enter",     "Escape",    "Backspace", "Delete", "Tab",
                                                      "ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight",
                                                      "Home",      "End",       "PageUp",    "PageDown"};
constexpr std::array<std::string_view, 7> MODIFIER_KEYS{"Fn", "Alt", "Meta", "Shift", "Control", "AltGraph",
                                                        "CapsLock"};

// std::to_chars writes no terminator, so the text ends at result.ptr.
void append_number(std::string& out, unsigned v) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, result.ptr);
}

// Floats are written in the shortest form that reads back exactly, so 10.0f prints as "10".
void append_number(std::string& out, float v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, result.ptr);
}

void append_point(std::string& out, DesignPoint p) {
  out += " (";
  append_number(out, p.x);
  out += ", ";
  append_number(out, p.y);
  out += ')';
}

void append_modifiers(std::string& out, const Modifiers& m) {
  // Nothing is appended when no modifier is held. Otherwise the letters always follow the order S,
  // A, C, M.
  if (!(m.shift || m.alt || m.control || m.command)) return;
  out += " mods=";
  if (m.shift) out += 'S';
  if (m.alt) out += 'A';
  if (m.control) out += 'C';
  if (m.command) out += 'M';
}

void append_button(std::string& out, MouseButton b) {
  constexpr std::array<std::string_view, 4> names{" left", " right", " middle", " other"};
  // The mask keeps the index inside the four names. Only "other" buttons are followed by their
  // number.
  out += names[static_cast<std::size_t>(b.kind) & 3];
  if (b.kind == MouseButtonKind::other) append_number(out, static_cast<unsigned>(b.number));
}

void append_key(std::string& out, KeyCode code) {
  // A code inside the named block prints its name. For example, key::ENTER + 2 gives " Backspace".
  if (code >= key::ENTER && code - key::ENTER < NAMED_KEYS.size()) {
    out += ' ';
    out += NAMED_KEYS[code - key::ENTER];
  } else if (code == key::OTHER) {
    out += " other";
  } else {
    // Any other code prints as lowercase hex with no padding. For example, 'a' gives " U+61".
    out += " U+";
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, code, 16);
    out.append(buffer, result.ptr);
  }
}

void append_paths(std::string& out, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    out += " \"";
    out += p;
    out += '"';
  }
}

}  // namespace

// Names are checked in this order: named keys, then modifiers (all mapped to key::MODIFIER), then
// the empty name (key::OTHER). Only after that is the name read as exactly one UTF-8 character.
KeyCode key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < NAMED_KEYS.size(); ++i)
    if (name == NAMED_KEYS[i]) return key::ENTER + static_cast<KeyCode>(i);
  for (std::string_view m : MODIFIER_KEYS)
    if (name == m) return key::MODIFIER;
  if (name.empty()) return key::OTHER;
  std::size_t pos = 0;
  const char32_t first = utf8::decode(name, pos);
  // An invalid byte decodes as U+FFFD over one byte; it is not a character the key typed.
  const bool decoded = first != utf8::REPLACEMENT_CHARACTER || name.starts_with("\xEF\xBF\xBD");
  // A name longer than one character, such as "ab", stops with pos at 1 instead of 2 and returns
  // key::OTHER.
  if (decoded && pos == name.size()) return static_cast<KeyCode>(first);
  return key::OTHER;
}

// Each alternative of the event writes its own line, for example "press left (10, 20) mods=S". The
// final branch covers every alternative not named before it.
std::string describe(const InputEvent& event) {
  std::string out;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, input::FilesDropped>) {
          out = "files";
          append_point(out, e.position);
          append_paths(out, e.paths);
        } else if constexpr (std::is_same_v<E, input::Characters>) {
          out = "characters";
          append_point(out, e.position);
          // Each typed character is written like a key code, so "ab" becomes " U+61 U+62".
          for (char32_t c : e.text) append_key(out, c);
        } else if constexpr (std::is_same_v<E, input::Press> || std::is_same_v<E, input::Release>) {
          out = std::is_same_v<E, input::Press> ? "press" : "release";
          append_button(out, e.button);
          append_point(out, e.position);
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, input::PointerMove>) {
          out = "move";
          append_point(out, e.position);
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, input::PointerLeft>) {
          out = "left";
        } else if constexpr (std::is_same_v<E, input::Wheel>) {
          out = "wheel";
          append_point(out, e.position);
          out += " delta";
          append_point(out, {e.dx, e.dy});
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, input::Key>) {
          out = e.pressed ? "key-down" : "key-up";
          append_key(out, e.code);
          append_modifiers(out, e.modifiers);
        } else {
          out = "focus-lost";
        }
      },
      event);
  return out;
}

// Every line starts with "#" and the control id followed by a space, so events can be matched to
// their controls.
std::string describe(const ControlEvent& event) {
  std::string out = "#";
  append_number(out, static_cast<unsigned>(event.control));
  out += ' ';
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        namespace ce = control_event;
        if constexpr (std::is_same_v<E, ce::FilesDropped>) {
          out += "files";
          append_paths(out, e.paths);
        } else if constexpr (std::is_same_v<E, ce::Characters>) {
          out += "characters";
          for (char32_t c : e.text) append_key(out, c);
        } else if constexpr (std::is_same_v<E, ce::Press> || std::is_same_v<E, ce::Release>) {
          out += std::is_same_v<E, ce::Press> ? "press" : "release";
          append_button(out, e.button);
          append_point(out, e.position);
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::Click>) {
          out += "click count=";
          append_number(out, static_cast<unsigned>(e.count));
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::DragStart>) {
          out += "drag-start";
          append_point(out, e.press_position);
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::Drag>) {
          out += "drag delta";
          append_point(out, {e.dx, e.dy});
          out += " at";
          append_point(out, e.position);
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::DragEnd>) {
          // A drag that ends over no control prints "none" instead of an id.
          out += "drag-end target=";
          if (e.target)
            append_number(out, static_cast<unsigned>(*e.target));
          else
            out += "none";
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::Wheel>) {
          out += "wheel";
          append_point(out, {e.dx, e.dy});
          append_modifiers(out, e.modifiers);
        } else if constexpr (std::is_same_v<E, ce::HoverEnter>) {
          out += "hover-enter";
        } else if constexpr (std::is_same_v<E, ce::PointerMove>) {
          out += "move";
          append_point(out, e.position);
        } else if constexpr (std::is_same_v<E, ce::HoverLeave>) {
          out += "hover-leave";
        } else if constexpr (std::is_same_v<E, ce::HoverDelayElapsed>) {
          out += "hover-delay";
        } else {
          // The last branch handles key events, printed in the same format as raw key events.
          out += e.pressed ? "key-down" : "key-up";
          append_key(out, e.code);
          append_modifiers(out, e.modifiers);
        }
      },
      event.kind);
  return out;
}

}  // namespace mosswork
