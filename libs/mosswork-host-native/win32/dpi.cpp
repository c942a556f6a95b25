/*
 * Finds a window's scale as DPI / 96. It asks GetDpiForWindow when user32 exports it, and
 * otherwise uses the screen's logical DPI.
 */
#include "mosswork-host-native/win32/dpi.h"

namespace mosswork::win32 {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn per_window_dpi() {
  // Looked up once: older systems lack it, and user32 stays loaded for the process.
  static const GetDpiForWindowFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<GetDpiForWindowFn>(
                                   reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                             : nullptr;
  }();
  return fn;
}

}  // namespace

double window_scale(HWND window) {
  // A null window or a missing export falls through to the screen DPI.
  if (GetDpiForWindowFn fn = per_window_dpi(); fn != nullptr && window != nullptr) {
    // A DPI of 0 is treated as a failure and also falls through to the screen.
    if (const UINT dpi = fn(window); dpi != 0) return scale_of_dpi(dpi);
  }
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 1.0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // For example, 144 DPI gives 1.5. A value of zero or below becomes 0, which scale_of_dpi maps to
  // 1.
  return scale_of_dpi(dpi > 0 ? static_cast<unsigned>(dpi) : 0);
}

}  // namespace mosswork::win32
