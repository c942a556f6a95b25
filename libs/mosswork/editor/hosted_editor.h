#pragma once

// An editor window's view over a shared editor state: the window layer drives it as
// any HostedView, and every call borrows the state for its duration (a call made
// while the state is in use further up the stack changes nothing).

#include <expected>
#include <memory>
#include <string>

#include "mosswork-host-native/hosted_view.h"
#include "mosswork/editor/editor_view.h"
#include "support/cell.h"

namespace mosswork {

// Builds the view; fails with the editor's build fault, the widget build's message, or
// when the state is busy.
std::expected<std::unique_ptr<HostedView>, std::string> open_hosted_editor(SharedCell<EditorState> editor,
                                                                           const ViewContext& context);

}  // namespace mosswork
