/*
 * Implements the headless shell. Its windows keep a clock that moves only through advance_to,
 * which fires window timers and the frame timer in time order and hands each one to the attached
 * handler. Every handler call goes through dispatch. dispatch counts nested calls, so a close made
 * inside a handler parks the handler in closed_handler_ until the outermost call returns. Frames
 * reach the window's screen pixmap through a HeadlessPresenter that holds the window only weakly,
 * and each present is logged as a PresentRecord. A window holds one prompt at a time, and each
 * prompt is answered at most once, by scripting or by dropping its handle.
 */
#include "mosswork-host-native/headless/headless_shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/convert.h"
#include "support/fatal.h"

namespace mosswork::headless {

namespace {

// Converts a logical size to device pixels through saturating_round and never returns less than 1:
// 100 logical at scale 1.5 gives 150, and a product that rounds to 0 still gives 1.
std::uint32_t physical(float logical, double scale) {
  return std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(static_cast<double>(logical) * scale));
}

}  // namespace

// Copies frames onto the window's screen pixmap, the way a real presenter copies to a window.
class HeadlessPresenter final : public Presenter {
 public:
  // The weak reference keeps the presenter from holding a closed window alive. width_ and height_
  // start at 0, so the first resize always allocates a screen.
  explicit HeadlessPresenter(std::weak_ptr<HeadlessWindow> window) : window_(std::move(window)) {}

  std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override {
    // A zero size goes to fatal rather than to an error result.
    if (width == 0 || height == 0) fatal("a presenter surface of zero size");
    // At an unchanged size the current screen and presented_since_resize_ stay as they are.
    if (width_ == width && height_ == height) return {};
    auto surface = raster::Pixmap::create(width, height);
    // On failure the size and flag keep their old values, so frames of the old size are still
    // accepted.
    if (!surface) return std::unexpected(std::string("no surface of that size"));
    width_ = width;
    height_ = height;
    // A new screen holds no earlier frame, so the next present copies the whole frame.
    presented_since_resize_ = false;
    // If the window is gone, the sizes still update but no screen is stored, and present then
    // fails with no surface.
    if (auto w = window_.lock()) w->screen_ = std::move(*surface);
    return {};
  }

  std::expected<void, std::string> present(raster::PixmapRef frame, std::span<const PixelRect> rects, bool whole,
                                           bool exposed) override {
    auto w = window_.lock();
    if (!w || !w->screen_) return std::unexpected(std::string("no surface"));
    // Frames must match the size of the last successful resize; a frame rendered at an older size
    // is refused.
    if (frame.width() != width_ || frame.height() != height_)
      return std::unexpected(std::string("a frame and a surface of different sizes"));
    PresentRecord record{w->now_, {}, false, 0};
    raster::Pixmap& screen = *w->screen_;
    // The whole frame is copied when the caller asks for it, after an expose, on the first present
    // since a resize, or when no rectangles are given.
    const bool everything = whole || exposed || !presented_since_resize_ || rects.empty();
    if (everything) {
      std::memcpy(screen.bytes().data(), frame.data(), frame.bytes().size());
      record.whole = true;
      record.rects.push_back({0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)});
      record.pixels = std::uint64_t{width_} * height_;
    } else {
      for (const PixelRect& r : rects) {
        const auto clipped = clip_to_frame(r, width_, height_);
        if (!clipped) continue;
        for (std::int32_t y = clipped->y; y < clipped->y + clipped->height; ++y) {
          // Rows are taken as width_ pixels of 4 bytes with no padding: at width 200, pixel (10,
          // 3) starts at byte (3 × 200 + 10) × 4 = 2440.
          const std::size_t offset = (std::size_t(y) * width_ + std::size_t(clipped->x)) * 4;
          std::memcpy(screen.bytes().data() + offset, frame.data() + offset, std::size_t(clipped->width) * 4);
        }
        record.rects.push_back(*clipped);
        // Each rectangle is counted on its own, so overlapping rectangles count their shared
        // pixels once per rectangle.
        record.pixels += std::uint64_t(clipped->width) * std::uint64_t(clipped->height);
      }
    }
    presented_since_resize_ = true;
    w->record_present(std::move(record));
    return {};
  }

 private:
  std::weak_ptr<HeadlessWindow> window_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool presented_since_resize_ = false;
};

// finish is one-shot, and later calls do nothing. A prompt with an empty answer callback is still
// marked answered.
struct HeadlessWindow::Prompt {
  std::string caption;
  PromptAnswer answer;
  bool answered = false;
  void finish(std::optional<std::string> text) {
    if (answered) return;
    answered = true;
    if (!answer) return;
    // Two calls rather than one move of the optional: GCC 12 otherwise warns that a moved-from
    // empty optional string may be read uninitialised.
    if (text) {
      answer(std::move(*text));
    } else {
      answer(std::nullopt);
    }
  }
};

