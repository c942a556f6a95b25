/*
 * Opens editor windows as Win32 child windows of a host window and turns their messages into shell
 * events for a handler built during WM_CREATE. open_child registers a per-module window class,
 * then creates the window with its Win32Window as the creation parameter. editor_proc stores that
 * pointer in GWLP_USERDATA at WM_NCCREATE and passes each later message to handle_message, which
 * dispatches to the paint, timer, size, DPI, pointer, keyboard and drop handlers. Frames run from
 * WM_PAINT and from a 15 ms timer that keeps running only while frames are being requested. Sizes
 * are kept in logical units and multiplied by the scale to give the physical window size.
 */
#include "mosswork-host-native/win32/shell.h"

#include <shellapi.h>
#include <windowsx.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mosswork-host-native/presenter.h"
#include "mosswork-host-native/preset_dialogs.h"
#include "mosswork-host-native/ui_clock.h"
#include "mosswork-host-native/win32/clipboard.h"
#include "mosswork-host-native/win32/dpi.h"
#include "mosswork-host-native/win32/gdi_surface.h"
#include "mosswork-host-native/win32/keys.h"
#include "mosswork-host-native/win32/text_prompt.h"
#include "support/convert.h"
#include "support/utf8.h"

namespace mosswork::win32 {
namespace {

// The frame timer has id 1, and timers from start_timer count up from 100, so timer() can tell
// frame ticks from the handler's own timers.
constexpr UINT_PTR FRAME_TIMER_ID = 1;
constexpr UINT FRAME_PERIOD_MS = 15;
constexpr UINT_PTR FIRST_WINDOW_TIMER_ID = 100;

// The class atom, zero while the class is not registered. Its address both finds this module and
// makes the class name unique.
ATOM g_editor_class = 0;

// Asks for the module that contains g_editor_class's address, so the class belongs to the binary
// holding this code rather than to the process executable. The reference count is left unchanged.
HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&g_editor_class), &module);
  return module;
}

// Rounds logical size times scale to whole pixels, saturating, with a floor of 1. For example,
// 300.5 at scale 1.5 is 450.75, which becomes 451, and 0 becomes 1.
std::uint32_t physical(float logical, double scale) {
  return std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(static_cast<double>(logical) * scale));
}

