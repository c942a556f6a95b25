/*
 * Gives the stress tool a host-side parent for a plug-in editor and drives that editor for a
 * number of frames. On Windows it creates a visible top-level static window and, for each frame,
 * empties the thread's message queue and then sleeps about 16 ms. Elsewhere, prepare replaces the
 * instance's main-thread window-shell factory with one that builds a RecordingShell. That shell
 * opens child windows through the headless shell and records the last one into Native, and
 * run_frames then advances it 16 ms per frame. prepare has to run before the editor opens, or no
 * window is recorded and run_frames does nothing.
 */
#include "tools/stress/editor_window.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include "mosswork-clap/plugin.h"
#include "mosswork-host-native/headless/headless_shell.h"
#endif

namespace korvo::stress {

#if defined(_WIN32)

struct EditorHostWindow::Native {
  HWND window = nullptr;
};

EditorHostWindow::EditorHostWindow() : native_(std::make_unique<Native>()) {
  native_->window = CreateWindowExW(0, L"STATIC", L"korvo-stress", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1300,
                                    800, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

EditorHostWindow::~EditorHostWindow() {
  if (native_->window != nullptr) DestroyWindow(native_->window);
}

void EditorHostWindow::prepare(const clap_plugin_t*) {}

void* EditorHostWindow::handle() const { return native_->window; }

void EditorHostWindow::run_frames(int frames) {
  for (int i = 0; i < frames; ++i) {
    MSG message;
    // Handles every pending message without blocking, so the editor's painting and timers run
    // before the sleep.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(16);
  }
}

#else

// The headless shell keeps the window it opened last so the frames can be run.
struct EditorHostWindow::Native {
  std::shared_ptr<mosswork::headless::HeadlessWindow> window;
};

namespace {

class RecordingShell final : public mosswork::WindowShell {
 public:
  RecordingShell(double scale, std::shared_ptr<mosswork::headless::HeadlessWindow>* last)
      : shell_(scale), last_(last) {}
  std::expected<std::shared_ptr<mosswork::ShellWindow>, std::string> open_child(
      mosswork::NativeHandle parent, const mosswork::OpenOptions& options,
      const mosswork::WindowBuilder& builder) override {
    auto opened = shell_.open_child(parent, options, builder);
    *last_ = shell_.last_window();
    return opened;
  }

 private:
  mosswork::headless::HeadlessShell shell_;
  std::shared_ptr<mosswork::headless::HeadlessWindow>* last_;
};

}  // namespace

EditorHostWindow::EditorHostWindow() : native_(std::make_unique<Native>()) {}

EditorHostWindow::~EditorHostWindow() = default;

void EditorHostWindow::prepare(const clap_plugin_t* plugin) {
  mosswork::MainThreadState* main = mosswork::main_thread_state(plugin);
  if (main == nullptr) return;
  // The lambda keeps a raw Native pointer, so this object must outlive the shells it creates. A
  // missing scale becomes 1.0.
  main->window_shell = [native = native_.get()](std::optional<double> scale) -> std::unique_ptr<mosswork::WindowShell> {
    return std::make_unique<RecordingShell>(scale.value_or(1.0), &native->window);
  };
}

void* EditorHostWindow::handle() const { return reinterpret_cast<void*>(std::uintptr_t{0x5eed}); }

void EditorHostWindow::run_frames(int frames) {
  // Stops early once no window is recorded or it has closed. A frames value of zero or less runs
  // nothing.
  for (int i = 0; i < frames && native_->window && native_->window->is_open(); ++i) native_->window->advance(16.0);
}

#endif

}  // namespace korvo::stress