namespace {

// Holds the prompt weakly. Dropping the handle while the window still holds that prompt answers it
// with nothing. Once the prompt has been answered or replaced, the reference has expired and
// dropping the handle does nothing.
class HeadlessPromptHandle final : public PromptHandle {
 public:
  explicit HeadlessPromptHandle(std::weak_ptr<void> prompt, std::function<void()> close)
      : prompt_(std::move(prompt)), close_(std::move(close)) {}
  ~HeadlessPromptHandle() override {
    if (!prompt_.expired()) close_();
  }

 private:
  std::weak_ptr<void> prompt_;
  std::function<void()> close_;
};

}  // namespace

// The physical size is fixed here. The handler is attached afterwards by the shell, once the
// builder succeeds.
HeadlessWindow::HeadlessWindow(const OpenOptions& options, double scale, double start_ms,
                               std::shared_ptr<FileDialogFacility> file_dialogs)
    : now_(start_ms), file_dialogs_(std::move(file_dialogs)) {
  info_.logical_width = options.logical_width;
  info_.logical_height = options.logical_height;
  info_.scale = scale;
  info_.physical_width = physical(options.logical_width, scale);
  info_.physical_height = physical(options.logical_height, scale);
}

template <typename Call>
auto HeadlessWindow::dispatch(Call&& call) {
  // The handler may hold the last reference to this window.
  const auto keep = weak_from_this().lock();
  // On the outermost exit, Leave destroys any handler closed during the call. This keeps a handler
  // from being destroyed while one of its own methods is still on the stack.
  struct Leave {
    HeadlessWindow* window;
    ~Leave() {
      if (--window->dispatching_ == 0) window->closed_handler_.reset();
    }
  };
  // A dispatch nested inside a handler raises the count to 2, so only the outermost exit drops a
  // closed handler.
  ++dispatching_;
  const Leave leave{this};
  return call(*handler_);
}

NativeHandle HeadlessWindow::handle() const {
  return {NativeHandle::Kind::headless, reinterpret_cast<std::uintptr_t>(this)};
}

void HeadlessWindow::request_frame() {
  frame_requested_ = true;
  // The timer is armed only when it is not already running, so requests at 100 and 105 ms give one
  // frame at 115 ms.
  if (!next_frame_ms_) next_frame_ms_ = now_ + FRAME_INTERVAL_MS;
}

std::expected<TimerId, std::string> HeadlessWindow::start_timer(std::chrono::nanoseconds interval) {
  const double ms = std::chrono::duration<double, std::milli>(interval).count();
  // Zero and negative intervals are refused. Ids count up from 1 and are never reused, and the
  // first tick comes one interval after now.
  if (!(ms > 0.0)) return std::unexpected(std::string("a timer needs a positive interval"));
  const TimerId id = next_timer_++;
  timers_[id] = Timer{ms, now_ + ms};
  return id;
}

void HeadlessWindow::stop_timer(TimerId id) { timers_.erase(id); }

std::expected<void, std::string> HeadlessWindow::resize_logical(float width, float height) {
  // The negated comparisons also reject NaN.
  if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
    return std::unexpected(std::string("no window of that size"));
  const WindowInfo previous = info_;
  info_.logical_width = width;
  info_.logical_height = height;
  info_.physical_width = physical(width, info_.scale);
  info_.physical_height = physical(height, info_.scale);
  // Without a handler the new size is kept and no one is told.
  if (!handler_) return {};
  auto result = dispatch([&](ShellHandler& h) { return h.on_resize(info_); });
  // If the handler fails, the window goes back to the size it last reported successfully.
  if (!result) info_ = previous;
  return result;
}

// The logical size stays and the physical size follows the scale: 400 × 300 at scale 2 becomes 800
// × 600.
std::expected<void, std::string> HeadlessWindow::set_scale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return std::unexpected(std::string("no such scale"));
  const WindowInfo previous = info_;
  info_.scale = scale;
  info_.physical_width = physical(info_.logical_width, scale);
  info_.physical_height = physical(info_.logical_height, scale);
  if (!handler_) return {};
  auto result = dispatch([&](ShellHandler& h) { return h.on_resize(info_); });
  if (!result) info_ = previous;
  return result;
}

// Stops every timer and the frame timer and cancels an open prompt. It then drops the handler, or
// parks it while a dispatch is on the stack. is_open turns false either way.
void HeadlessWindow::close() {
  timers_.clear();
  next_frame_ms_.reset();
  frame_requested_ = false;
  if (prompt_) prompt_->finish(std::nullopt);
  prompt_.reset();
  // The handler may hold the last reference to this window; keep it alive until it is gone.
  auto keep = weak_from_this().lock();
  if (dispatching_ > 0)
    closed_handler_ = std::move(handler_);
  else
    handler_.reset();
}

std::expected<std::unique_ptr<Presenter>, std::string> HeadlessWindow::make_presenter() {
  return std::make_unique<HeadlessPresenter>(weak_from_this());
}

// initial is ignored, and a new prompt first cancels the one before it.
std::unique_ptr<PromptHandle> HeadlessWindow::open_prompt(std::string_view caption, std::string_view initial,
                                                          PromptAnswer answer) {
  (void)initial;
  if (prompt_) prompt_->finish(std::nullopt);
  prompt_ = std::make_shared<Prompt>(Prompt{std::string(caption), std::move(answer)});
  std::weak_ptr<HeadlessWindow> self = weak_from_this();
  // The close callback holds the window weakly, so a handle that outlives the window does nothing.
  return std::make_unique<HeadlessPromptHandle>(prompt_, [self] {
    if (auto w = self.lock()) w->answer_prompt(std::nullopt);
  });
}

