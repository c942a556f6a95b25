/*
 * Sits between a caller and another window shell, so every window it opens is traced into a
 * WindowTrace. open_child wraps the caller's builder: the builder receives a TracingWindow instead
 * of the real window, and the handler it returns is wrapped in a TracingHandler. Presenters made
 * through that window are wrapped in TracingPresenter. All three share one Shared per window,
 * holding the trace, the real window, the arrival time of the first input not yet presented and
 * the event-handling time since the last frame. on_event sets both pending values; on_frame
 * consumes the work time and present consumes the arrival time.
 */
#include "product/plugin/testing/tracing_shell.h"

#include <chrono>
#include <optional>

namespace korvo::testing {
namespace {

using namespace mosswork;

struct Shared {
  std::shared_ptr<WindowTrace> trace;
  std::shared_ptr<ShellWindow> window;
  std::optional<double> pending_input;  // arrival time of an input not yet presented
  double pending_work_ms = 0.0;         // event handling since the last frame
};

// Milliseconds since the given point, as a double so that sub-millisecond times survive.
double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

class TracingPresenter final : public Presenter {
 public:
  TracingPresenter(std::unique_ptr<Presenter> inner, std::shared_ptr<Shared> shared)
      : inner_(std::move(inner)), shared_(std::move(shared)) {}
  std::expected<void, std::string> resize(std::uint32_t w, std::uint32_t h) override { return inner_->resize(w, h); }
  std::expected<void, std::string> present(raster::PixmapRef frame, std::span<const PixelRect> rects, bool whole,
                                           bool exposed) override {
    // The inner present runs first, so the recorded time marks the end of the present. The trace
    // entry is made whether or not the inner present succeeded, and its result is returned
    // unchanged.
    auto done = inner_->present(frame, rects, whole, exposed);
    const double now = shared_->window->now_ms();
    if (shared_->trace->keep_last_frame) {
      shared_->trace->last_frame =
          raster::Pixmap::from_vec({frame.bytes().begin(), frame.bytes().end()}, frame.width(), frame.height());
    }
    // A present counts as whole when it was asked to be whole, when it follows an expose, or when
    // it names no rectangles.
    shared_->trace->presents.push_back({now, whole || exposed || rects.empty(), {rects.begin(), rects.end()}});
    // Latency is taken from the earliest input still waiting, because on_event only sets
    // pending_input when it is empty. Example: inputs at 10 and 14 ms and a present ending at 30
    // ms record 20.
    if (shared_->pending_input) {
      shared_->trace->input_to_present_ms.push_back(now - *shared_->pending_input);
      shared_->pending_input.reset();
    }
    return done;
  }

 private:
  std::unique_ptr<Presenter> inner_;
  std::shared_ptr<Shared> shared_;
};

// Passes everything to the shell's own window; the presenter and prompt answers are traced.
class TracingWindow final : public ShellWindow {
 public:
  // w_ is a raw pointer into shared_->window, which shared_ keeps alive for as long as this object
  // exists.
  explicit TracingWindow(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), w_(shared_->window.get()) {}
  NativeHandle handle() const override { return w_->handle(); }
  WindowInfo info() const override { return w_->info(); }
  double now_ms() const override { return w_->now_ms(); }
  void request_frame() override { w_->request_frame(); }
  std::expected<TimerId, std::string> start_timer(std::chrono::nanoseconds i) override { return w_->start_timer(i); }
  void stop_timer(TimerId id) override { w_->stop_timer(id); }
  void set_cursor(CursorKind c) override { w_->set_cursor(c); }
  std::expected<void, std::string> resize_logical(float w, float h) override { return w_->resize_logical(w, h); }
  void show() override { w_->show(); }
  void hide() override { w_->hide(); }
  void close() override { w_->close(); }
  std::expected<std::unique_ptr<Presenter>, std::string> make_presenter() override {
    auto inner = w_->make_presenter();
    // A failed inner presenter is passed back unchanged, with its error.
    if (!inner) return inner;
    return std::make_unique<TracingPresenter>(std::move(*inner), shared_);
  }
  std::optional<std::string> read_clipboard_text() override { return w_->read_clipboard_text(); }
  std::unique_ptr<PromptHandle> open_prompt(std::string_view c, std::string_view i, PromptAnswer a) override {
    // The callback holds its own reference to the trace, so answers are recorded even after this
    // window is gone. Each answer is recorded before the editor's callback receives it.
    return w_->open_prompt(c, i, [trace = shared_->trace, a = std::move(a)](std::optional<std::string> answer) {
      trace->prompt_answers.push_back(answer);
      a(std::move(answer));
    });
  }
  std::shared_ptr<FileDialogFacility> file_dialogs() override { return w_->file_dialogs(); }
  std::optional<raster::Pixmap> capture() const override { return w_->capture(); }

