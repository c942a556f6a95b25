/*
 * Turns window inputs into events for single controls by tracking one press phase (idle, a press
 * with no left-button control, a left press on a control, or a drag), together with the hovered
 * control, the focused control and the last click. feed dispatches each input through std::visit
 * to the matching on() overload, and every handler appends its ControlEvents to the caller's
 * vector. A press moves focus, and each release returns to idle and re-hit-tests hover at the
 * release point. poll_hover must be called each tick for HoverDelayElapsed to fire. Hit-testing
 * uses the pages stored by set_pages.
 */
#include "mosswork-core/input_state.h"

#include <cmath>

#include "mosswork-core/compositor.h"

namespace mosswork {

namespace ce = control_event;

InputState::InputState(double double_click_ms, double hover_delay_ms, float drag_threshold)
    : double_click_ms_(double_click_ms), hover_delay_ms_(hover_delay_ms), drag_threshold_(drag_threshold) {}

// In the pressed phase the control can be empty, when a non-left or left press hit nothing.
std::optional<ControlId> InputState::pressed() const {
  if (phase_.kind == Phase::idle) return std::nullopt;
  return phase_.control;
}

std::optional<ControlId> InputState::hit(std::span<const Control> controls, DesignPoint p) const {
  return hit_test(controls, p.x, p.y, pages_);
}

// Moving from A to B emits HoverLeave for A, then HoverEnter for B, and restarts the hover clock.
// Clearing when nothing is hovered emits nothing but still drops the clock.
void InputState::set_hover(std::optional<ControlId> control, double time, std::vector<ControlEvent>& out) {
  if (control && control == hovered_) return;
  if (hovered_) out.push_back({*hovered_, ce::HoverLeave{}});
  if (control) {
    out.push_back({*control, ce::HoverEnter{}});
    hover_start_ = time;
  } else {
    hover_start_.reset();
  }
  hovered_ = control;
}

// Hover is not tracked while a button is held, so it is recomputed here at the release position.
void InputState::after_release(std::span<const Control> controls, DesignPoint position, double time,
                               std::vector<ControlEvent>& out) {
  phase_ = Phase{};
  set_hover(hit(controls, position), time, out);
}

void InputState::feed(std::span<const Control> controls, const InputEvent& input, double time,
                      std::vector<ControlEvent>& out) {
  const Feed f{controls, time, out};
  std::visit([&](const auto& event) { on(event, f); }, input);
}

void InputState::on(const input::Press& press, const Feed& f) {
  // A second button pressed while one is held is ignored; only the first press owns the phase.
  if (phase_.kind != Phase::idle) return;
  // Stops a pending hover delay; poll_hover also refuses to fire outside idle.
  hover_start_.reset();
  const std::optional<ControlId> c = hit(f.controls, press.position);
  // Focus follows every accepted press, and a press on empty space clears it.
  focus_ = c;
  Phase next;
  next.control = c;
  if (c) f.out.push_back({*c, ce::Press{press.modifiers, press.position, press.button}});
  // Only a left press on a control can click or drag. Other buttons, and presses on nothing, wait
  // in the pressed phase for the same button's release.
  if (c && press.button.kind == MouseButtonKind::left) {
    next.kind = Phase::left_pressed;
    next.position = press.position;
    next.press_time = f.time;
  } else {
    next.kind = Phase::pressed;
    next.button = press.button;
  }
  phase_ = next;
}

void InputState::on(const input::Release& release, const Feed& f) {
  const bool left = release.button.kind == MouseButtonKind::left;
  const ce::Release released{release.modifiers, release.position, release.button};
  switch (phase_.kind) {
    case Phase::idle:
      return;
    case Phase::pressed: {
      // Other buttons must also match by number, so a back (3) press is not ended by a forward (4)
      // release.
      const bool same = release.button.kind == phase_.button.kind &&
                        (release.button.kind != MouseButtonKind::other || release.button.number == phase_.button.number);
      if (!same) return;
      if (phase_.control) f.out.push_back({*phase_.control, released});
      break;
    }
    // Still being in this phase at release means the pointer never moved past the drag threshold.
    // The click therefore goes to the pressed control, whatever lies under the release.
    case Phase::left_pressed:
      if (!left) return;
      f.out.push_back({*phase_.control, released});
      click(*phase_.control, release, f);
      break;
    case Phase::dragging:
      if (!left) return;
      f.out.push_back({*phase_.control, released});
      // The drop target is whatever control is under the release point. It may be the dragged
      // control itself, or none.
      f.out.push_back({*phase_.control, ce::DragEnd{hit(f.controls, release.position), release.modifiers}});
      // A drag breaks any click sequence, so the next click counts from 1.
      last_click_.reset();
      break;
  }
  after_release(f.controls, release.position, f.time, f.out);
}

void InputState::click(ControlId control, const input::Release& release, const Feed& f) {
  std::uint8_t count = 1;
  // Compares this press's time with the previous click's release time. Example: a click released
  // at 1000 ms, then a press at 1300 ms on the same control, with a 400 ms window: 400 >= 300, so
  // the count becomes 2. The count stops at 255.
  if (last_click_ && last_click_->control == control && double_click_ms_ >= phase_.press_time - last_click_->time)
    count = last_click_->count == 255 ? 255 : static_cast<std::uint8_t>(last_click_->count + 1);
  last_click_ = LastClick{f.time, control, count};
  f.out.push_back({control, ce::Click{release.modifiers, count}});
}

void InputState::on(const input::PointerMove& move, const Feed& f) {
  switch (phase_.kind) {
    case Phase::idle:
      // Every idle move restarts the hover clock, so the delay is measured from the last move, not
      // from entering.
      set_hover(hit(f.controls, move.position), f.time, f.out);
      if (hovered_) {
        f.out.push_back({*hovered_, ce::PointerMove{move.position}});
        hover_start_ = f.time;
      }
      return;
    // Moves during a non-left press are dropped.
    case Phase::pressed:
      return;
    case Phase::left_pressed:
      return start_drag_past_threshold(move, f);
    case Phase::dragging: {
      // Deltas are from the previous move, not from the press: going from (10,10) to (12,15) gives
      // dx 2 and dy 5.
      const float dx = move.position.x - phase_.position.x;
      const float dy = move.position.y - phase_.position.y;
      f.out.push_back({*phase_.control, ce::Drag{move.modifiers, dx, dy, move.position}});
      phase_.position = move.position;
      return;
    }
  }
}

void InputState::start_drag_past_threshold(const input::PointerMove& move, const Feed& f) {
  const float dx = move.position.x - phase_.position.x;
  const float dy = move.position.y - phase_.position.y;
  // Written negated so that a NaN distance never starts a drag. With the threshold of 3, a move of
  // (2,2) has distance 2.83 and stays pressed; a move of (3,1) has distance 3.16 and starts the
  // drag.
  if (!(std::sqrt(dx * dx + dy * dy) > drag_threshold_)) return;
  const ControlId c = *phase_.control;
  f.out.push_back({c, ce::DragStart{move.modifiers, phase_.position}});
  // This first Drag carries the full offset from the press, so the deltas of a drag add up to its
  // total travel.
  f.out.push_back({c, ce::Drag{move.modifiers, dx, dy, move.position}});
  phase_.kind = Phase::dragging;
  phase_.position = move.position;
}

void InputState::on(const input::PointerLeft&, const Feed& f) {
  // Ignored during a press, so a drag carries on after the pointer leaves the window.
  if (phase_.kind != Phase::idle || !hovered_) return;
  f.out.push_back({*hovered_, ce::HoverLeave{}});
  hovered_.reset();
  hover_start_.reset();
}

void InputState::on(const input::Wheel& wheel, const Feed& f) {
  // Wheel input, like dropped files and characters, goes to the control under the position,
  // whatever the phase or focus.
  if (const auto c = hit(f.controls, wheel.position)) f.out.push_back({*c, ce::Wheel{wheel.modifiers, wheel.dx, wheel.dy}});
}

void InputState::on(const input::Key& key, const Feed& f) {
  // With nothing focused, keys are dropped.
  if (focus_) f.out.push_back({*focus_, ce::Key{key.code, key.modifiers, key.pressed}});
}

void InputState::on(const input::FocusLost&, const Feed& f) {
  focus_.reset();
  cancel(f.out);
}

void InputState::on(const input::FilesDropped& files, const Feed& f) {
  if (const auto c = hit(f.controls, files.position)) f.out.push_back({*c, ce::FilesDropped{files.paths}});
}

void InputState::on(const input::Characters& chars, const Feed& f) {
  if (const auto c = hit(f.controls, chars.position)) f.out.push_back({*c, ce::Characters{chars.text}});
}

// Fires at most once per rest, because the clock is cleared here and only a move or a new hover
// restarts it.
void InputState::poll_hover(double now_ms, std::vector<ControlEvent>& out) {
  if (hover_start_ && hovered_ && phase_.kind == Phase::idle && now_ms - *hover_start_ >= hover_delay_ms_) {
    out.push_back({*hovered_, ce::HoverDelayElapsed{}});
    hover_start_.reset();
  }
}

void InputState::cancel(std::vector<ControlEvent>& out) {
  // A plain press ends without a Release event; only a drag is announced, with no target and no
  // modifiers.
  if (phase_.kind == Phase::dragging) out.push_back({*phase_.control, ce::DragEnd{std::nullopt, Modifiers{}}});
  phase_ = Phase{};
}

void InputState::set_pages(std::span<const std::uint16_t> pages, std::span<const Control> controls) {
  pages_.assign(pages.begin(), pages.end());
  const auto hidden = [&](std::optional<ControlId> id) {
    // Ids past the end of controls count as still shown. The press phase is left untouched.
    return id && *id < controls.size() && !placement_shown(controls[*id].placement, pages_);
  };
  if (hidden(hovered_)) {
    hovered_.reset();
    hover_start_.reset();
  }
  if (hidden(focus_)) focus_.reset();
}

}  // namespace mosswork