// Converts UTF-8 to UTF-16 and copies each unit into a wstring, since wchar_t is 16 bits on
// Windows.
std::wstring wide(std::string_view text) {
  const std::u16string u16 = utf8::to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

// Any cursor kind not listed falls back to the arrow.
LPCWSTR cursor_resource(CursorKind kind) {
  switch (kind) {
    case CursorKind::hand: return IDC_HAND;
    case CursorKind::move: return IDC_SIZEALL;
    case CursorKind::resize_vertical: return IDC_SIZENS;
    case CursorKind::resize_horizontal: return IDC_SIZEWE;
    case CursorKind::text: return IDC_IBEAM;
    default: return IDC_ARROW;
  }
}

LRESULT CALLBACK editor_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Owned by the shared_ptr that open_child returns, and reachable from its HWND through
// GWLP_USERDATA from WM_NCCREATE until WM_NCDESTROY.
class Win32Window final : public ShellWindow, public std::enable_shared_from_this<Win32Window> {
 public:
  Win32Window(const OpenOptions& options, double scale, bool fixed_scale, ScaleSource scale_source,
              const WindowBuilder& builder)
      : logical_w_(options.logical_width),
        logical_h_(options.logical_height),
        scale_(scale),
        fixed_scale_(fixed_scale),
        scale_source_(scale_source),
        builder_(&builder) {}

  // ShellWindow
  NativeHandle handle() const override { return native_handle(hwnd_); }
  WindowInfo info() const override {
    // Physical sizes are recomputed from the logical size and the current scale on every call, so
    // a scale change shows up here at once.
    return {logical_w_, logical_h_, physical(logical_w_, scale_), physical(logical_h_, scale_), scale_};
  }
  double now_ms() const override { return ui_clock_ms(); }

  // The timer is started once and then kept as long as each tick finds a new request. If SetTimer
  // fails, frame_timer_running_ stays false and the next request tries again.
  void request_frame() override {
    frame_requested_ = true;
    if (!frame_timer_running_ && hwnd_ != nullptr) {
      frame_timer_running_ = SetTimer(hwnd_, FRAME_TIMER_ID, FRAME_PERIOD_MS, nullptr) != 0;
    }
  }
  std::expected<TimerId, std::string> start_timer(std::chrono::nanoseconds interval) override {
    // duration_cast truncates, so 2.7 ms becomes 2 ms and anything under 1 ms becomes 0, which is
    // then raised to 1 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
    // The id is used up even when SetTimer fails.
    const UINT_PTR id = next_timer_++;
    if (hwnd_ == nullptr || SetTimer(hwnd_, id, static_cast<UINT>(std::max<long long>(ms, 1)), nullptr) == 0) {
      return std::unexpected("could not start a window timer (error " + std::to_string(GetLastError()) + ")");
    }
    return static_cast<TimerId>(id);
  }
  void stop_timer(TimerId id) override {
    if (hwnd_ != nullptr) KillTimer(hwnd_, id);
  }
  void set_cursor(CursorKind cursor) override {
    // The new cursor is shown at once only while the pointer is inside the client area. Otherwise
    // WM_SETCURSOR applies cursor_ when the pointer enters.
    cursor_ = LoadCursorW(nullptr, cursor_resource(cursor));
    POINT p;
    RECT r;
    if (hwnd_ != nullptr && GetCursorPos(&p) && ScreenToClient(hwnd_, &p) && GetClientRect(hwnd_, &r) &&
        PtInRect(&r, p)) {
      SetCursor(cursor_);
    }
  }
  // SetWindowPos sends WM_SIZE within the call, and resized() stores the handler's failure in
  // resize_error_. On a failure the old logical size is put back and applied again, and the error
  // is returned.
  std::expected<void, std::string> resize_logical(float width, float height) override {
    if (hwnd_ == nullptr) return std::unexpected(std::string("the window is closed"));
    const float old_w = logical_w_, old_h = logical_h_;
    logical_w_ = width;
    logical_h_ = height;
    resize_error_.reset();
    apply_physical_size();
    if (resize_error_) {
      logical_w_ = old_w;
      logical_h_ = old_h;
      apply_physical_size();
      return std::unexpected(*std::exchange(resize_error_, std::nullopt));
    }
    return {};
  }
  void show() override {
    // SW_SHOWNA shows the window without activating it.
    if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_SHOWNA);
  }
  void hide() override {
    if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
  }
  void close() override {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }
  std::expected<std::unique_ptr<Presenter>, std::string> make_presenter() override {
    auto surface = make_gdi_surface(hwnd_);
    if (!surface) return std::unexpected(surface.error());
    // The presenter takes ownership of a GDI surface bound to this window.
    return std::make_unique<FramebufferPresenter>(std::move(*surface));
  }
  std::optional<std::string> read_clipboard_text() override { return win32::read_clipboard_text(); }
  std::unique_ptr<PromptHandle> open_prompt(std::string_view caption, std::string_view initial,
                                            PromptAnswer answer) override {
    // The TextPrompt is a temporary; the returned handle is what keeps the popup open.
    return TextPrompt(hwnd_).open(caption, initial, std::move(answer));
  }
  std::shared_ptr<FileDialogFacility> file_dialogs() override { return native_file_dialogs(); }
  std::optional<raster::Pixmap> capture() const override;

  // Window procedure side.
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  // Called by editor_proc at WM_NCCREATE, before WM_CREATE runs create(), so hwnd_ is set while
  // the handler is built.
  void attach(HWND hwnd) { hwnd_ = hwnd; }
  // Lets open_child explain a null CreateWindowExW result with the builder's message.
  std::optional<std::string> take_build_error() { return std::exchange(build_error_, std::nullopt); }

 private:
  // Changes only the size, to the physical size from info(), and keeps position, z-order and
  // activation.
  void apply_physical_size() {
    const WindowInfo now = info();
    SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(now.physical_width), static_cast<int>(now.physical_height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void run_frame();
  // Before create() succeeds and after destroyed(), every event is answered as ignored.
  EventAnswer deliver(const ShellEvent& event) { return handler_ ? handler_->on_event(event) : EventAnswer::ignored; }

  // The pointer and keyboard messages; each answers nothing for what goes on to DefWindowProc.
  std::optional<LRESULT> pointer_message(UINT message, WPARAM wparam, LPARAM lparam);
  std::optional<LRESULT> keyboard_message(UINT message, WPARAM wparam, LPARAM lparam);

  // Builds the handler (-1 refuses the window when the build fails).
  LRESULT create();
  // The window has gone: its timers and handler go after it.
  LRESULT destroyed();
  void paint();
  void timer(WPARAM id);
  void resized(WPARAM kind);
  // The monitor's scale changed: the window takes it unless the host fixed the scale.
  void follow_monitor_scale();
  void pointer_event(UINT message, WPARAM wparam, LPARAM lparam);
  // The wheel acts only while the pointer is over the editor; elsewhere it goes to the host.
  LRESULT wheel_event(UINT message, WPARAM wparam, LPARAM lparam);
  // Keys the editor does not take go on to the host's window, so its shortcuts keep working.
  LRESULT key_event(UINT message, WPARAM wparam, LPARAM lparam);
  void drop_files(HDROP drop);

  HWND hwnd_ = nullptr;
  float logical_w_;
  float logical_h_;
  double scale_;
  bool fixed_scale_;
  ScaleSource scale_source_;
  // create() clears builder_, so it is only dereferenced inside WM_CREATE.
  const WindowBuilder* builder_;  // during creation only
  std::optional<std::string> build_error_;
  // Filled by resized() during the SetWindowPos of resize_logical or follow_monitor_scale, then
  // read right after it.
  std::optional<std::string> resize_error_;
  std::unique_ptr<ShellHandler> handler_;
  UINT_PTR next_timer_ = FIRST_WINDOW_TIMER_ID;
  bool frame_requested_ = false;
  bool frame_timer_running_ = false;
  // True while TrackMouseEvent will post a WM_MOUSELEAVE. The first move after a leave reports
  // PointerEntered again.
  bool tracking_leave_ = false;
  // The count of held buttons: capture is taken when it goes from 0 to 1 and released when it goes
  // from 1 to 0.
  unsigned buttons_down_ = 0;
  // Set when the handler captured the last key message, so the WM_CHAR that key produces is not
  // passed on.
  bool swallow_chars_ = false;
  HCURSOR cursor_ = LoadCursorW(nullptr, IDC_ARROW);
};

// The request flag is cleared before on_frame, so a request made during the frame keeps the frame
// timer alive. A failed frame closes the window, which destroys the handler.
void Win32Window::run_frame() {
  frame_requested_ = false;
  if (!handler_) return;
  if (auto done = handler_->on_frame(); !done) {
    std::fprintf(stderr, "mosswork: editor window closed: %s\n", done.error().c_str());
    close();
  }
}

void Win32Window::pointer_event(UINT message, WPARAM wparam, LPARAM lparam) {
  const ShellModifiers mods = current_modifiers();
  // Buttons are numbered 0 left, 1 right, 2 middle, 3 back (XBUTTON1) and 4 forward. Any message
  // not listed is taken as an X button.
  const auto button_of = [&]() -> std::pair<ShellButton, std::uint8_t> {
    switch (message) {
      case WM_LBUTTONDOWN: case WM_LBUTTONUP: return {ShellButton::left, 0};
      case WM_RBUTTONDOWN: case WM_RBUTTONUP: return {ShellButton::right, 1};
      case WM_MBUTTONDOWN: case WM_MBUTTONUP: return {ShellButton::middle, 2};
      default: return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? std::pair{ShellButton::back, std::uint8_t{3}}
                                                             : std::pair{ShellButton::forward, std::uint8_t{4}};
    }
  };
  switch (message) {
    case WM_MOUSEMOVE:
      // If TrackMouseEvent fails, tracking_leave_ stays false and PointerEntered is delivered
      // again on the next move.
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        tracking_leave_ = TrackMouseEvent(&track) != 0;
        deliver(shell::PointerEntered{});
      }
      // Coordinates are signed client coordinates, so during capture a pointer left of or above
      // the window gives negative values.
      deliver(shell::PointerMoved{{double(GET_X_LPARAM(lparam)), double(GET_Y_LPARAM(lparam))}, mods});
      return;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN: {
      // Capture so that a release outside the window still ends the gesture.
      if (buttons_down_++ == 0) SetCapture(hwnd_);
      // SetFocus sends WM_SETFOCUS at once, so Focused is delivered before ButtonPressed.
      if (GetFocus() != hwnd_) SetFocus(hwnd_);
      const auto [button, number] = button_of();
      deliver(shell::ButtonPressed{button, number, mods});
      return;
    }
    default: {  // a button release
      const auto [button, number] = button_of();
      // The count reaches zero before ReleaseCapture, so the WM_CAPTURECHANGED that ReleaseCapture
      // sends is not mistaken for a lost gesture. A release with no counted press is still
      // reported but leaves capture alone.
      if (buttons_down_ > 0 && --buttons_down_ == 0) {
        deliver(shell::ButtonReleased{button, number, mods});
        ReleaseCapture();
      } else {
        deliver(shell::ButtonReleased{button, number, mods});
      }
      return;
    }
  }
}

LRESULT Win32Window::key_event(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    if (swallow_chars_) return 0;
  } else {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // Key-down and key-up both go to the handler with the layout's key name and the modifiers held
    // now.
    const EventAnswer answer = deliver(shell::KeyChanged{key_name(wparam, lparam), down, current_modifiers()});
    // Every key message resets the flag, so it covers only the characters produced by the latest
    // key.
    swallow_chars_ = answer == EventAnswer::captured;
    if (swallow_chars_) return 0;
  }
  // The host's window gets the message as if it were its own; a window without a parent uses
  // default handling.
  if (HWND parent = GetParent(hwnd_)) return SendMessageW(parent, message, wparam, lparam);
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void Win32Window::drop_files(HDROP drop) {
  POINT at{};
  DragQueryPoint(drop, &at);
  std::vector<std::string> files;
  // Index 0xFFFFFFFF asks for the file count. With a null buffer, DragQueryFileW returns a name's
  // length without its terminator, hence the extra slot.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::vector<wchar_t> name(length + 1);
    const UINT got = DragQueryFileW(drop, i, name.data(), length + 1);
    // Uses the copied count, so the terminator is not part of the path.
    files.push_back(utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), got)));
  }
  // The drop handle is freed once all paths are copied, before the handler sees them.
  DragFinish(drop);
  deliver(shell::Dropped{{double(at.x), double(at.y)}, current_modifiers(), std::move(files)});
}

