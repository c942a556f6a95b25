#pragma once

// The window shell: what a platform offers the editor window (Win32 in win32/, a scripted
// stand-in in headless/). The editor window code talks only to these interfaces, so it runs
// unchanged on both.
//
//   WindowShell   opens a child window in a parent; during creation it calls the builder on
//                 the opening thread, which returns the ShellHandler the shell then owns.
//   ShellWindow   the open window as the handler sees it: scale, frame requests, timers,
//                 cursor, resize, the clock, and the presenter and services made for it
//                 (clipboard, text prompt, file dialogs).
//   ShellHandler  what the shell calls: frames, exposes, resizes, input events, timer ticks.
//   Presenter     copies damaged rectangles of the RGBA8 premultiplied frame to the window.
//
// A handler may keep the ShellWindow it was built with: the shell drops the handler when the
// window closes, which ends that cycle. Everything runs on the UI thread that owns the window.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input.h"
#include "mosswork-host-native/shell_event.h"
#include "raster/pixmap.h"

namespace mosswork {

// A native window handle of whichever platform made it.
struct NativeHandle {
  enum class Kind : std::uint8_t { none, win32, headless } kind = Kind::none;
  std::uintptr_t value = 0;
};

// Logical size (design size x zoom), its physical size and the scale (DPI / 96) between them.
struct WindowInfo {
  float logical_width = 0.0f;
  float logical_height = 0.0f;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  double scale = 1.0;
};

using TimerId = std::uint32_t;

// Copies the frame to the window. The surface starts unsized; whole-frame presents happen
// after a resize, on an expose or when asked; otherwise only the listed rectangles.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // A zero size is the caller's fault (fatal); a size the platform cannot make is an error.
  virtual std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) = 0;
  // `exposed`: convert the rectangles but show the whole buffer. A frame whose size differs
  // from the surface's is an error, never fatal.
  virtual std::expected<void, std::string> present(raster::PixmapRef frame, std::span<const PixelRect> rects,
                                                   bool whole, bool exposed) = 0;
};

// An open native text prompt; dropping it closes the popup, which answers none if it has not
// answered yet.
class PromptHandle {
 public:
  virtual ~PromptHandle() = default;
};

// Answered exactly once: the text on Enter ("" for an empty field), none on Escape or when
// the popup loses activation or closes.
using PromptAnswer = std::function<void(std::optional<std::string>)>;

class ShellHandler;
class FileDialogFacility;

class ShellWindow {
 public:
  virtual ~ShellWindow() = default;

  virtual NativeHandle handle() const = 0;
  virtual WindowInfo info() const = 0;
  // Milliseconds on the UI clock (from its first reading); stamps inputs and ticks.
  virtual double now_ms() const = 0;

  // Asks for one on_frame soon; frames keep coming while they keep being requested.
  virtual void request_frame() = 0;
  virtual std::expected<TimerId, std::string> start_timer(std::chrono::nanoseconds interval) = 0;
  virtual void stop_timer(TimerId id) = 0;
  virtual void set_cursor(CursorKind cursor) = 0;
  // Resizes to a logical size; the new size arrives at on_resize.
  virtual std::expected<void, std::string> resize_logical(float width, float height) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Destroys the window; the shell drops its handler afterwards.
  virtual void close() = 0;

  virtual std::expected<std::unique_ptr<Presenter>, std::string> make_presenter() = 0;
  // The clipboard's Unicode text, none when it holds none or an empty text.
  virtual std::optional<std::string> read_clipboard_text() = 0;
  // A native text prompt centred over the window, or none where the shell has none.
  virtual std::unique_ptr<PromptHandle> open_prompt(std::string_view caption, std::string_view initial,
                                                    PromptAnswer answer) = 0;
  // The platform's open and save dialogs for files, or none where the shell has none.
  virtual std::shared_ptr<FileDialogFacility> file_dialogs() = 0;
  // The pixels last presented to the screen (for tests and probes), when readable.
  virtual std::optional<raster::Pixmap> capture() const = 0;
};

class ShellHandler {
 public:
  virtual ~ShellHandler() = default;
  // An error closes the window (the shell logs it).
  virtual std::expected<void, std::string> on_frame() = 0;
  virtual void on_expose(const PixelRect& rect) = 0;
  // An error makes the shell restore the previous size.
  virtual std::expected<void, std::string> on_resize(const WindowInfo& info) = 0;
  virtual EventAnswer on_event(const ShellEvent& event) = 0;
  virtual void on_timer(TimerId id) = 0;
};

struct OpenOptions {
  std::string title;
  float logical_width = 0.0f;
  float logical_height = 0.0f;
};

// Runs during creation, on the opening thread; its error makes open fail.
using WindowBuilder =
    std::function<std::expected<std::unique_ptr<ShellHandler>, std::string>(std::shared_ptr<ShellWindow>)>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Opens a child window of `parent` (a handle of this shell's kind; others are refused).
  virtual std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent,
                                                                             const OpenOptions& options,
                                                                             const WindowBuilder& builder) = 0;
};

}  // namespace mosswork
