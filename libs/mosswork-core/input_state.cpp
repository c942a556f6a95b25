#include "mosswork-core/input_state.h"

#include <cmath>

#include "mosswork-core/compositor.h"

namespace mosswork {

namespace ce = control_event;

InputState::InputState(double double_click_ms, double hover_delay_ms, float drag_threshold)
    : double_click_ms_(double_click_ms), hover_delay_ms_(hover_delay_ms), drag_threshold_(drag_threshold) {}

std::optional<ControlId> InputState::pressed() const {
  if (phase_.kind == Phase::idle) return std::nullopt;
  return phase_.control;
}

std::optional<ControlId> InputState::hit(std::span<const Control> controls, DesignPoint p) const {
  return hit_test(controls, p.x, p.y, pages_);
}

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

void InputState::after_release(std::span<const Control> controls, DesignPoint position, double time,
                               std::vector<ControlEvent>& out) {
  phase_ = Phase{};
  set_hover(hit(controls, position), time, out);
}

void InputState::feed(std::span<const Control> controls, const InputEvent& input, double time,
                      std::vector<ControlEvent>& out) {
  if (const auto* press = std::get_if<input::Press>(&input)) {
    if (phase_.kind != Phase::idle) return;
    hover_start_.reset();
    const std::optional<ControlId> c = hit(controls, press->position);
    focus_ = c;
    Phase next;
    next.control = c;
    if (c) out.push_back({*c, ce::Press{press->modifiers, press->position, press->button}});
    if (c && press->button.kind == MouseButtonKind::left) {
      next.kind = Phase::left_pressed;
      next.position = press->position;
      next.press_time = time;
    } else {
      next.kind = Phase::pressed;
      next.button = press->button;
    }
    phase_ = next;
  } else if (const auto* release = std::get_if<input::Release>(&input)) {
    const bool left = release->button.kind == MouseButtonKind::left;
    switch (phase_.kind) {
      case Phase::idle:
        return;
      case Phase::pressed: {
        const bool same = release->button.kind == phase_.button.kind &&
                          (release->button.kind != MouseButtonKind::other || release->button.number == phase_.button.number);
        if (!same) return;
        if (phase_.control)
          out.push_back({*phase_.control, ce::Release{release->modifiers, release->position, release->button}});
        break;
      }
      case Phase::left_pressed: {
        if (!left) return;
        const ControlId c = *phase_.control;
        out.push_back({c, ce::Release{release->modifiers, release->position, release->button}});
        std::uint8_t count = 1;
        if (last_click_ && last_click_->control == c && double_click_ms_ >= phase_.press_time - last_click_->time)
          count = last_click_->count == 255 ? 255 : static_cast<std::uint8_t>(last_click_->count + 1);
        last_click_ = LastClick{time, c, count};
        out.push_back({c, ce::Click{release->modifiers, count}});
        break;
      }
      case Phase::dragging: {
        if (!left) return;
        const ControlId c = *phase_.control;
        out.push_back({c, ce::Release{release->modifiers, release->position, release->button}});
        out.push_back({c, ce::DragEnd{hit(controls, release->position), release->modifiers}});
        last_click_.reset();
        break;
      }
    }
    after_release(controls, release->position, time, out);
  } else if (const auto* move = std::get_if<input::PointerMove>(&input)) {
    switch (phase_.kind) {
      case Phase::idle:
        set_hover(hit(controls, move->position), time, out);
        if (hovered_) {
          out.push_back({*hovered_, ce::PointerMove{move->position}});
          hover_start_ = time;
        }
        break;
      case Phase::pressed:
        break;
      case Phase::left_pressed: {
        const float dx = move->position.x - phase_.position.x;
        const float dy = move->position.y - phase_.position.y;
        if (std::sqrt(dx * dx + dy * dy) > drag_threshold_) {
          const ControlId c = *phase_.control;
          out.push_back({c, ce::DragStart{move->modifiers, phase_.position}});
          out.push_back({c, ce::Drag{move->modifiers, dx, dy, move->position}});
          phase_.kind = Phase::dragging;
          phase_.position = move->position;
        }
        break;
      }
      case Phase::dragging: {
        const float dx = move->position.x - phase_.position.x;
        const float dy = move->position.y - phase_.position.y;
        out.push_back({*phase_.control, ce::Drag{move->modifiers, dx, dy, move->position}});
        phase_.position = move->position;
        break;
      }
    }
  } else if (std::holds_alternative<input::PointerLeft>(input)) {
    if (phase_.kind == Phase::idle && hovered_) {
      out.push_back({*hovered_, ce::HoverLeave{}});
      hovered_.reset();
      hover_start_.reset();
    }
  } else if (const auto* wheel = std::get_if<input::Wheel>(&input)) {
    if (const auto c = hit(controls, wheel->position)) out.push_back({*c, ce::Wheel{wheel->modifiers, wheel->dx, wheel->dy}});
  } else if (const auto* key = std::get_if<input::Key>(&input)) {
    if (focus_) out.push_back({*focus_, ce::Key{key->code, key->modifiers, key->pressed}});
  } else if (std::holds_alternative<input::FocusLost>(input)) {
    focus_.reset();
    if (phase_.kind == Phase::dragging) out.push_back({*phase_.control, ce::DragEnd{std::nullopt, Modifiers{}}});
    phase_ = Phase{};
  } else if (const auto* files = std::get_if<input::FilesDropped>(&input)) {
    if (const auto c = hit(controls, files->position)) out.push_back({*c, ce::FilesDropped{files->paths}});
  } else if (const auto* chars = std::get_if<input::Characters>(&input)) {
    if (const auto c = hit(controls, chars->position)) out.push_back({*c, ce::Characters{chars->text}});
  }
}

void InputState::poll_hover(double now_ms, std::vector<ControlEvent>& out) {
  if (hover_start_ && hovered_ && phase_.kind == Phase::idle && now_ms - *hover_start_ >= hover_delay_ms_) {
    out.push_back({*hovered_, ce::HoverDelayElapsed{}});
    hover_start_.reset();
  }
}

void InputState::cancel(std::vector<ControlEvent>& out) {
  if (phase_.kind == Phase::dragging) out.push_back({*phase_.control, ce::DragEnd{std::nullopt, Modifiers{}}});
  phase_ = Phase{};
}

void InputState::set_pages(std::span<const std::uint16_t> pages, std::span<const Control> controls) {
  pages_.assign(pages.begin(), pages.end());
  const auto hidden = [&](std::optional<ControlId> id) {
    return id && *id < controls.size() && !placement_shown(controls[*id].placement, pages_);
  };
  if (hidden(hovered_)) {
    hovered_.reset();
    hover_start_.reset();
  }
  if (hidden(focus_)) focus_.reset();
}

}  // namespace mosswork