// Every case that sets an answer is handled here. Unhandled messages, and helpers that answer
// nothing, fall through to DefWindowProcW.
LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  std::optional<LRESULT> answer;
  switch (message) {
    case WM_CREATE:
      answer = create();
      break;
    case WM_NCDESTROY:
      answer = destroyed();
      break;
    case WM_PAINT:
      paint();
      answer = 0;
      break;
    case WM_ERASEBKGND:
      answer = 1;  // the frame covers every pixel
      break;
    case WM_TIMER:
      timer(wparam);
      answer = 0;
      break;
    case WM_SIZE:
      resized(wparam);
      answer = 0;
      break;
    // A child window gets this message after the DPI of its parent's monitor changed.
    case WM_DPICHANGED_AFTERPARENT:
      follow_monitor_scale();
      answer = 0;
      break;
    case WM_SETCURSOR: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_XBUTTONDOWN: case WM_XBUTTONUP:
    case WM_MOUSELEAVE: case WM_CAPTURECHANGED: case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL:
      answer = pointer_message(message, wparam, lparam);
      break;
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR:
    case WM_GETDLGCODE: case WM_SETFOCUS: case WM_KILLFOCUS:
      answer = keyboard_message(message, wparam, lparam);
      break;
    case WM_DROPFILES:
      drop_files(reinterpret_cast<HDROP>(wparam));
      answer = 0;
      break;
    default:
      break;
  }
  return answer ? *answer : DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT Win32Window::create() {
  // shared_from_this works because open_child made the window with make_shared before calling
  // CreateWindowExW.
  auto handler = (*builder_)(shared_from_this());
  builder_ = nullptr;
  if (!handler) {
    build_error_ = handler.error();
    // Returning -1 from WM_CREATE makes CreateWindowExW fail and return null.
    return -1;
  }
  handler_ = std::move(*handler);
  // Only a window whose handler was built accepts dropped files.
  DragAcceptFiles(hwnd_, TRUE);
  return 0;
}