 private:
  std::shared_ptr<Shared> shared_;
  ShellWindow* w_;
};

class TracingHandler final : public ShellHandler {
 public:
  TracingHandler(std::unique_ptr<ShellHandler> inner, std::shared_ptr<Shared> shared)
      : inner_(std::move(inner)), shared_(std::move(shared)) {}
  std::expected<void, std::string> on_frame() override {
    // The frame time comes from the window clock, while the work itself is measured with the
    // steady clock.
    shared_->trace->frames.push_back(shared_->window->now_ms());
    const auto start = std::chrono::steady_clock::now();
    auto done = inner_->on_frame();
    // Only frames that follow input get a work sample, made of the frame's own time plus the event
    // time gathered since the previous frame. Example: two events taking 1.5 and 0.5 ms, then a 4
    // ms frame, record 6 ms.
    if (shared_->pending_work_ms > 0.0) {
      shared_->trace->input_frame_work_ms.push_back(shared_->pending_work_ms + elapsed_ms(start));
      shared_->pending_work_ms = 0.0;
    }
    return done;
  }
  void on_expose(const PixelRect& r) override { inner_->on_expose(r); }
  std::expected<void, std::string> on_resize(const WindowInfo& info) override { return inner_->on_resize(info); }
  EventAnswer on_event(const ShellEvent& event) override {
    // Only the first event after a present starts the input-to-present clock.
    if (!shared_->pending_input) shared_->pending_input = shared_->window->now_ms();
    const auto start = std::chrono::steady_clock::now();
    const EventAnswer answer = inner_->on_event(event);
    // Handling time accumulates across events until the next on_frame takes it.
    shared_->pending_work_ms += elapsed_ms(start);
    shared_->trace->events.emplace_back(event, answer);
    return answer;
  }
  void on_timer(TimerId id) override {
    shared_->trace->ticks.push_back(shared_->window->now_ms());
    inner_->on_timer(id);
  }

 private:
  std::unique_ptr<ShellHandler> inner_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::expected<std::shared_ptr<ShellWindow>, std::string> TracingShell::open_child(NativeHandle parent,
                                                                                 const OpenOptions& options,
                                                                                 const WindowBuilder& builder) {
  auto trace = trace_;
  const WindowBuilder traced = [&](std::shared_ptr<ShellWindow> window)
      -> std::expected<std::unique_ptr<ShellHandler>, std::string> {
    // Each window opened gets its own Shared, created when the inner shell calls this builder with
    // the real window.
    auto shared = std::make_shared<Shared>(Shared{trace, window, std::nullopt});
    // The editor's builder sees only the TracingWindow, so every presenter and prompt it asks for
    // passes through the trace.
    auto handler = builder(std::make_shared<TracingWindow>(shared));
    // A builder error is returned unchanged and no handler is wrapped.
    if (!handler) return handler;
    return std::make_unique<TracingHandler>(std::move(*handler), shared);
  };
  return inner_->open_child(parent, options, traced);
}

}  // namespace korvo::testing
