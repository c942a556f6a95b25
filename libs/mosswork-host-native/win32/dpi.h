#pragma once

// Window scale: a window's DPI over 96.

#include <windows.h>

// Sent to a child window after its parent's DPI changed (older headers lack it).
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace mosswork::win32 {

// The window's DPI / 96: the per-window DPI where the system reports it
// (Windows 10 and later), otherwise the screen's logical DPI.
double window_scale(HWND window);

// The scale a DPI value stands for (DPI / 96; 1 for a value of 0).
constexpr double scale_of_dpi(unsigned dpi) { return dpi == 0 ? 1.0 : dpi / 96.0; }

}  // namespace mosswork::win32
