/*
 * Win32 test helpers: a visible top-level popup window of a class registered once, counters for
 * live GDI objects and for the thread's windows, message pumps that wait on a condition or a span
 * of time, and synthetic mouse, key and Unicode text input sent through SendInput.
 */
#include "mosswork-host-native/testing/win32_fixtures.h"

namespace mosswork::win32::testing {
namespace {

const wchar_t* test_class() {
  // The static's initializer registers the class on the first call only; later calls return the
  // same name.
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"KorvoTestTopLevel";
    RegisterClassW(&wc);
    return L"KorvoTestTopLevel";
  }();
  return name;
}

}  // namespace

TopLevelWindow::TopLevelWindow(int x, int y, int width, int height) {
  window_ = CreateWindowExW(0, test_class(), L"test host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                            height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Pumping for 20 ms after creation lets the window's first messages be handled before a test
  // uses it.
  pump_for(std::chrono::milliseconds(20));
}

TopLevelWindow::~TopLevelWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

std::size_t live_gdi_objects() {
  // GetGuiResources gives the process's GDI object count; when it reports zero, handle values from
  // 1 up to 0xFFFF are probed one by one and each one GetObjectType recognises is counted.
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); counted != 0) return counted;
  std::size_t live = 0;
  for (ULONG_PTR slot = 1; slot < 0x10000; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++live;
  }
  return live;
}

std::size_t live_windows() {
  std::size_t count = 0;
  // Counts each top-level window of the calling thread plus all of its descendants, since
  // EnumChildWindows walks child windows at every depth.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM total) -> BOOL {
        ++*reinterpret_cast<std::size_t*>(total);
        EnumChildWindows(
            window,
            [](HWND, LPARAM t) -> BOOL {
              ++*reinterpret_cast<std::size_t*>(t);
              return TRUE;
            },
            total);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Waits up to 5 ms for new input instead of spinning, then checks done and the deadline again.
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

void pump_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  pump_until([&] { return std::chrono::steady_clock::now() >= end; }, span + std::chrono::milliseconds(1));
}

void send_mouse(POINT at, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute coordinates are scaled to 0..65535 across the primary screen; x 959 on a 1920-wide
  // screen gives 959 × 65535 / 1919 = 32750.
  input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof(input));
}

void send_key(WORD vk) {
  INPUT keys[2]{};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = vk;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

void type_text(const wchar_t* text) {
  for (; *text != 0; ++text) {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wScan = keys[1].ki.wScan = *text;
    keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
    keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  }
}

}  // namespace mosswork::win32::testing