LRESULT Win32Window::destroyed() {
  // The window goes first, then its timers and handler (and with it the view and presenter).
  frame_timer_running_ = false;
  frame_requested_ = false;
  // With the user data cleared, editor_proc sends any later message for this HWND to
  // DefWindowProcW.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  // handler_ is emptied before the handler is destroyed, so any deliver() or close() reached from
  // its destructor finds no handler and no window.
  const std::unique_ptr<ShellHandler> gone = std::move(handler_);
  return 0;
}

void Win32Window::paint() {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint validate the region, so WM_PAINT stops repeating. The frame itself
  // runs inside the paint.
  HDC dc = BeginPaint(hwnd_, &paint);
  (void)dc;
  const RECT& r = paint.rcPaint;
  // Empty paint rectangles are not reported as exposures.
  if (handler_ && r.right > r.left && r.bottom > r.top) {
    handler_->on_expose({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  run_frame();
  EndPaint(hwnd_, &paint);
}

void Win32Window::timer(WPARAM id) {
  // Other timer ids belong to the handler; only the frame timer drives frames.
  if (id != FRAME_TIMER_ID) {
    if (handler_) handler_->on_timer(static_cast<TimerId>(id));
    return;
  }
  run_frame();
  // hwnd_ is checked because the frame may have closed the window.
  if (!frame_requested_ && hwnd_ != nullptr) {
    KillTimer(hwnd_, FRAME_TIMER_ID);
    frame_timer_running_ = false;
  }
}

void Win32Window::resized(WPARAM kind) {
  // Minimizing is not passed on. The size the handler gets is the logical size and scale from
  // info(), not the size in WM_SIZE.
  if (!handler_ || kind == SIZE_MINIMIZED) return;
  if (auto taken = handler_->on_resize(info()); !taken) resize_error_ = taken.error();
}

// For example, scale 1.0 becoming 1.5 resizes a 400-wide logical window from 400 to 600 physical
// pixels. If the handler refuses that, the old scale and size are restored and the error is
// dropped.
void Win32Window::follow_monitor_scale() {
  if (fixed_scale_) return;
  const double now = scale_source_(hwnd_);
  // An exact comparison: only a real change of scale resizes the window.
  if (now == scale_) return;
  const double old = scale_;
  scale_ = now;
  resize_error_.reset();
  apply_physical_size();
  if (resize_error_) {
    scale_ = old;
    apply_physical_size();
  }
}

std::optional<LRESULT> Win32Window::pointer_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETCURSOR:
      // Over the border or other non-client parts, default cursor handling applies.
      if (LOWORD(lparam) != HTCLIENT) return std::nullopt;
      SetCursor(cursor_);
      return TRUE;
    case WM_MOUSELEAVE:
      tracking_leave_ = false;
      deliver(shell::PointerLeft{});
      return 0;
    case WM_CAPTURECHANGED:
      // Someone else took the mouse mid-gesture: the gesture ends as a lost focus.
      if (buttons_down_ > 0 && reinterpret_cast<HWND>(lparam) != hwnd_) {
        buttons_down_ = 0;
        deliver(shell::Unfocused{});
      }
      return 0;
    case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL:
      return wheel_event(message, wparam, lparam);
    default:  // a move or a button
      pointer_event(message, wparam, lparam);
      // X button messages return TRUE when handled; all other pointer messages return 0.
      return message == WM_XBUTTONDOWN || message == WM_XBUTTONUP ? TRUE : 0;
  }
}

LRESULT Win32Window::wheel_event(UINT message, WPARAM wparam, LPARAM lparam) {
  // The wheel message's position is in screen coordinates, so it is converted before the
  // client-area test.
  POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  RECT r;
  ScreenToClient(hwnd_, &at);
  GetClientRect(hwnd_, &r);
  if (!PtInRect(&r, at)) {
    if (HWND parent = GetParent(hwnd_)) return SendMessageW(parent, message, wparam, lparam);
    // With no parent to take it, a wheel event outside the client area is dropped.
    return 0;
  }
  // One notch of 120 gives 1.0 line; a finer delta such as 40 gives about 0.33.
  const float lines = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
  const bool horizontal = message == WM_MOUSEHWHEEL;
  // A horizontal scroll fills the first amount and a vertical one the second.
  deliver(shell::WheelScrolled{horizontal ? lines : 0.0f, horizontal ? 0.0f : lines, false, current_modifiers()});
  return 0;
}

std::optional<LRESULT> Win32Window::keyboard_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Asks a dialog manager to pass on every key, including Tab, Enter and the arrows.
      return DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
      deliver(shell::Focused{});
      return 0;
    case WM_KILLFOCUS:
      deliver(shell::Unfocused{});
      return 0;
    default:  // a key or a character
      return key_event(message, wparam, lparam);
  }
}

