#include "product/editor/panels.h"

#include <cmath>

#include "mosswork/overlays/confirm_dialog.h"
#include "product/editor/layer_actions.h"
#include "product/editor/matrix_view.h"

namespace korvo {
namespace {

// Copy and reset ask in a 260 x 74 dialog centred on the faceplate.
mosswork::DesignRect dialog_rect(const mosswork::EditorState& state) {
  return {std::round((state.design_width() - 260.0f) * 0.5f), std::round((state.design_height() - 74.0f) * 0.5f),
          260.0f, 74.0f};
}

std::unique_ptr<mosswork::Overlay> confirm_copy_layer(mosswork::EditorState& state) {
  return std::make_unique<mosswork::ConfirmDialog>(
      dialog_rect(state), "Copy Layer 1 onto Layer 2?", "Copy", [](mosswork::EditorState& s) -> mosswork::Response {
        copy_layer_1_to_2(s.model().handle(mosswork::Origin::gui));
        s.flush_edits();
        return mosswork::response::Close{};
      });
}

// The layer is fixed as the dialog opens: the shown layer page, or on the mixer page the
// layer last addressed.
std::unique_ptr<mosswork::Overlay> confirm_reset_layer(mosswork::EditorState& state, const CurrentLayer& current) {
  std::uint32_t layer = *current;
  if (!state.faceplate().page_groups.empty() && state.current_page(0) < 2) layer = state.current_page(0);
  return std::make_unique<mosswork::ConfirmDialog>(
      dialog_rect(state), "Reset Layer " + std::to_string(layer + 1) + " to the factory sound?", "Reset",
      [layer](mosswork::EditorState& s) -> mosswork::Response {
        reset_layer(s.model().handle(mosswork::Origin::gui), layer);
        s.flush_edits();
        return mosswork::response::Close{};
      });
}

}  // namespace

void register_panels(mosswork::EditorState& state, const CurrentLayer& current) {
  register_matrix_panels(state);
  state.add_panel(4, [](mosswork::EditorState& s, mosswork::ControlId) { return confirm_copy_layer(s); });
  state.add_panel(5, [current](mosswork::EditorState& s, mosswork::ControlId) { return confirm_reset_layer(s, current); });
}

}  // namespace korvo
