#include "mosswork-host-native/preset_dialogs.h"

namespace mosswork {

// Builds without native dialogs offer none; import and export requests do nothing.
std::shared_ptr<FileDialogFacility> native_file_dialogs() { return nullptr; }

}  // namespace mosswork
