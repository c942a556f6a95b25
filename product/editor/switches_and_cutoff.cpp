/*
 * Three faceplate bindings turn pointer events into parameter edits: a two-position rocker, a
 * cutoff fader that can snap to notes, and a layer on/off switch. Each handle_input reads the
 * current value, works out the next one and writes it inside a gesture, while display reports what
 * the control draws. The cutoff fader wraps fader_: while its second param is below 0.5, events
 * and display go to fader_. Otherwise positions 0..1 map onto notes 12..60 (C0 to C4), using
 * geometry that bind must store first.
 */
#include <algorithm>
#include <cmath>
#include <variant>

#include "mosswork/bindings/control_names.h"
#include "product/editor/binding_types.h"
#include "product/editor/layer_actions.h"
#include "tarvik-dsp/portable_math.h"

namespace korvo {
namespace {

namespace ev = mosswork::control_event;

bool ctrl_held(const mosswork::Modifiers& m) { return m.control || m.command; }

// NaN-safe clamp to 0..1 (NaN gives 0).
float unit(float x) { return x >= 0.0f ? std::min(x, 1.0f) : 0.0f; }

}  // namespace

// --- Rocker ---

std::optional<std::string> Rocker::bind(const mosswork::Control& control, std::span<const mosswork::ParamSpec> table,
                                        const mosswork::Faceplate&) {
  auto row = mosswork::bound_param(table, param_[0]);
  if (!row) return row.error();
  if (control.kind.code != mosswork::ControlKindCode::toggle)
    return "is a " + std::string(mosswork::kind_name(control.kind.code)) +
           " but is bound with Rocker, which drives toggles";
  const mosswork::ParamSpec& spec = **row;
  // Only a toggle, or a stepped param with exactly two labels, has the two positions a rocker
  // flips between.
  const bool two = spec.kind == mosswork::ParamKind::toggle ||
                   (spec.kind == mosswork::ParamKind::stepped && spec.labels.size() == 2);
  if (!two) return "uses Rocker on param \"" + spec.name + "\", which hasn't two positions. Use a radio group";
  return std::nullopt;
}

void Rocker::handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) {
  const std::uint32_t p = param_[0];
  const float v = model.model().value(p);
  float next = v;
  if (const auto* click = std::get_if<ev::Click>(&event)) {
    if (ctrl_held(click->modifiers)) {
      model.reset_to_default(p);
      return;
    }
    next = unit(1.0f - v);
  } else if (const auto* wheel = std::get_if<ev::Wheel>(&event)) {
    // NaN != 0 is true, so it is the isnan check that drops a NaN notch.
    if (!(wheel->dy != 0.0f) || std::isnan(wheel->dy)) return;
    // Up (dy > 0) heads for 0 and down for 1; a second notch the same way clamps to the same
    // value, e.g. 0 - 1 gives 0.
    next = unit(wheel->dy > 0.0f ? v - 1.0f : v + 1.0f);
  } else {
    return;
  }
  // An unchanged value writes nothing, so notches at an end leave no gesture behind.
  if (next == v) return;
  one_gesture(model, p, next);
}

mosswork::DisplayState Rocker::display(const mosswork::Model& model) const {
  mosswork::DisplayState d;
  d.value = model.normalized_value(param_[0]);
  d.steps = 2;
  return d;
}

// --- TunedCutoffFader ---

float TunedCutoffFader::position_of(float hz) {
  // The floor keeps log2 finite for zero or negative Hz; a NaN passes std::max and ends as 0 in
  // unit.
  const double f = std::max(static_cast<double>(hz), 0.000001);
  const double note = 12.0 * tarvik::dsp::portable::log2(f / 440.0) + 69.0;
  // Note 12 maps to 0 and note 60 to 1; e.g. 200 Hz is note 55.35, so (55.35 - 12) / 48 = 0.9031,
  // and anything above C4 shows as 1.
  const float p = static_cast<float>((note - 12.0) / 48.0);
  return unit(p);
}

float TunedCutoffFader::note_frequency(float position) {
  // Rounding yields a whole note in 12..60; e.g. 0.9240 gives 56.35, so note 56, 440 * 2^(-13/12)
  // = 207.65 Hz.
  const double m = std::round(static_cast<double>(unit(position)) * 48.0 + 12.0);
  return static_cast<float>(440.0 * tarvik::dsp::portable::exp2((m - 69.0) / 12.0));
}

