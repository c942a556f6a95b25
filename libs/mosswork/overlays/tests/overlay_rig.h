#pragma once

// An editor with a few parameters for the overlay tests, plus inputs as overlays see them.

#include <gtest/gtest.h>

#include "mosswork/bindings/command_bindings.h"
#include "mosswork/editor/tests/editor_fixture.h"

namespace mosswork::testing {

// Parameters 0 Cutoff, 1 Drive, 2 Sync (toggle) from the editor fixture, then 3 Shape
// (stepped, 20 options) and 4 Pan (bipolar).
inline EditorRig overlay_rig() {
  EditorRig rig;
  ParamSpec shape;
  shape.kind = ParamKind::stepped;
  shape.name = "Shape";
  for (int i = 0; i < 20; ++i) shape.labels.push_back("Shape " + std::to_string(i));
  shape.max = 19;
  shape.id = 3;
  rig.table.push_back(shape);
  ParamSpec pan;
  pan.name = "Pan";
  pan.taper = Taper::bipolar_linear;
  pan.min = -1;
  pan.max = 1;
  pan.decimals = 2;
  pan.id = 4;
  rig.table.push_back(pan);
  return rig;
}

inline InputEvent press_at(float x, float y, Modifiers m = {}) { return input::Press{m, {x, y}, {}}; }
inline InputEvent release_at(float x, float y) { return input::Release{{}, {x, y}, {}}; }
inline InputEvent move_to(float x, float y, Modifiers m = {}) { return input::PointerMove{m, {x, y}}; }
inline InputEvent key_down(KeyCode code, Modifiers m = {}) { return input::Key{code, m, true}; }
inline Modifiers ctrl() { return {.control = true, .command = true}; }
inline Modifiers shift() { return {.shift = true}; }

template <typename T>
bool is(const Response& r) {
  return std::holds_alternative<T>(r);
}

}  // namespace mosswork::testing
