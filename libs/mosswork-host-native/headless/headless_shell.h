#pragma once

// A window shell without a window system: the editor renders into a screen pixmap, input is
// fed from a script, and time moves only when the caller advances the clock. Timers (the
// window's own and the 15 ms frame timer) fire in time order while the clock advances, so
// tests and probes see exactly the frames, ticks and presents a real window would get.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-host-native/shell.h"

namespace mosswork::headless {

// One present as the screen received it.
struct PresentRecord {
  double time_ms = 0.0;
  std::vector<PixelRect> rects;  // what was copied (the whole frame for whole presents)
  bool whole = false;
  std::uint64_t pixels = 0;  // pixels copied to the screen
};

class HeadlessWindow final : public ShellWindow, public std::enable_shared_from_this<HeadlessWindow> {
 public:
  static constexpr double FRAME_INTERVAL_MS = 15.0;

  HeadlessWindow(const OpenOptions& options, double scale, double start_ms,
                 std::shared_ptr<FileDialogFacility> file_dialogs = nullptr);

  // ShellWindow
  NativeHandle handle() const override;
  WindowInfo info() const override { return info_; }
  double now_ms() const override { return now_; }
  void request_frame() override;
  std::expected<TimerId, std::string> start_timer(std::chrono::nanoseconds interval) override;
  void stop_timer(TimerId id) override;
  void set_cursor(CursorKind cursor) override { cursor_ = cursor; }
  std::expected<void, std::string> resize_logical(float width, float height) override;
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void close() override;
  std::expected<std::unique_ptr<Presenter>, std::string> make_presenter() override;
  std::optional<std::string> read_clipboard_text() override { return clipboard_; }
  std::unique_ptr<PromptHandle> open_prompt(std::string_view caption, std::string_view initial,
                                            PromptAnswer answer) override;
  std::shared_ptr<FileDialogFacility> file_dialogs() override { return file_dialogs_; }
  std::optional<raster::Pixmap> capture() const override;

  // Scripting.
  void attach(std::unique_ptr<ShellHandler> handler) { handler_ = std::move(handler); }
  bool is_open() const { return handler_ != nullptr; }
  // Moves the clock to `time_ms`, firing every timer due on the way, in time order.
  void advance_to(double time_ms);
  void advance(double ms) { advance_to(now_ + ms); }
  EventAnswer feed(const ShellEvent& event);
  void expose(const PixelRect& rect);
  // The system scale changed (DPI / 96): the handler sees a resize.
  std::expected<void, std::string> set_scale(double scale);
  void set_clipboard(std::optional<std::string> text) { clipboard_ = std::move(text); }
  // Answers the open prompt, if any.
  void answer_prompt(std::optional<std::string> text);
  std::optional<std::string> prompt_caption() const;

  const std::vector<PresentRecord>& presents() const { return presents_; }
  void clear_presents() { presents_.clear(); }
  std::uint64_t frames() const { return frames_; }
  CursorKind cursor() const { return cursor_; }
  bool visible() const { return visible_; }
  bool frame_requested() const { return frame_requested_; }

 private:
  friend class HeadlessPresenter;
  struct Prompt;
  struct Timer {
    double interval_ms = 16.0;
    double next_ms = 0.0;
  };
  void run_frame();
  // Calls the handler; a close from inside the call drops the handler only once it returns.
  template <typename Call>
  auto dispatch(Call&& call);
  void record_present(PresentRecord record) { presents_.push_back(std::move(record)); }

  WindowInfo info_;
  double now_;
  std::unique_ptr<ShellHandler> handler_;
  std::unique_ptr<ShellHandler> closed_handler_;  // closed during a call, dropped after it
  int dispatching_ = 0;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
  std::optional<double> next_frame_ms_;  // the frame timer, while running
  bool frame_requested_ = false;
  std::optional<raster::Pixmap> screen_;
  std::vector<PresentRecord> presents_;
  std::uint64_t frames_ = 0;
  CursorKind cursor_ = CursorKind::arrow;
  bool visible_ = true;
  std::optional<std::string> clipboard_;
  std::shared_ptr<Prompt> prompt_;
  std::shared_ptr<FileDialogFacility> file_dialogs_;
};

// Opens HeadlessWindows at a fixed system scale and start time, each offering the given
// file dialogs (none unless given; a test's scripted ones, say); any parent is accepted.
class HeadlessShell final : public WindowShell {
 public:
  explicit HeadlessShell(double scale = 1.0, double start_ms = 0.0,
                         std::shared_ptr<FileDialogFacility> file_dialogs = nullptr)
      : scale_(scale), start_ms_(start_ms), file_dialogs_(std::move(file_dialogs)) {}
  // Closes every window still open, as a window system going away would.
  ~HeadlessShell() override;
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;
  std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent, const OpenOptions& options,
                                                                     const WindowBuilder& builder) override;
  // The last window opened, for scripting.
  std::shared_ptr<HeadlessWindow> last_window() const { return windows_.empty() ? nullptr : windows_.back().lock(); }

 private:
  double scale_;
  double start_ms_;
  std::shared_ptr<FileDialogFacility> file_dialogs_;
  std::vector<std::weak_ptr<HeadlessWindow>> windows_;
};

}  // namespace mosswork::headless
