#pragma once

// Small helpers for tests of Win32 window code: a plain top-level window and a
// message pump.

#include <windows.h>

#include <chrono>
#include <functional>

namespace mosswork::win32::testing {

// A visible top-level window with the default procedure; destroyed with the object.
class TopLevelWindow {
 public:
  TopLevelWindow(int x, int y, int width, int height);
  ~TopLevelWindow();
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Dispatches this thread's messages until `done` holds or `limit` passes; answers `done()`.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// Live GDI objects of the process. The system's own count where it keeps one;
// under wine, which reports none, the handle table is probed slot by slot.
std::size_t live_gdi_objects();

// Windows of this thread, top-level and child, at any depth.
std::size_t live_windows();

// Dispatches this thread's messages for `span`.
void pump_for(std::chrono::milliseconds span);

// System input, as a user's hand would give it: a pointer move to `at` (screen pixels)
// with the button `flags` (MOUSEEVENTF_LEFTDOWN, ...), a key press and release, and
// text typed character by character.
void send_mouse(POINT at, DWORD flags);
void send_key(WORD vk);
void type_text(const wchar_t* text);

}  // namespace mosswork::win32::testing
