#pragma once

// korvo-7b's editor over a fresh bridge at the default values, for tests that drive its
// bindings and actions; `set` edits the way a drag does (one gesture).

#include <cstdint>
#include <optional>

#include "mosswork-bridge/bridge.h"
#include "mosswork/editor_state.h"
#include "product/editor/build_editor.h"
#include "product/params/param_table.h"

namespace korvo {

struct ProductEditor {
  CurrentLayer current;
  std::optional<mosswork::EditorState> state;
  ProductEditor() {
    const auto table = param_table();
    auto ends = mosswork::new_bridge(mosswork::Model::default_values(table), table.size(), 4096, 0);
    state.emplace(build_editor(std::move(ends.gui), current));
  }
  mosswork::Model& model() { return state->model(); }
  mosswork::ModelHandle gui() { return model().handle(mosswork::Origin::gui); }
  float value(std::uint32_t p) { return model().value(p); }
  void set(std::uint32_t p, float v) {
    auto h = gui();
    h.begin_gesture(p);
    h.set_value(p, v);
    h.end_gesture(p);
  }
};

}  // namespace korvo
