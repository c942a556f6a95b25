/*
 * Releases per-module GUI state: every thread's asset store and text engine, then, on Windows, the
 * prompt and editor window classes.
 */
#include "mosswork-host-native/module_state.h"

#include "mosswork-core/assets.h"
#include "mosswork-text/text.h"

#if defined(_WIN32)
#include "mosswork-host-native/win32/shell.h"
#include "mosswork-host-native/win32/text_prompt.h"
#endif

namespace mosswork {

void release_gui_module_state() {
  AssetStore::release_all_threads();
  TextEngine::release_all_threads();
#if defined(_WIN32)
  win32::unregister_prompt_class();
  win32::unregister_editor_class();
#endif
}

}  // namespace mosswork
