/*
 * Hosts an editor view in a native child window. WindowState holds the view, its frame pixmap,
 * presenter, timer and scales in a cell that each callback borrows with try_borrow. When the cell
 * is already borrowed further up the stack, a resize or present is stored and replayed on the next
 * 16 ms timer tick. WindowHandler turns shell callbacks into view input, ticks and frames, and
 * owns the only strong reference to the state. EditorWindow keeps a weak one, so its calls do
 * nothing once the state is gone.
 */
#include "mosswork-host-native/editor_window.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <variant>

#include "mosswork-host-native/input.h"
#include "support/fatal.h"

namespace mosswork {

// How much of the frame the next present shows.
enum class PresentMode : std::uint8_t {
  damage,   // only the damaged rectangles
  exposed,  // the window was exposed: the whole buffer
  whole,    // a new surface size or a deferred frame: convert and show everything
};

struct WindowState {
  std::unique_ptr<HostedView> view;
  std::optional<double> last_tick;
  std::optional<raster::Pixmap> frame;
  std::unique_ptr<Presenter> presenter;
  std::shared_ptr<ShellWindow> window;
  TimerId window_timer = 0;
  InputScales scales;
  WindowOptions options;
  PresentMode present_mode = PresentMode::whole;
  // Remembered so set_cursor runs only when the view asks for a different cursor.
  CursorKind last_cursor = CursorKind::arrow;

  // Ends a drag the window leaves behind; the view then goes before the presenter.
  ~WindowState() {
    if (view) view->cancel_pointer();
    view.reset();
    presenter.reset();
  }

  // True after a rescale, a failed present or a deferred frame, and otherwise only when the view
  // has damage.
  bool wants_frame() const { return present_mode == PresentMode::whole || view->has_damage(); }

  // Frame pixmap, presenter surface, view and pointer follow zoom × window scale together;
  // when the view or the surface cannot take the new scale, all keep the old one.
  std::expected<void, std::string> rescale(double window_scale) {
    // Example: zoom 1.5 in a window of scale 2 draws at device scale 3.
    const double device_scale = static_cast<double>(options.zoom) * window_scale;
    if (!view->set_scale(static_cast<float>(device_scale)))
      return std::unexpected(std::string("the editor cannot be drawn at that scale"));
    const auto [width, height] = view->frame_size();
    if (width == 0 || height == 0) fatal("non-empty editor");
    std::optional<raster::Pixmap> new_frame = raster::Pixmap::create(width, height);
    std::expected<void, std::string> resized =
        new_frame ? presenter->resize(width, height) : std::unexpected(std::string("no frame of that size"));
    // On failure the view goes back to the scale still in scales, and frame and scales stay as
    // they were.
    if (!resized) {
      view->set_scale(static_cast<float>(scales.device_scale));
      return resized;
    }
    frame = std::move(new_frame);
    scales.device_scale = device_scale;
    scales.window_scale = window_scale;
    scales.last_pointer = {-1.0f, -1.0f};
    present_mode = PresentMode::whole;
    return {};
  }

  std::expected<void, std::string> draw_frame() {
    const std::vector<PixelRect> damage = view->paint(frame->as_mut());
    // The whole and exposed flags come from present_mode; only a shown frame drops back to damage,
    // so a failed present keeps its mode.
    auto shown = presenter->present(frame->as_ref(), damage, present_mode == PresentMode::whole,
                                    present_mode == PresentMode::exposed);
    if (shown) present_mode = PresentMode::damage;
    return shown;
  }

  void tick() {
    const double now = window->now_ms();
    // Example: ticks at 100 and 105 ms run the view once; one at 109 runs it again.
    if (last_tick && now - *last_tick < 8.0) return;  // two tick sources, at most one tick per 8 ms
    last_tick = now;
    view->tick(now);
  }

