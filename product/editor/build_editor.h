#pragma once

// korvo-7b's editor for one plug-in instance: the faceplate, its 240 bindings, the
// parameter table, the panels of the header and matrix buttons and the product theme
// over the GUI end of the instance's bridge.

#include <memory>

#include "mosswork/editor_state.h"
#include "product/editor/binding_types.h"

namespace korvo {

// The product's colours: the framework's, with a blue selection.
mosswork::Theme product_theme();

mosswork::EditorState build_editor(std::unique_ptr<mosswork::GuiBridge> bridge);
// As build_editor, handing out the layer the layer-wide actions address.
mosswork::EditorState build_editor(std::unique_ptr<mosswork::GuiBridge> bridge, CurrentLayer& current);

}  // namespace korvo
