#include "product/editor/panels.h"

namespace korvo {

void register_panels(mosswork::EditorState&, const CurrentLayer&) {}

}  // namespace korvo
