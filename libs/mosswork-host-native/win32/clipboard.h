#pragma once

// Unicode text on the Windows clipboard, as UTF-8.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace mosswork::win32 {

// The clipboard's Unicode text, or nothing when it holds none, holds an empty
// text or cannot be opened. The read never goes past the clipboard object.
std::optional<std::string> read_clipboard_text();

// Puts the text on the clipboard on behalf of `owner`; false when the clipboard
// cannot be opened or the copy cannot be made.
bool write_clipboard_text(HWND owner, std::string_view text);

}  // namespace mosswork::win32
