/*
 * Reads and writes CF_UNICODETEXT on the Windows clipboard, converting between the clipboard's
 * UTF-16 units and UTF-8 strings. Both functions open and close the clipboard within the one call.
 */
#include "mosswork-host-native/win32/clipboard.h"

#include <cstring>

#include "support/utf8.h"

namespace mosswork::win32 {

std::optional<std::string> read_clipboard_text() {
  // The format is checked first, so the clipboard is not opened when it holds no Unicode text.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      // Another program wrote this block: stop at its end even without a terminator.
      const std::size_t capacity = GlobalSize(data) / sizeof(char16_t);
      std::size_t length = 0;
      while (length < capacity && units[length] != 0) ++length;
      // A block that is empty, or whose first unit is zero, leaves text empty, so the caller
      // receives nothing.
      if (length > 0) text = utf8::from_utf16(std::u16string_view(units, length));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool write_clipboard_text(HWND owner, std::string_view text) {
  const std::u16string units = utf8::to_utf16(text);
  // One more unit for the terminating zero that c_str provides. For example, "ab" gives 2 units,
  // which is 6 bytes.
  const std::size_t bytes = (units.size() + 1) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block == nullptr) return false;
  if (void* target = GlobalLock(block)) {
    std::memcpy(target, units.c_str(), bytes);
    GlobalUnlock(block);
  } else {
    GlobalFree(block);
    return false;
  }
  if (!OpenClipboard(owner)) {
    GlobalFree(block);
    return false;
  }
  // Emptying the clipboard is required before SetClipboardData, and it makes `owner` the clipboard
  // owner.
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  if (!placed) GlobalFree(block);  // the clipboard owns it only once placed
  return placed;
}

}  // namespace mosswork::win32