void HeadlessWindow::answer_prompt(std::optional<std::string> text) {
  if (!prompt_) return;
  // prompt_ is cleared before finish, so an answer callback that opens a new prompt keeps that new
  // prompt.
  auto prompt = std::move(prompt_);
  prompt->finish(std::move(text));
}

std::optional<std::string> HeadlessWindow::prompt_caption() const {
  if (!prompt_) return std::nullopt;
  return prompt_->caption;
}

// Returns a copy of the screen bytes, so later presents do not change it; nothing is returned
// before a presenter's first successful resize.
std::optional<raster::Pixmap> HeadlessWindow::capture() const {
  if (!screen_) return std::nullopt;
  return raster::Pixmap::from_vec(std::vector<std::uint8_t>(screen_->bytes().begin(), screen_->bytes().end()),
                                  screen_->width(), screen_->height());
}

EventAnswer HeadlessWindow::feed(const ShellEvent& event) {
  if (!handler_) return EventAnswer::ignored;
  return dispatch([&](ShellHandler& h) { return h.on_event(event); });
}

// The frame is requested even without a handler, although advance_to will not run it then.
void HeadlessWindow::expose(const PixelRect& rect) {
  if (handler_) dispatch([&](ShellHandler& h) { h.on_expose(rect); });
  request_frame();
}

void HeadlessWindow::run_frame() {
  // The flag is cleared before on_frame, so a request made during the frame keeps the frame timer
  // running. A failing frame closes the window.
  frame_requested_ = false;
  ++frames_;
  if (handler_) {
    if (auto result = dispatch([](ShellHandler& h) { return h.on_frame(); }); !result) {
      close();
      return;
    }
  }
  // The frame timer keeps running only while frames keep being requested.
  next_frame_ms_ = frame_requested_ ? std::optional<double>(now_ + FRAME_INTERVAL_MS) : std::nullopt;
}

void HeadlessWindow::advance_to(double time_ms) {
  // Targets earlier than now, and NaN, are ignored.
  if (!(time_ms >= now_)) return;
  for (;;) {
    // The earliest due event: a window timer or the frame timer (timers first on a tie).
    std::optional<double> due;
    TimerId due_timer = 0;
    for (const auto& [id, timer] : timers_)
      if (!due || timer.next_ms < *due) {
        due = timer.next_ms;
        due_timer = id;
      }
    // A frame ties with a timer only by being strictly earlier, so the timer wins a tie. With
    // nothing scheduled, at is infinity and the loop ends.
    const bool frame_first = next_frame_ms_ && (!due || *next_frame_ms_ < *due);
    const double at = frame_first ? *next_frame_ms_ : (due ? *due : std::numeric_limits<double>::infinity());
    // The loop also ends once a call has closed the window.
    if (at > time_ms || !handler_) break;
    now_ = at;
    if (frame_first) {
      run_frame();
    } else {
      Timer& timer = timers_[due_timer];
      // Timers reschedule from their due time, not from now, so they do not drift: a 10 ms timer
      // started at 0 and advanced to 35 fires at 10, 20 and 30. Rescheduling happens before the
      // call, so a handler that stops this timer removes the updated entry.
      timer.next_ms += timer.interval_ms;
      dispatch([&](ShellHandler& h) { h.on_timer(due_timer); });
    }
  }
  now_ = time_ms;
}

std::expected<std::shared_ptr<ShellWindow>, std::string> HeadlessShell::open_child(NativeHandle parent,
                                                                                 const OpenOptions& options,
                                                                                 const WindowBuilder& builder) {
  (void)parent;
  // The parent is ignored. Sizes and the shell's scale are checked before any window exists.
  if (!(options.logical_width > 0.0f) || !(options.logical_height > 0.0f) || !std::isfinite(options.logical_width) ||
      !std::isfinite(options.logical_height))
    return std::unexpected(std::string("no window of that size"));
  if (!(scale_ > 0.0) || !std::isfinite(scale_)) return std::unexpected(std::string("no such scale"));
  auto window = std::make_shared<HeadlessWindow>(options, scale_, start_ms_, file_dialogs_);
  // The builder receives the window before its handler is attached. On failure the window is never
  // registered.
  auto handler = builder(window);
  if (!handler) return std::unexpected("could not open the window: " + handler.error());
  window->attach(std::move(*handler));
  // Expired entries are pruned at each open, so windows_ does not keep entries for windows that
  // are gone.
  std::erase_if(windows_, [](const auto& w) { return w.expired(); });
  windows_.push_back(window);
  return std::shared_ptr<ShellWindow>(window);
}

HeadlessShell::~HeadlessShell() {
  // Closing here drops each live window's handler even when callers still hold the window.
  for (const auto& weak : windows_)
    if (auto window = weak.lock()) window->close();
}

}  // namespace mosswork::headless
