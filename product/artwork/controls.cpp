/*
 * Builds the artwork's list of controls from the faceplate's control table. It turns each row's
 * kind code into the artwork's own Kind and copies the row's identifier, skin, rectangle and page.
 * The list lives in a function-local static, so the table is read once, on first use, and the
 * returned span stays valid. Lookups by identifier scan the list in table order and return the
 * first match.
 */
#include "product/artwork/controls.h"

#include <vector>

#include "product/faceplate/control_table.h"
#include "support/fatal.h"

namespace korvo::artwork {

namespace {

Kind kind_of(mosswork::ControlKindCode code) {
  using K = mosswork::ControlKindCode;
  switch (code) {
    case K::fader: return Kind::fader;
    case K::radio: return Kind::radio;
    case K::button: return Kind::button;
    case K::knob: return Kind::knob;
    case K::toggle: return Kind::toggle;
    case K::action: return Kind::action;
    case K::meter: return Kind::meter;
    case K::tab: return Kind::tab;
    case K::scope: return Kind::scope;
    case K::preset: return Kind::preset;
    // A kind code with no case here is fatal rather than mapped to some default kind.
    default: mosswork::fatal("artwork: the faceplate has a control kind the artwork does not draw");
  }
}

std::vector<Control> build() {
  std::vector<Control> all;
  for (const ControlRow& row : control_table()) {
    const auto& r = row.rect;
    all.push_back({row.identifier, kind_of(row.kind), row.skin, {r.x, r.y, r.width, r.height}, row.page});
  }
  return all;
}

}  // namespace

std::span<const Control> controls() {
  static const std::vector<Control> all = build();
  return all;
}

const Control& control(std::string_view id) {
  for (const auto& c : controls()) {
    if (c.id == id) return c;
  }
  mosswork::fatal("artwork: no control named " + std::string(id));
}

}  // namespace korvo::artwork
