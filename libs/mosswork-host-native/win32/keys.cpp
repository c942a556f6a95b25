/*
 * Translates Win32 keyboard state into the shell's terms. Modifiers come from GetKeyState. A key's
 * name is either a fixed word for a named key or the text that ToUnicode yields for the key on the
 * active layout.
 */
#include "mosswork-host-native/win32/keys.h"

#include "support/utf8.h"

namespace mosswork::win32 {

ShellModifiers current_modifiers() {
  const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  ShellModifiers m;
  m.shift = down(VK_SHIFT);
  // AltGr arrives as right Alt together with left Control, so when both are down, alt and control
  // are both reported as up.
  m.alt_graph = down(VK_RMENU) && down(VK_LCONTROL);
  m.alt = down(VK_MENU) && !m.alt_graph;
  m.control = down(VK_CONTROL) && !m.alt_graph;
  return m;
}

std::string key_name(WPARAM virtual_key, LPARAM flags) {
  switch (virtual_key) {
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Escape";
    case VK_BACK: return "Backspace";
    case VK_DELETE: return "Delete";
    case VK_TAB: return "Tab";
    case VK_UP: return "ArrowUp";
    case VK_DOWN: return "ArrowDown";
    case VK_LEFT: return "ArrowLeft";
    case VK_RIGHT: return "ArrowRight";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return "Shift";
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return "Control";
    case VK_MENU: case VK_LMENU: case VK_RMENU: return "Alt";
    case VK_LWIN: case VK_RWIN: return "Meta";
    case VK_CAPITAL: return "CapsLock";
    default: break;
  }
  BYTE state[256];
  if (!GetKeyboardState(state)) return "Unidentified";
  wchar_t text[8];
  // The scan code sits in bits 16 to 23 of the key message's lParam.
  const UINT scan = (static_cast<UINT>(flags) >> 16) & 0xFF;
  // Flag 4: leave the keyboard's dead-key state alone.
  const int n = ToUnicode(static_cast<UINT>(virtual_key), scan, state, text, 8, 4);
  // No character, a dead key (negative count) or a control character below space all give
  // "Unidentified".
  if (n <= 0 || text[0] < 0x20) return "Unidentified";
  return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(n)));
}

}  // namespace mosswork::win32
