#pragma once

// The panels korvo-7b's panel buttons open: the copy and reset confirmations of the
// header and the modulation-matrix tables of the layer pages.

#include "mosswork/editor_state.h"
#include "product/editor/binding_types.h"

namespace korvo {

void register_panels(mosswork::EditorState& state, const CurrentLayer& current);

}  // namespace korvo