// Copies the client area as it is on screen into a top-down 32-bit DIB section, then writes each
// pixel as R, G, B and opaque alpha bytes. For example, the word 0x00112233 becomes R 0x11, G
// 0x22, B 0x33, A 255. An empty client area or any failed step gives nothing.
std::optional<raster::Pixmap> Win32Window::capture() const {
  if (hwnd_ == nullptr) return std::nullopt;
  RECT r;
  GetClientRect(hwnd_, &r);
  const int w = r.right, h = r.bottom;
  // The pixmap is made at least 1 by 1 so it is never created with a zero side; an empty area is
  // rejected just after.
  auto pixmap = raster::Pixmap::create(static_cast<std::uint32_t>(std::max(w, 1)), static_cast<std::uint32_t>(std::max(h, 1)));
  if (!pixmap || w <= 0 || h <= 0) return std::nullopt;
  HDC window_dc = GetDC(hwnd_);
  HDC memory = CreateCompatibleDC(window_dc);
  BITMAPINFO bi{};
  // The negative height makes the DIB top-down, so its rows follow the pixmap's row order.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(window_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr && bits != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, w, h, window_dc, 0, 0, SRCCOPY) != 0;
    // GdiFlush completes the BitBlt before the bits are read directly.
    GdiFlush();
    const auto* words = static_cast<const std::uint32_t*>(bits);
    std::uint8_t* out = pixmap->bytes().data();
    for (std::size_t i = 0; ok && i < std::size_t(w) * h; ++i) {
      out[i * 4] = static_cast<std::uint8_t>(words[i] >> 16);
      out[i * 4 + 1] = static_cast<std::uint8_t>(words[i] >> 8);
      out[i * 4 + 2] = static_cast<std::uint8_t>(words[i]);
      out[i * 4 + 3] = 255;
    }
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd_, window_dc);
  if (!ok) return std::nullopt;
  return pixmap;
}