  void request_frame_if_needed() {
    if (wants_frame()) window->request_frame();
  }
};

namespace {

// Resizes the window to a new zoom. A size the window or its surface refuses leaves the
// editor wholly at the old zoom: a frame and pointer scale of the new one in the old-sized
// window would put clicks on the wrong controls. False when the zoom was already this one
// or the state is in use further up the stack.
bool zoom_window(ShellWindow& window, Cell<WindowState>& cell, float zoom) {
  // The state is borrowed only inside the block below, so it is free again when resize_logical
  // runs and a handler callback during the resize can borrow it.
  float old_zoom = 0.0f, width = 0.0f, height = 0.0f;
  {
    auto state = cell.try_borrow();
    if (!state || (*state)->options.zoom == zoom) return false;
    // The new zoom is stored before the resize so a rescale during it uses the new zoom.
    old_zoom = std::exchange((*state)->options.zoom, zoom);
    width = (*state)->options.design_width * zoom;
    height = (*state)->options.design_height * zoom;
  }
  if (window.resize_logical(width, height)) return true;
  auto state = cell.try_borrow();
  // When the state is in use, the old zoom cannot be restored here and true is still returned.
  if (!state) return true;
  (*state)->options.zoom = old_zoom;
  // The window may have rescaled to the new zoom on its way back to the old size.
  const double scale = window.info().scale;
  // Example: old zoom 1 at scale 2 expects device scale 2; a 3 left from zoom 1.5 is rescaled
  // back, and a failure of that rescale is ignored.
  if ((*state)->scales.device_scale != static_cast<double>(old_zoom) * scale) (void)(*state)->rescale(scale);
  return true;
}

bool is_key(const ShellEvent& event) { return std::holds_alternative<shell::KeyChanged>(event); }

class WindowHandler final : public ShellHandler {
 public:
  WindowHandler(std::shared_ptr<ShellWindow> window, SharedCell<WindowState> state)
      : window_(std::move(window)), state_(std::move(state)) {}

  std::expected<void, std::string> on_frame() override {
    auto state = state_->try_borrow();
    // Busy state: the frame is skipped and on_timer later asks for a whole one.
    if (!state) {
      deferred_present_ = true;
      return {};
    }
    if (auto shown = (*state)->draw_frame(); !shown) {
      // Keep the window: the next timer tick asks for a whole frame again.
      std::fprintf(stderr, "mosswork: could not present the editor frame: %s\n", shown.error().c_str());
      (*state)->present_mode = PresentMode::whole;
    }
    return {};
  }

  void on_expose(const PixelRect&) override {
    auto state = state_->try_borrow();
    if (state && (*state)->present_mode == PresentMode::damage) (*state)->present_mode = PresentMode::exposed;
  }

  std::expected<void, std::string> on_resize(const WindowInfo& info) override {
    auto state = state_->try_borrow();
    if (!state) {
      pending_resize_ = info;
      return {};
    }
    auto rescaled = (*state)->rescale(info.scale);
    // A successful rescale sets whole, so this asks for a frame.
    if (rescaled) (*state)->request_frame_if_needed();
    return rescaled;
  }

  EventAnswer on_event(const ShellEvent& event) override {
    auto state = state_->try_borrow();
    if (!state) return EventAnswer::ignored;
    WindowState& s = **state;
    if (const auto* key = std::get_if<shell::KeyChanged>(&event); key != nullptr && s.options.zoom_keys) {
      if (auto zoom = zoom_key(*key, s)) {
        // Releases the borrow first, since zoom_window borrows again and would otherwise find the
        // state in use and do nothing.
        state.reset();
        zoom_window(*window_, *state_, *zoom);
        return EventAnswer::captured;
      }
    }
    // An embedded editor leaves keys to the host unless an open overlay takes them.
    if (s.options.embedded && is_key(event) && !s.view->overlay_accepts_key()) return EventAnswer::ignored;
    if (std::optional<InputEvent> input = translate_event(s.scales, event)) {
      s.view->on_input(*input, s.window->now_ms());
      const CursorKind cursor = s.view->cursor_at();
      if (cursor != s.last_cursor) {
        s.last_cursor = cursor;
        s.window->set_cursor(cursor);
      }
    }
    s.request_frame_if_needed();
    if (std::holds_alternative<shell::DragEntered>(event) || std::holds_alternative<shell::DragMoved>(event)) {
      return EventAnswer::accept_drop_copy;
    }
    return EventAnswer::captured;
  }

  void on_timer(TimerId) override {
    auto state = state_->try_borrow();
    if (!state) return;
    WindowState& s = **state;
    // Replays a resize that arrived while the state was busy, then a deferred present as a whole
    // frame, before the regular tick.
    if (pending_resize_) {
      const WindowInfo info = *std::exchange(pending_resize_, std::nullopt);
      if (s.rescale(info.scale)) s.request_frame_if_needed();
    }
    if (std::exchange(deferred_present_, false)) s.present_mode = PresentMode::whole;
    s.tick();
    s.request_frame_if_needed();
  }

 private:
  // A press of "1" … "5" with no overlay open picks a zoom step.
  static std::optional<float> zoom_key(const shell::KeyChanged& key, const WindowState& s) {
    if (!key.down || s.view->overlay_accepts_key() || key.key.empty()) return std::nullopt;
    const char c = key.key.front();
    if (c < '1' || c > '5') return std::nullopt;
    return ZOOM_STEPS[static_cast<std::size_t>(c - '1')];
  }

