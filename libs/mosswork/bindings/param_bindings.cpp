/*
 * Implements bindings that edit one host parameter each: knobs and faders by drag, wheel and reset
 * click, toggles by flipping, and radio buttons by setting their position. Each keeps its
 * parameter index in param_[0], and bind checks that index and the control and records what input
 * handling needs: the step count, the fader geometry or the radio position. Every edit sits inside
 * begin_gesture and end_gesture on the ModelHandle; a drag opens its gesture at DragStart and
 * closes it at DragEnd, while clicks and wheel events wrap a single set.
 */
#include "mosswork/bindings/param_bindings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "mosswork-core/compositor.h"
#include "mosswork/bindings/control_names.h"

namespace mosswork {
namespace {

// Either Control or Command counts, so the reset shortcut works with both.
bool ctrl_held(const Modifiers& m) { return m.control || m.command; }

// Knobs and faders: a continuous or stepped parameter; answers the step count.
std::expected<std::uint16_t, std::string> continuous_or_stepped(std::string_view binding, const ParamSpec& row) {
  // 0 means continuous; a stepped param answers its label count, capped at 0xFFFF to fit the
  // 16-bit step field; a toggle falls through to the refusal.
  switch (row.kind) {
    case ParamKind::continuous:
      return std::uint16_t{0};
    case ParamKind::stepped:
      return static_cast<std::uint16_t>(std::min<std::size_t>(row.labels.size(), 0xFFFF));
    case ParamKind::toggle:
      break;
  }
  return std::unexpected("uses " + std::string(binding) + " on param \"" + row.name +
                         "\", which is discrete (a toggle). " + std::string(binding) +
                         " needs a continuous param; use a selector, toggle or radio control for discrete ones");
}

// Each wheel event is a gesture of its own: a fine step on continuous values, one
// position on stepped ones.
void wheel(ModelHandle model, std::uint32_t param, std::uint16_t steps, const control_event::Wheel& w,
           float wheel_step, float fine) {
  // A zero or NaN delta returns before begin_gesture, so no empty gesture is opened.
  if (w.dy == 0.0f || std::isnan(w.dy)) return;
  model.begin_gesture(param);
  // With two or more steps the plain value moves exactly one position per event, whatever the size
  // of dy (dy 3 still moves +1); 0 or 1 steps take the normalised path, where dy 1 with wheel_step
  // 0.05 and Shift with fine 0.1 moves 0.005.
  if (steps >= 2) {
    model.set_value(param, model.model().value(param) + (w.dy > 0.0f ? 1.0f : -1.0f));
  } else {
    const float f = w.modifiers.shift ? fine : 1.0f;
    model.set_normalized(param, model.model().normalized_value(param) + w.dy * wheel_step * f);
  }
  model.end_gesture(param);
}

// Drag start, drag, drag end and wheel, alike on knobs and faders: a drag of `extent`
// pixels covers the range (Shift: `fine` of it) from an unrounded value of its own, so
// small moves add up on stepped parameters. False for any other event.
bool drag_or_wheel(const ControlEventKind& event, ModelHandle model, std::uint32_t p, std::optional<float> extent,
                   DragValue& drag, std::uint16_t steps, float wheel_step, float fine) {
  if (std::holds_alternative<control_event::DragStart>(event)) {
    model.begin_gesture(p);
    // The drag builds on its own unrounded copy rather than rereading the model, so rounding on
    // stepped parameters cannot swallow small moves.
    drag.value = model.model().normalized_value(p);
    drag.active = true;
  } else if (const auto* move = std::get_if<control_event::Drag>(&event)) {
    // A move without a started drag, or with no extent, is taken as handled but changes nothing.
    if (!drag.active || !extent) return true;
    const float f = move->modifiers.shift ? fine : 1.0f;
    // dy is subtracted, so moving up raises the value: with extent 200, dy -50 raises it 0.25, or
    // 0.025 with Shift and fine 0.1; the result is clamped to 0..1.
    drag.value = std::clamp(drag.value - move->dy / *extent * f, 0.0f, 1.0f);
    model.set_normalized(p, drag.value);
  } else if (std::holds_alternative<control_event::DragEnd>(event)) {
    // exchange clears the flag as it reads it, so end_gesture runs once per started drag and a
    // second DragEnd does nothing.
    if (std::exchange(drag.active, false)) model.end_gesture(p);
  } else if (const auto* w = std::get_if<control_event::Wheel>(&event)) {
    wheel(model, p, steps, *w, wheel_step, fine);
  } else {
    // Callers here ignore the answer; other events just fall through unhandled.
    return false;
  }
  return true;
}

}  // namespace

// --- ParamKnob ---

std::optional<std::string> ParamKnob::bind(const Control& control, std::span<const ParamSpec> table,
                                           const Faceplate&) {
  // The index is checked first so the step lookup below reads a valid row.
  auto row = bound_param(table, param_[0]);
  if (!row) return row.error();
  if (auto wrong = check_control_kind("ParamKnob", control, ControlKindCode::knob)) return wrong;
  auto steps = continuous_or_stepped("ParamKnob", **row);
  if (!steps) return steps.error();
  steps_ = *steps;
  return std::nullopt;
}

void ParamKnob::handle_input(const ControlEventKind& event, ModelHandle model) {
  const std::uint32_t p = param_[0];
  if (const auto* click = std::get_if<control_event::Click>(&event)) {
    // A single plain click does nothing; a double click or Ctrl-click resets to the default.
    if (click->count >= 2 || ctrl_held(click->modifiers)) model.reset_to_default(p);
  } else {
    drag_or_wheel(event, model, p, drag_extent, drag_, steps_, wheel_step, fine);
  }
}

DisplayState ParamKnob::display(const Model& model) const {
  DisplayState d;
  d.value = model.normalized_value(param_[0]);
  d.steps = steps_;
  // Only continuous bipolar parameters draw from the centre; stepped ones keep DisplayState's
  // default origin.
  if (steps_ == 0 && model.table()[param_[0]].taper == Taper::bipolar_linear) d.origin = 0.5f;
  return d;
}

// --- ParamFader ---

std::optional<std::string> ParamFader::bind(const Control& control, std::span<const ParamSpec> table,
                                            const Faceplate&) {
  auto row = bound_param(table, param_[0]);
  if (!row) return row.error();
  if (auto wrong = check_control_kind("ParamFader", control, ControlKindCode::fader)) return wrong;
  auto steps = continuous_or_stepped("ParamFader", **row);
  if (!steps) return steps.error();
  steps_ = *steps;
  // When no geometry is recorded, presses never set a jump and drags have no extent, so they open
  // and close a gesture without moving the value.
  geometry_ = SliderGeometry::of(control.rect);
  return std::nullopt;
}

void ParamFader::handle_input(const ControlEventKind& event, ModelHandle model) {
  const std::uint32_t p = param_[0];
  if (const auto* press = std::get_if<control_event::Press>(&event)) {
    // A non-left press returns before the reset, leaving any pending jump as it was.
    if (press->button.kind != MouseButtonKind::left) return;
    jump_.reset();
    if (!geometry_) return;
    const DesignRect cap = slider_position(*geometry_, model.model().normalized_value(p));
    const DesignPoint at = press->position;
    // Pressing the cap itself sets no jump, so grabbing it does not move it; a press elsewhere
    // stores the value under the pointer's y for the click to apply.
    const bool on_cap = at.x >= cap.x && at.x < cap.x + cap.width && at.y >= cap.y && at.y < cap.y + cap.height;
    if (!on_cap) jump_ = slider_value(*geometry_, at.y);
  } else if (const auto* click = std::get_if<control_event::Click>(&event)) {
    // The jump is taken out whatever happens next, so it applies at most once.
    const std::optional<float> jump = std::exchange(jump_, std::nullopt);
    // A reset wins over a pending jump.
    if (click->count >= 2 || ctrl_held(click->modifiers)) {
      model.reset_to_default(p);
    } else if (jump) {
      model.begin_gesture(p);
      model.set_normalized(p, *jump);
      model.end_gesture(p);
    }
  } else {
    // One pixel of drag is one pixel of cap movement; a drag drops a pending jump.
    if (std::holds_alternative<control_event::DragStart>(event)) jump_.reset();
    std::optional<float> travel;
    if (geometry_) travel = geometry_->travel();
    drag_or_wheel(event, model, p, travel, drag_, steps_, wheel_step, fine);
  }
}

DisplayState ParamFader::display(const Model& model) const {
  DisplayState d;
  // Faders report only the value, with no steps or origin.
  d.value = model.normalized_value(param_[0]);
  return d;
}

// --- ParamToggle ---

std::optional<std::string> ParamToggle::bind(const Control& control, std::span<const ParamSpec> table,
                                             const Faceplate&) {
  auto row = bound_param(table, param_[0]);
  if (!row) return row.error();
  const ControlKindCode kind = control.kind.code;
  if (kind != ControlKindCode::toggle && kind != ControlKindCode::button) {
    const std::string name(kind_name(kind));
    return "is a " + name + " but is bound with ParamToggle, which drives toggles and buttons. Use the " + name +
           "'s own binding";
  }
  // A control without a skin, or with a two-frame skin, passes this check.
  if (control.skin != nullptr && control.skin->frames.size() != 2) {
    const std::string frames = std::to_string(control.skin->frames.size());
    return "has skin \"" + control.skin->name + "\" of " + frames + " frames, a " + frames +
           "-way switch, but is bound with ParamToggle, which flips between two. Bind it with ParamSelector to a "
           "stepped param";
  }
  if ((*row)->kind != ParamKind::toggle)
    return "uses ParamToggle on param \"" + (*row)->name + "\", which is not a toggle. Make it ParamSpec::toggle(..)";
  return std::nullopt;
}

void ParamToggle::handle_input(const ControlEventKind& event, ModelHandle model) {
  if (!std::holds_alternative<control_event::Click>(event)) return;
  const std::uint32_t p = param_[0];
  model.begin_gesture(p);
  // Rounding first snaps the value to 0 or 1 and then flips it: 0.3 becomes 1, 0.7 becomes 0.
  model.set_normalized(p, 1.0f - std::round(model.model().normalized_value(p)));
  model.end_gesture(p);
}

DisplayState ParamToggle::display(const Model& model) const {
  DisplayState d;
  d.value = model.normalized_value(param_[0]);
  d.steps = 2;
  return d;
}

// --- ParamRadio ---

std::optional<std::string> ParamRadio::bind(const Control& control, std::span<const ParamSpec> table,
                                            const Faceplate& faceplate) {
  auto row = bound_param(table, param_[0]);
  if (!row) return row.error();
  if (control.kind.code != ControlKindCode::radio) {
    const std::string name(kind_name(control.kind.code));
    return "is a " + name +
           " but is bound with ParamRadio, which drives radio buttons (radio.<group>.<position>). Use the " + name +
           "'s own binding";
  }
  const ParamSpec& spec = **row;
  const std::string& group = control.kind.group;
  if (spec.kind != ParamKind::stepped)
    return "uses ParamRadio on param \"" + spec.name + "\", which is not stepped. Make it ParamSpec::stepped(..) " +
           "with one label per button of group \"" + group + "\"";
  // The buttons sharing this group are counted, and the param needs exactly one label per button.
  const std::size_t buttons = radio_group_controls(faceplate.controls, group).size();
  if (spec.labels.size() != buttons)
    return "is in radio group \"" + group + "\", which has " + std::to_string(buttons) + " buttons, but param \"" +
           spec.name + "\" has " + std::to_string(spec.labels.size()) + " positions. Give the param one label per button";
  // The position is used as the parameter's plain value: the button at position 2 sets the value
  // 2.
  position_ = control.kind.position;
  return std::nullopt;
}

void ParamRadio::handle_input(const ControlEventKind& event, ModelHandle model) {
  if (!std::holds_alternative<control_event::Click>(event)) return;
  const std::uint32_t p = param_[0];
  const float position = static_cast<float>(position_);
  if (model.model().value(p) == position) return;  // the lit button: no gesture, no undo step
  model.begin_gesture(p);
  model.set_value(p, position);
  model.end_gesture(p);
}

DisplayState ParamRadio::display(const Model& model) const {
  DisplayState d;
  // Lit only when the value equals this button's position exactly, which draws it as a two-step
  // on/off control.
  d.value = model.value(param_[0]) == static_cast<float>(position_) ? 1.0f : 0.0f;
  d.steps = 2;
  return d;
}

}  // namespace mosswork