LRESULT CALLBACK editor_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages before WM_NCCREATE, and all messages after destroyed() clears the user data, find no
  // window and get default handling.
  if (message == WM_NCCREATE) {
    auto* window = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->attach(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Whatever the handler drops while it runs, the window object outlives this message.
  const std::shared_ptr<Win32Window> alive = window->weak_from_this().lock();
  return window->handle_message(message, wparam, lparam);
}

bool register_editor_class() {
  // Registered at most once per module. The name carries g_editor_class's address, so each loaded
  // copy of this code in one process gets its own class.
  if (g_editor_class != 0) return true;
  const std::wstring name = editor_class_name();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = editor_proc;
  wc.hInstance = this_module();
  wc.hCursor = nullptr;  // set per window through WM_SETCURSOR
  wc.lpszClassName = name.c_str();
  g_editor_class = RegisterClassExW(&wc);
  return g_editor_class != 0;
}

}  // namespace

std::wstring editor_class_name() {
  // Two hex digits per byte is enough for any pointer value. For example, an address of 0x7ffa1230
  // gives "MossworkEditor7ffa1230", since to_chars writes lowercase without a prefix.
  char digits[2 * sizeof(std::uintptr_t)];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, reinterpret_cast<std::uintptr_t>(&g_editor_class), 16).ptr;
  std::wstring name = L"MossworkEditor";
  for (const char* c = digits; c != end; ++c) name.push_back(static_cast<wchar_t>(*c));
  return name;
}

