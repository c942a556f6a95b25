/*
 * Holds the module-wide TimerHub and, on Windows, a hidden message-only window whose WM_TIMER
 * ticks that hub every TIMER_WINDOW_PERIOD_MS with the GetTickCount64 time. open_timer_window
 * registers a window class and creates the window once, ignoring later calls while it is open.
 * close_timer_window kills the timer, destroys the window, unregisters the class and resets both
 * globals, so a later open starts over. Elsewhere, open and close only flip a flag, and nothing
 * here ticks the hub.
 */
#include "clap-vst3/module_timers.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork::vst3 {

TimerHub& module_timers() {
  // Function-local static: the hub is built on the first call and shared by every later caller.
  static TimerHub hub;
  return hub;
}

#if defined(_WIN32)

namespace {

HWND g_window = nullptr;
ATOM g_class = 0;
constexpr UINT_PTR TIMER_ID = 1;

LRESULT CALLBACK timer_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Only this timer's id ticks the hub; other timers and messages take default handling.
  if (message == WM_TIMER && wparam == TIMER_ID) {
    module_timers().tick(GetTickCount64());
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE module_instance() {
  HMODULE module = nullptr;
  // Looks up the module that contains timer_window_proc, so the class is registered under this
  // library rather than the host executable; UNCHANGED_REFCOUNT takes no extra reference on it.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&timer_window_proc), &module);
  return module;
}

}  // namespace

void open_timer_window() {
  if (g_window != nullptr) return;
  const HINSTANCE instance = module_instance();
  // The class name carries this module's address so two copies of the module never share it.
  wchar_t class_name[64];
  wsprintfW(class_name, L"KorvoTimerWindow%p", static_cast<void*>(&g_window));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = timer_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name;
  g_class = RegisterClassExW(&wc);
  // If registration fails, no window is made and timer_window_is_open stays false, so a later open
  // tries again.
  if (g_class == 0) return;
  // HWND_MESSAGE makes a message-only window: it is never shown and exists only to receive the
  // timer messages.
  g_window = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (g_window != nullptr) SetTimer(g_window, TIMER_ID, TIMER_WINDOW_PERIOD_MS, nullptr);
}

void close_timer_window() {
  if (g_window != nullptr) {
    KillTimer(g_window, TIMER_ID);
    DestroyWindow(g_window);
    g_window = nullptr;
  }
  if (g_class != 0) {
    // The class is unregistered by its atom, with the same module instance it was registered
    // under.
    UnregisterClassW(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(g_class)), module_instance());
    g_class = 0;
  }
}

bool timer_window_is_open() { return g_window != nullptr; }

#else

namespace {
bool g_open = false;
}
void open_timer_window() { g_open = true; }
void close_timer_window() { g_open = false; }
bool timer_window_is_open() { return g_open; }

#endif

}  // namespace mosswork::vst3
