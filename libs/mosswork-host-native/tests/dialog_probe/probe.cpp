// A module that opens the preset import dialog and lets go of it at once, as an editor
// does when its window closes while a dialog is open.

#include <windows.h>

#include "mosswork-host-native/preset_dialogs.h"

extern "C" __declspec(dllexport) int open_import_and_close() {
  mosswork::NativePresetIo files({}, mosswork::native_file_dialogs());
  files.import_file();
  return files.dialog_open() ? 1 : 0;
}
