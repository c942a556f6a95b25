#pragma once

// korvo-7b's live views: the look and motion of every level meter, the signal
// each meter shows, the gain-reduction bar and the two layer scopes. Called
// once after the editor state is built.

#include "mosswork/editor_state.h"

namespace korvo {

void register_live_views(mosswork::EditorState& state);

}  // namespace korvo
