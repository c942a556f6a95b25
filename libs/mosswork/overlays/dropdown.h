#pragma once

// The option list a dropdown control opens: every option of its parameter, below the
// control or above it when there is more room there, on the current option. Choosing
// sets the parameter in one gesture and closes the list. Menus are Lists too: their rows
// are action labels and their handler runs the chosen action.

#include <cstdint>
#include <memory>

#include "mosswork/overlays/list.h"

namespace mosswork {

// `scale` is the UI scale the labels are measured at. A parameter beyond the table gets
// an empty list.
std::unique_ptr<List> open_dropdown(EditorState& state, ControlId control, std::uint32_t param, float scale);
// Makes the editor's dropdown command open the control's option list.
void install_dropdown_list(EditorState& state);

}  // namespace mosswork
