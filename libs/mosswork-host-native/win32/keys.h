#pragma once

// Win32 key messages in the shell's terms: key names and modifiers.

#include <windows.h>

#include <string>

#include "mosswork-host-native/shell_event.h"

namespace mosswork::win32 {

// The modifiers held now (AltGr, which Windows reports as Ctrl + Alt, is alt graph alone).
ShellModifiers current_modifiers();

// The key's name: a named key's W3C key value ("Enter", "Shift"), the character it
// types on the current layout, or "Unidentified".
std::string key_name(WPARAM virtual_key, LPARAM flags);

}  // namespace mosswork::win32
