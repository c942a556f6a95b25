// The overlay stack of an editor view: only the top overlay takes input, every one is
// painted above the controls through an adapter the compositor holds.

#include <variant>

#include "mosswork/editor/editor_view.h"

namespace mosswork {
namespace {

// The compositor's view of one overlay. It reports an opaque inner rectangle only
// when the theme's panel colour was fully opaque as the overlay was pushed.
class OverlayAdapter final : public OverlayLayer {
 public:
  // The rectangle is cached up front, so rect() can still answer while the overlay is borrowed
  // elsewhere.
  OverlayAdapter(OverlayCell cell, bool opaque) : cell_(std::move(cell)), opaque_(opaque) {
    if (auto o = cell_->try_borrow()) last_rect_ = (**o)->rect();
  }
  // Refreshes the cache whenever the overlay can be borrowed. During the overlay's own call it
  // returns the last known rectangle.
  DesignRect rect() const override {
    if (auto o = cell_->try_borrow()) last_rect_ = (**o)->rect();
    return last_rect_;
  }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override {
    if (auto o = cell_->try_borrow()) (**o)->paint(target, transform);
  }
  // No inner rectangle is given either when the panel was translucent at push time or when the
  // overlay is busy.
  std::optional<DesignRect> inner_rect() const override {
    if (!opaque_) return std::nullopt;
    auto o = cell_->try_borrow();
    return o ? (**o)->inner_rect() : std::nullopt;
  }

 private:
  OverlayCell cell_;
  bool opaque_;
  mutable DesignRect last_rect_;
};

// Containment is half-open: in a rectangle at x 40 with width 60, x = 99.9 is inside and x = 100
// is not.
bool contains(const DesignRect& r, DesignPoint p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// The top byte of the packed colour is taken as its alpha.
bool panel_opaque(const Theme& theme) { return (theme.panel >> 24) == 0xff; }

}  // namespace

// Only the first overlay takes the pointer from the controls. A later one stacks on an overlay
// that already holds it.
void EditorView::show_overlay(EditorState& state, std::unique_ptr<Overlay> overlay) {
  roles_.expect_main("EditorView::show_overlay");
  if (!overlay) return;
  if (overlays_.empty()) {
    // The controls below lose the pointer: a drag ends (its gesture closes), hover ends.
    input_.cancel(queue_);
    input_.feed(state.faceplate().controls, input::PointerLeft{}, now_, queue_);
    // Applies what the cancel and the pointer-left queued, such as a closing gesture, before the
    // overlay goes up.
    dispatch(state);
    hover_request_.reset();
    drag_request_.reset();
  }
  push_overlay(std::move(overlay));
  // With an overlay now present, this drops any tooltip.
  update_tooltip(state, false);
}

void EditorView::push_overlay(std::unique_ptr<Overlay> overlay) {
  // Forces a refresh before the next paint, because the stacks changed.
  fresh_ = false;
  OverlayCell cell = make_shared_cell<std::unique_ptr<Overlay>>(std::move(overlay));
  // The cell is shared by the compositor's adapter and overlays_. The two stacks are pushed and
  // popped together, so they stay the same depth.
  compositor_.push_overlay(std::make_unique<OverlayAdapter>(cell, panel_opaque(theme_)));
  overlays_.push_back(std::move(cell));
  drop_tooltip();
}

// Does nothing on an empty stack, so a Close reaching an already-emptied view is harmless.
void EditorView::pop_overlay() {
  if (overlays_.empty()) return;
  overlays_.pop_back();
  fresh_ = false;
  compositor_.pop_overlay();
  drop_tooltip();
}

void EditorView::damage_design(const DesignRect& rect) { compositor_.damage(to_pixel_rect(rect, scale())); }

// before is the overlay's rectangle ahead of the call. Damaging it covers the area the overlay
// left even if it moved or was replaced. Ignored matches no branch and changes nothing.
void EditorView::apply_response(const DesignRect& before, Response response) {
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, response::Repaint>) {
          damage_design(before);
          if (!overlays_.empty())
            if (auto top = overlays_.back()->try_borrow()) damage_design((**top)->rect());
        } else if constexpr (std::is_same_v<R, response::Damage>) {
          for (const DesignRect& d : r.rects) damage_design(d);
        } else if constexpr (std::is_same_v<R, response::Close>) {
          pop_overlay();
        } else if constexpr (std::is_same_v<R, response::Open>) {
          // The old overlay stays beneath the new one, so its area is damaged before the push.
          damage_design(before);
          push_overlay(std::move(r.overlay));
        } else if constexpr (std::is_same_v<R, response::Replace>) {
          pop_overlay();
          push_overlay(std::move(r.overlay));
        }
      },
      response);
}

// Expects at least one overlay on the stack. The copy of the top cell keeps the overlay alive even
// when apply_response pops it.
void EditorView::route_to_overlay(EditorState& state, const InputEvent& input) {
  const OverlayCell top = overlays_.back();
  DesignRect before;
  {
    auto o = top->try_borrow();
    if (!o) return;  // the overlay is inside its own call further up the stack
    before = (**o)->rect();
  }
  const auto ask = [&]() {
    Response answer = response::Ignored{};
    if (auto o = top->try_borrow()) answer = (**o)->event(input, state);
    apply_response(before, std::move(answer));
  };
  // A press outside the top overlay closes it and is not passed on. A wheel outside it is dropped.
  // An Escape press closes it, and every other key goes to it. Event kinds not listed here reach
  // no overlay.
  if (const auto* press = std::get_if<input::Press>(&input)) {
    if (contains(before, press->position)) ask();
    else pop_overlay();
  } else if (const auto* wheel = std::get_if<input::Wheel>(&input)) {
    if (contains(before, wheel->position)) ask();
  } else if (const auto* key = std::get_if<input::Key>(&input)) {
    if (key->code == key::ESCAPE && key->pressed) pop_overlay();
    else ask();
  } else if (std::holds_alternative<input::Release>(input) || std::holds_alternative<input::PointerMove>(input) ||
             std::holds_alternative<input::Characters>(input)) {
    ask();
  }
}

}  // namespace mosswork
