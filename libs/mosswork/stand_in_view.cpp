#include "mosswork/stand_in_view.h"

#include <algorithm>
#include <variant>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input_state.h"
#include "mosswork-core/widget.h"

namespace mosswork {
namespace {

Faceplate stand_in_faceplate(float width, float height) {
  Faceplate f;
  f.design_width = width;
  f.design_height = height;
  f.backdrop.width = width;  // no image: the plain backdrop colour
  f.backdrop.height = height;
  for (const StandInSlider& s : stand_in_sliders) {
    Control c;
    c.rect = s.rect;
    // The identifier carries the parameter number, so slider 0 becomes "param_4".
    c.identifier = "param_" + std::to_string(s.param);
    c.kind.code = ControlKindCode::fader;
    // A control's id is its index, which refresh_values and handle use to index stand_in_sliders
    // and states_.
    c.id = static_cast<ControlId>(f.controls.size());
    f.controls.push_back(std::move(c));
  }
  return f;
}

std::vector<std::unique_ptr<Widget>> default_widgets(const Faceplate& faceplate, SkinRasterRegistry& registry) {
  std::vector<std::unique_ptr<Widget>> widgets;
  for (const Control& c : faceplate.controls) widgets.push_back(default_widget(c, registry));
  return widgets;
}

class StandInView final : public HostedView {
 public:
  // Member order matters. faceplate_ is declared before compositor_ and states_, which read it,
  // and registry_ is declared before compositor_, so it exists when default_widgets uses it.
  StandInView(SharedCell<EditorState> editor, float width, float height)
      : editor_(std::move(editor)),
        faceplate_(stand_in_faceplate(width, height)),
        compositor_(faceplate_, default_widgets(faceplate_, registry_)),
        backdrop_(faceplate_.backdrop),
        states_(faceplate_.controls.size()) {
    refresh_values();
  }

  void set_scale(float scale) override { compositor_.set_scale(scale); }
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override { return compositor_.frame_size(); }
  bool has_damage() const override { return compositor_.has_damage(); }
  std::vector<PixelRect> paint(raster::PixmapMut frame) override {
    // Paints nothing and reports no damage while the editor state is borrowed elsewhere.
    if (editor_->is_borrowed()) return {};
    return compositor_.render(frame, backdrop_, states_);
  }
  void tick(double now) override {
    std::vector<ControlEvent> events;
    // The events from polling are not handled here; only model values are refreshed.
    input_.poll_hover(now, events);
    refresh_values();
  }
  void on_input(const InputEvent& input, double time) override {
    std::vector<ControlEvent> events;
    input_.feed(faceplate_.controls, input, time, events);
    handle(events);
    show_pointer_state();
  }
  CursorKind cursor_at() const override {
    return input_.hovered() || input_.dragging() ? CursorKind::resize_vertical : CursorKind::arrow;
  }
  bool overlay_accepts_key() const override { return false; }
  void cancel_pointer() override {
    std::vector<ControlEvent> events;
    // Events produced by cancelling go through handle like any input, so a drag end among them
    // closes the gesture on the model.
    input_.cancel(events);
    handle(events);
  }
  void set_corner_label(std::string_view text) override { compositor_.set_corner_label(std::string(text)); }

 private:
  // Shows values that changed in the model (the host's or this view's edits).
  void refresh_values() {
    auto editor = editor_->try_borrow();
    if (!editor) return;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      const float t = (*editor)->model().normalized_value(stand_in_sliders[i].param);
      // The comparison is exact, so any change in the model redraws just that one control.
      if (t != states_[i].value) {
        states_[i].value = t;
        compositor_.invalidate_control(static_cast<ControlId>(i));
      }
    }
  }
  void show_pointer_state() {
    for (std::size_t i = 0; i < states_.size(); ++i) {
      const auto id = static_cast<ControlId>(i);
      // hovered and pressed hold 1 when this control's id matches, else 0, matching the display
      // state's fields.
      const std::uint8_t hovered = input_.hovered() == id, pressed = input_.pressed() == id;
      if (hovered != states_[i].hovered || pressed != states_[i].pressed) {
        states_[i].hovered = hovered;
        states_[i].pressed = pressed;
        compositor_.invalidate_control(id);
      }
    }
  }

  // A drag moves the fader by its travel; one gesture from drag start to drag end.
  void handle(const std::vector<ControlEvent>& events) {
    if (events.empty()) return;
    {
      auto editor = editor_->try_borrow();
      if (!editor) return;
      ModelHandle gui = (*editor)->model().handle(Origin::gui);
      for (const ControlEvent& e : events) {
        const std::uint32_t param = stand_in_sliders[e.control].param;
        if (std::holds_alternative<control_event::DragStart>(e.kind)) {
          gui.begin_gesture(param);
          // A drag starts from the model's current normalized value, not from the widget's
          // displayed one.
          drag_start_ = (*editor)->model().normalized_value(param);
          drag_travel_ = 0.0f;
        } else if (const auto* drag = std::get_if<control_event::Drag>(&e.kind)) {
          // dy is subtracted, so a negative dy (moving up) adds to the travel and raises the
          // value.
          drag_travel_ -= drag->dy;
          const float height = faceplate_.controls[e.control].rect.height;
          // Travel is divided by the control's height. With height 300, a travel of 150 starting
          // from 0.2 gives 0.7; the result is clamped to [0, 1].
          gui.set_normalized(param, std::clamp(drag_start_ + drag_travel_ / height, 0.0f, 1.0f));
        } else if (std::holds_alternative<control_event::DragEnd>(e.kind)) {
          gui.end_gesture(param);
        }
      }
      (*editor)->flush();
    }
    // The inner block releases its borrow before this call, because refresh_values takes its own
    // borrow to show the values just set.
    refresh_values();
  }

  SharedCell<EditorState> editor_;
  Faceplate faceplate_;
  SkinRasterRegistry registry_;
  Compositor compositor_;
  ImageBackdrop backdrop_;
  std::vector<DisplayState> states_;
  InputState input_;
  float drag_start_ = 0.0f;
  float drag_travel_ = 0.0f;
};

}  // namespace

std::expected<std::unique_ptr<HostedView>, std::string> make_stand_in_view(SharedCell<EditorState> editor,
                                                                           const ViewContext&) {
  // Borrows only to read the design size and releases the borrow before the view takes the cell; a
  // busy state makes the call fail rather than wait.
  auto state = editor->try_borrow();
  if (!state) return std::unexpected(std::string("editor state is busy"));
  const float w = (*state)->design_width(), h = (*state)->design_height();
  state.reset();
  return std::make_unique<StandInView>(std::move(editor), w, h);
}

}  // namespace mosswork