std::optional<std::string> TunedCutoffFader::bind(const mosswork::Control& control,
                                                  std::span<const mosswork::ParamSpec> table,
                                                  const mosswork::Faceplate& faceplate) {
  if (auto refused = fader_.bind(control, table, faceplate)) return refused;
  geometry_ = mosswork::SliderGeometry::of(control.rect);
  return std::nullopt;
}

void TunedCutoffFader::set_note(mosswork::ModelHandle model, float position) const {
  model.set_value(params_[0], note_frequency(position));
}

void TunedCutoffFader::handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) {
  const std::uint32_t cutoff = params_[0];
  const mosswork::Model& m = model.model();
  // A drag begun tuned stays here if tuning goes off mid-drag, so its DragEnd still closes the
  // gesture opened at DragStart; a NaN tuning value counts as off.
  if (!dragging_ && !(m.value(params_[1]) >= 0.5f)) {
    jump_.reset();
    fader_.handle_input(event, model);
    return;
  }
  const float now = position_of(m.value(cutoff));
  if (const auto* press = std::get_if<ev::Press>(&event)) {
    if (press->button.kind != mosswork::MouseButtonKind::left) return;
    jump_.reset();
    if (!geometry_) return;
    const mosswork::DesignRect cap = mosswork::slider_position(*geometry_, now);
    const mosswork::DesignPoint at = press->position;
    const bool on_cap = at.x >= cap.x && at.x < cap.x + cap.width && at.y >= cap.y && at.y < cap.y + cap.height;
    // Only a press off the cap arms a jump, to the value under the pointer; a press on the cap is
    // left for dragging.
    if (!on_cap) jump_ = mosswork::slider_value(*geometry_, at.y);
  } else if (const auto* click = std::get_if<ev::Click>(&event)) {
    // The click consumes the jump whatever happens, and a reset takes precedence over it.
    const std::optional<float> jump = std::exchange(jump_, std::nullopt);
    if (click->count >= 2 || ctrl_held(click->modifiers)) {
      model.reset_to_default(cutoff);
    } else if (jump) {
      model.begin_gesture(cutoff);
      set_note(model, unit(*jump));
      model.end_gesture(cutoff);
    }
  } else if (std::holds_alternative<ev::DragStart>(event)) {
    jump_.reset();
    model.begin_gesture(cutoff);
    dragging_ = true;
    drag_position_ = now;
  } else if (const auto* drag = std::get_if<ev::Drag>(&event)) {
    if (!dragging_ || !geometry_) {
      fader_.handle_input(event, model);
      return;
    }
    const float k = drag->modifiers.shift ? fader_.fine : 1.0f;
    // Accumulating unsnapped lets small moves add up until they cross a note; travel is height
    // minus cap, at least 1, Shift scales by fader_.fine, and upward motion raises the note.
    drag_position_ = unit(drag_position_ - drag->dy / std::max(geometry_->height - geometry_->cap, 1.0f) * k);
    set_note(model, drag_position_);
  } else if (std::holds_alternative<ev::DragEnd>(event)) {
    if (std::exchange(dragging_, false)) {
      model.end_gesture(cutoff);
    } else {
      fader_.handle_input(event, model);
    }
  } else if (const auto* wheel = std::get_if<ev::Wheel>(&event)) {
    if (!(wheel->dy != 0.0f)) return;
    model.begin_gesture(cutoff);
    // One notch is one semitone, 1/48 of travel; from 1000 Hz the position is already 1, so up
    // lands on C4.
    set_note(model, unit(now + (wheel->dy > 0.0f ? 1.0f : -1.0f) / 48.0f));
    model.end_gesture(cutoff);
  }
}

mosswork::DisplayState TunedCutoffFader::display(const mosswork::Model& model) const {
  if (!(model.value(params_[1]) >= 0.5f)) return fader_.display(model);
  mosswork::DisplayState d;
  d.value = position_of(model.value(params_[0]));
  return d;
}

// --- LayerSwitch ---

void LayerSwitch::handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) {
  if (!std::holds_alternative<ev::Click>(event)) return;
  // Flips between 0 and 1 at 0.5; a NaN value counts as off and becomes 1.
  one_gesture(model, param_[0], model.model().value(param_[0]) >= 0.5f ? 0.0f : 1.0f);
}

mosswork::DisplayState LayerSwitch::display(const mosswork::Model& model) const {
  mosswork::DisplayState d;
  d.value = model.value(param_[0]);
  return d;
}

}  // namespace korvo
