#pragma once

// Per-module GUI state (every thread's text engine and asset store, the native
// window classes) released when the module's last user leaves, so unloading the
// module leaves nothing behind. No editor window may be open.

namespace mosswork {

void release_gui_module_state();

}  // namespace mosswork
