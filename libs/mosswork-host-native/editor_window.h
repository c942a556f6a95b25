#pragma once

// An editor window: a child window of the host's window that shows a HostedView.
// It drives the view from the window's events, its 16 ms timer and the host's
// timer, and pulls frames: any change requests a frame, and a frame presents
// only the damaged rectangles unless the whole window needs them.
//
// Re-entrant calls (a handler or host tick while the window state is in use
// further up the stack) never wait: frames and resizes are deferred to the next
// timer tick, events are answered ignored, ticks are skipped.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "mosswork-host-native/hosted_view.h"
#include "mosswork-host-native/shell.h"
#include "mosswork-host-native/zoom_steps.h"
#include "support/cell.h"

namespace mosswork {

struct WindowOptions {
  std::string title;
  float design_width = 0.0f;
  float design_height = 0.0f;
  float zoom = 1.0f;
  bool zoom_keys = false;
  // Embedded in a host: keys no overlay wants go back to the host.
  bool embedded = true;
};

struct WindowState;

class EditorWindow {
 public:
  // Opens the window in `parent` and builds the view in it; fails with the shell's
  // error (a build failure arrives inside it).
  static std::expected<EditorWindow, std::string> open(WindowShell& shell, NativeHandle parent,
                                                       const WindowOptions& options, const ViewFactory& view);

  EditorWindow(EditorWindow&& other) noexcept = default;
  EditorWindow& operator=(EditorWindow&& other) noexcept;
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;
  // Closes the native window; the shell then drops the view.
  ~EditorWindow();

  void show();
  void hide();
  // Resizes the window to the zoom's logical size; the resize rescales the frame.
  void set_zoom(float zoom);
  void set_corner_label(std::string_view text);
  // The host timer's tick: an editor tick, then a frame when something changed.
  void host_tick();

  NativeHandle native_handle() const;
  const std::shared_ptr<ShellWindow>& shell_window() const { return window_; }

 private:
  EditorWindow(std::shared_ptr<ShellWindow> window, std::weak_ptr<Cell<WindowState>> state)
      : window_(std::move(window)), state_(std::move(state)) {}
  void close();

  std::shared_ptr<ShellWindow> window_;
  std::weak_ptr<Cell<WindowState>> state_;
};

}  // namespace mosswork
