#pragma once

// The widgets of one editor window, rebuilt every time a window opens.

#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mosswork-core/widget.h"
#include "mosswork/editor/live_widgets.h"

namespace mosswork {

class EditorState;

struct EditorWidgets {
  std::vector<std::unique_ptr<Widget>> widgets;               // one per control, in ControlId order
  std::vector<std::pair<ControlId, LiveWidgetCell>> live;     // the ones that follow the editor state
};

// A registered widget where the product gave one; otherwise a meter or scope widget
// for meters and scopes, and the GUI runtime's default widget (skinned or vector)
// for every other kind. A canvas without a registered widget answers
// 'control "{label}" has nothing to paint it: give it a widget with EditorState::set_widget'.
std::expected<EditorWidgets, std::string> build_widgets(EditorState& state);

}  // namespace mosswork