  std::shared_ptr<ShellWindow> window_;
  SharedCell<WindowState> state_;  // the only strong owner
  std::optional<WindowInfo> pending_resize_;
  bool deferred_present_ = false;
};

std::expected<SharedCell<WindowState>, std::string> build_state(const std::shared_ptr<ShellWindow>& window,
                                                                const WindowOptions& options,
                                                                const ViewFactory& make_view) {
  // Presenter, view and timer are made in this order; a failure returns before anything later is
  // made.
  auto presenter = window->make_presenter();
  if (!presenter) return std::unexpected(presenter.error());
  auto view = make_view(ViewContext{window, options.embedded});
  if (!view) return std::unexpected(view.error());
  auto timer = window->start_timer(std::chrono::milliseconds(16));
  if (!timer) return std::unexpected(timer.error());

  // This window scale fills scales before rescale, which on failure sets the view back to
  // scales.device_scale.
  const double window_scale = window->info().scale;
  auto cell = make_shared_cell<WindowState>();
  auto state = cell->try_borrow();
  (*state)->view = std::move(*view);
  (*state)->presenter = std::move(*presenter);
  (*state)->window = window;
  (*state)->window_timer = *timer;
  (*state)->scales = {static_cast<double>(options.zoom) * window_scale, window_scale, {-1.0f, -1.0f}};
  (*state)->options = options;
  auto built = (*state)->rescale(window_scale);
  if (built) built = (*state)->draw_frame();
  // The borrow ends before the cell is returned; on failure the timer is stopped and the cell is
  // dropped with this function.
  state.reset();
  if (!built) {
    window->stop_timer(*timer);
    return std::unexpected(built.error());
  }
  return cell;
}

}  // namespace

std::expected<EditorWindow, std::string> EditorWindow::open(WindowShell& shell, NativeHandle parent,
                                                            const WindowOptions& options,
                                                            const ViewFactory& make_view) {
  // Filled by the builder when the shell calls it; the handler keeps the strong reference, so
  // EditorWindow holds only this weak one.
  std::weak_ptr<Cell<WindowState>> built_state;
  const WindowBuilder builder =
      [&](std::shared_ptr<ShellWindow> window) -> std::expected<std::unique_ptr<ShellHandler>, std::string> {
    auto state = build_state(window, options, make_view);
    if (!state) return std::unexpected(state.error());
    built_state = *state;
    return std::make_unique<WindowHandler>(std::move(window), std::move(*state));
  };
  // The child window opens at the design size times the zoom, e.g. 400 × 300 at zoom 2 gives 800 ×
  // 600.
  const OpenOptions open_options{options.title, options.design_width * options.zoom,
                                 options.design_height * options.zoom};
  auto window = shell.open_child(parent, open_options, builder);
  if (!window) return std::unexpected(window.error());
  return EditorWindow(std::move(*window), std::move(built_state));
}

EditorWindow& EditorWindow::operator=(EditorWindow&& other) noexcept {
  if (this != &other) {
    // Closes this window before taking the other's, so the old one is not left open.
    close();
    window_ = std::move(other.window_);
    state_ = std::move(other.state_);
  }
  return *this;
}

EditorWindow::~EditorWindow() { close(); }

void EditorWindow::close() {
  state_.reset();
  // Moving window_ out leaves it empty, so a second close, such as the destructor's after an
  // explicit close, does nothing.
  if (std::shared_ptr<ShellWindow> window = std::move(window_)) window->close();
}

void EditorWindow::show() {
  if (window_) window_->show();
}

void EditorWindow::hide() {
  if (window_) window_->hide();
}

NativeHandle EditorWindow::native_handle() const { return window_ ? window_->handle() : NativeHandle{}; }

void EditorWindow::set_zoom(float zoom) {
  auto cell = state_.lock();
  if (!window_ || !cell) return;
  // A frame is requested only when zoom_window answers true, which includes a refused size that
  // was rolled back.
  if (zoom_window(*window_, *cell, zoom)) window_->request_frame();
}

void EditorWindow::set_corner_label(std::string_view text) {
  auto cell = state_.lock();
  if (!cell) return;
  auto state = cell->try_borrow();
  if (!state) return;
  (*state)->view->set_corner_label(text);
  if ((*state)->view->has_damage()) (*state)->window->request_frame();
}

// The host-driven counterpart of on_timer's tick; a busy or gone state skips it.
void EditorWindow::host_tick() {
  auto cell = state_.lock();
  if (!cell) return;
  auto state = cell->try_borrow();
  if (!state) return;
  (*state)->tick();
  (*state)->request_frame_if_needed();
}

}  // namespace mosswork