void unregister_editor_class() {
  // The atom goes back to zero so a later open_child registers the class again.
  if (g_editor_class == 0) return;
  UnregisterClassW(editor_class_name().c_str(), this_module());
  g_editor_class = 0;
}

std::expected<std::shared_ptr<ShellWindow>, std::string> Win32Shell::open_child(NativeHandle parent,
                                                                               const OpenOptions& options,
                                                                               const WindowBuilder& builder) {
  HWND parent_window = reinterpret_cast<HWND>(parent.value);
  // Rejects handles of another kind, null handles, and handles that are no longer windows.
  if (parent.kind != NativeHandle::Kind::win32 || parent_window == nullptr || !IsWindow(parent_window)) {
    return std::unexpected(std::string("the parent is not a Win32 window"));
  }
  if (!register_editor_class()) {
    return std::unexpected("could not register the editor window class (error " + std::to_string(GetLastError()) + ")");
  }
  // The monitor scale is queried in either case but is used only when the host gave no scale.
  const double scale = host_scale_.value_or(scale_source_(parent_window));
  // The scale is fixed exactly when the host gave one, so DPI changes are then ignored.
  auto window = std::make_shared<Win32Window>(options, scale, host_scale_.has_value(), scale_source_, builder);
  const WindowInfo size = window->info();
  const std::wstring title = wide(options.title);
  // WM_NCCREATE and WM_CREATE run inside this call, so the handler is built, or refused, before it
  // returns.
  HWND hwnd = CreateWindowExW(0, editor_class_name().c_str(), title.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                              static_cast<int>(size.physical_width), static_cast<int>(size.physical_height),
                              parent_window, nullptr, this_module(), window.get());
  if (hwnd == nullptr) {
    // After a refused build, the builder's message explains the failure; otherwise the
    // GetLastError code does.
    const std::optional<std::string> why = window->take_build_error();
    return std::unexpected("could not open the editor window: " +
                           why.value_or("error " + std::to_string(GetLastError())));
  }
  return window;
}

}  // namespace mosswork::win32
