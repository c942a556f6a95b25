#pragma once

// Puts the preset actions behind the editor's commands (step, save, Init, Random,
// file import) and a preset bar on every preset control the product gave no widget.

#include "mosswork/editor_state.h"

namespace mosswork {

void install_preset_actions(EditorState& state);

}  // namespace mosswork
