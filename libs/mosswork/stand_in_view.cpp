#include "mosswork/stand_in_view.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "mosswork-core/input_state.h"
#include "support/convert.h"

namespace mosswork {
namespace {

class StandInView final : public HostedView {
 public:
  StandInView(SharedCell<EditorState> editor, float width, float height)
      : editor_(std::move(editor)), design_w_(width), design_h_(height) {
    for (const StandInSlider& s : stand_in_sliders) {
      Control c;
      c.rect = s.rect;
      c.kind.code = ControlKindCode::fader;
      c.id = static_cast<ControlId>(controls_.size());
      controls_.push_back(c);
    }
    shown_.assign(controls_.size(), -1.0f);
  }

  void set_scale(float scale) override {
    scale_ = scale;
    damage_all();
  }
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override {
    return {std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(design_w_ * scale_)),
            std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(design_h_ * scale_))};
  }
  bool has_damage() const override { return !damage_.empty(); }

  std::vector<PixelRect> paint(raster::PixmapMut frame) override {
    auto editor = editor_->try_borrow();
    if (!editor) return {};
    const auto [w, h] = frame_size();
    for (const PixelRect& r : damage_) {
      if (std::uint32_t(r.width) == w && std::uint32_t(r.height) == h) fill(frame, r, stand_in_backdrop);
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      const float t = (*editor)->model().normalized_value(stand_in_sliders[i].param);
      const PixelRect track = to_pixel_rect(controls_[i].rect, scale_);
      if (!touched(track)) continue;
      fill(frame, track, stand_in_track);
      const auto lit = static_cast<std::int32_t>(std::lround(static_cast<float>(track.height) * t));
      fill(frame, {track.x, track.y + track.height - lit, track.width, lit}, stand_in_fill);
      shown_[i] = t;
    }
    return std::exchange(damage_, {});
  }

  void tick(double now) override {
    std::vector<ControlEvent> events;
    input_.poll_hover(now, events);
    auto editor = editor_->try_borrow();
    if (!editor) return;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      if ((*editor)->model().normalized_value(stand_in_sliders[i].param) != shown_[i]) damage_control(i);
    }
  }

  void on_input(const InputEvent& input, double time) override {
    std::vector<ControlEvent> events;
    input_.feed(controls_, input, time, events);
    handle(events);
  }
  CursorKind cursor_at() const override {
    return input_.hovered() || input_.dragging() ? CursorKind::resize_vertical : CursorKind::arrow;
  }
  bool overlay_accepts_key() const override { return false; }
  void cancel_pointer() override {
    std::vector<ControlEvent> events;
    input_.cancel(events);
    handle(events);
  }
  void set_corner_label(std::string_view text) override { label_ = text; }

 private:
  void damage_all() {
    const auto [w, h] = frame_size();
    damage_.assign(1, PixelRect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
  }
  void damage_control(std::size_t i) {
    const PixelRect r = to_pixel_rect(controls_[i].rect, scale_);
    if (std::find(damage_.begin(), damage_.end(), r) == damage_.end() && !touched(r)) damage_.push_back(r);
  }
  bool touched(const PixelRect& r) const {
    return std::any_of(damage_.begin(), damage_.end(), [&](const PixelRect& d) { return rect_contains(d, r); });
  }
  static void fill(raster::PixmapMut frame, const PixelRect& area, const std::uint8_t (&rgb)[3]) {
    const auto inside = clip_to_frame(area, frame.width(), frame.height());
    if (!inside) return;
    for (std::int32_t y = inside->y; y < inside->y + inside->height; ++y) {
      std::uint8_t* p = frame.row(static_cast<std::uint32_t>(y)) + std::size_t(inside->x) * 4;
      for (std::int32_t x = 0; x < inside->width; ++x, p += 4) {
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 255;
      }
    }
  }

  // A drag moves the slider by its travel; one gesture from drag start to drag end.
  void handle(const std::vector<ControlEvent>& events) {
    if (events.empty()) return;
    auto editor = editor_->try_borrow();
    if (!editor) return;
    ModelHandle gui = (*editor)->model().handle(Origin::gui);
    for (const ControlEvent& e : events) {
      const std::uint32_t param = stand_in_sliders[e.control].param;
      if (std::holds_alternative<control_event::DragStart>(e.kind)) {
        gui.begin_gesture(param);
        drag_start_ = (*editor)->model().normalized_value(param);
        drag_travel_ = 0.0f;
      } else if (const auto* drag = std::get_if<control_event::Drag>(&e.kind)) {
        drag_travel_ -= drag->dy;
        gui.set_normalized(param, std::clamp(drag_start_ + drag_travel_ / controls_[e.control].rect.height, 0.0f, 1.0f));
        damage_control(e.control);
      } else if (std::holds_alternative<control_event::DragEnd>(e.kind)) {
        gui.end_gesture(param);
      }
    }
    (*editor)->flush();
  }

  SharedCell<EditorState> editor_;
  float design_w_;
  float design_h_;
  float scale_ = 1.0f;
  std::vector<Control> controls_;
  std::vector<float> shown_;
  std::vector<PixelRect> damage_;
  InputState input_;
  float drag_start_ = 0.0f;
  float drag_travel_ = 0.0f;
  std::string label_;
};

}  // namespace

std::expected<std::unique_ptr<HostedView>, std::string> make_stand_in_view(SharedCell<EditorState> editor,
                                                                           const ViewContext&) {
  auto state = editor->try_borrow();
  if (!state) return std::unexpected(std::string("editor state is busy"));
  const float w = (*state)->design_width(), h = (*state)->design_height();
  state.reset();
  return std::make_unique<StandInView>(std::move(editor), w, h);
}

}  // namespace mosswork
