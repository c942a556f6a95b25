/*
 * Implements bindings that turn input on tabs, panel buttons, the preset control and preset action
 * controls into EditorEvent commands queued on the model, plus Unbound for display controls. Each
 * bind checks the control's kind and, on success, records the control id. handle_input does
 * nothing until that id is set, so a binding whose bind refused queues nothing. Commands carry the
 * asking control's id in arg where the editor needs to know which tab, panel or preset control
 * sent them, and the step direction travels in flag.
 */
#include "mosswork/bindings/command_bindings.h"

#include <algorithm>
#include <variant>

#include "mosswork/bindings/control_names.h"

namespace mosswork {
namespace {

// Packs a command into an EditorEvent: the command enum narrowed to its code byte, arg usually the
// sending control's id, and flag 0 or 1 for the direction of step_preset.
EditorEvent command(EditorCommand code, std::uint16_t arg = 0, std::uint8_t flag = 0) {
  EditorEvent e;
  e.code = static_cast<std::uint8_t>(code);
  e.flag = flag;
  e.arg = arg;
  return e;
}

}  // namespace

// --- TabButton ---

TabButton::TabButton(std::optional<std::uint32_t> param) {
  // Without a param, params_ stays empty, so display never reads a value and the tab is never lit.
  if (param) params_.push_back(*param);
}

std::optional<std::string> TabButton::bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) {
  if (control.kind.code != ControlKindCode::tab) {
    const std::string name(kind_name(control.kind.code));
    return "is a " + name + " but is bound with TabButton, which drives tabs. Use the " + name + "'s own binding";
  }
  control_ = control.id;
  return std::nullopt;
}

void TabButton::handle_input(const ControlEventKind& event, ModelHandle model) {
  // Tabs act on Press, not Click, so the page switches at button down.
  if (control_ && std::holds_alternative<control_event::Press>(event))
    model.queue_command(command(EditorCommand::tab, *control_));
}

DisplayState TabButton::display(const Model& model) const {
  DisplayState d;
  // The threshold is inclusive: 0.49 leaves the tab dark, 0.5 lights it.
  if (!params_.empty() && model.value(params_[0]) >= 0.5f) d.value = 1.0f;
  return d;
}

// --- PanelButton ---

PanelButton::PanelButton(std::vector<std::uint32_t> params, LampTest lamp)
    : params_(std::move(params)), lamp_(std::move(lamp)) {}

std::optional<std::string> PanelButton::bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) {
  const ControlKindCode kind = control.kind.code;
  // Two kinds are accepted here, so the single-kind check_control_kind cannot be used.
  if (kind != ControlKindCode::button && kind != ControlKindCode::action)
    return "is a " + std::string(kind_name(kind)) +
           " but is bound with PanelButton, which opens a panel from a button or action. Make it button.<name> or "
           "action.<name>";
  control_ = control.id;
  return std::nullopt;
}

void PanelButton::handle_input(const ControlEventKind& event, ModelHandle model) {
  if (control_ && std::holds_alternative<control_event::Click>(event))
    model.queue_command(command(EditorCommand::panel, *control_));
}

DisplayState PanelButton::display(const Model& model) const {
  DisplayState d;
  // An empty LampTest never lights the button; a set one sees all of the model's values, not just
  // params_.
  if (lamp_ && lamp_(model.values())) d.value = 1.0f;
  return d;
}

// --- PresetButton ---

std::optional<std::string> PresetButton::bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) {
  if (auto wrong = check_control_kind("PresetButton", control, ControlKindCode::preset)) return wrong;
  control_ = control.id;
  // The rect is kept so later presses can be split into zones by their x.
  rect_ = control.rect;
  return std::nullopt;
}

// Example: a control at x 100, 40 wide, gets edge = min(10, 16) = 10, so x below 110 is previous,
// x at or past 130 is next, and the rest browses; at 200 wide the edge caps at 16.
PresetButton::Zone PresetButton::zone_at(const DesignRect& rect, float x) {
  const float edge = arrow_zone(rect.width);
  if (x < rect.x + edge) return Zone::previous;
  if (x >= rect.x + rect.width - edge) return Zone::next;
  return Zone::browse;
}

void PresetButton::handle_input(const ControlEventKind& event, ModelHandle model) {
  if (!control_) return;
  if (const auto* press = std::get_if<control_event::Press>(&event)) {
    // The zone is fixed at press and kept, so the following click acts on where the press landed
    // even if the pointer moved.
    zone_ = zone_at(rect_, press->position.x);
  } else if (std::holds_alternative<control_event::Click>(event)) {
    switch (zone_) {
      case Zone::previous:
        // Flag 0 steps to the previous preset, 1 to the next.
        model.queue_command(command(EditorCommand::step_preset, *control_, 0));
        break;
      case Zone::next:
        model.queue_command(command(EditorCommand::step_preset, *control_, 1));
        break;
      case Zone::browse:
        model.queue_command(command(EditorCommand::browse, *control_));
        break;
    }
  }
}

// --- PresetCommand ---

std::optional<std::string> PresetCommand::bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) {
  if (auto wrong = check_control_kind("PresetCommand", control, ControlKindCode::action)) return wrong;
  control_ = control.id;
  return std::nullopt;
}

void PresetCommand::handle_input(const ControlEventKind& event, ModelHandle model) {
  if (!control_ || !std::holds_alternative<control_event::Click>(event)) return;
  // Unlike the preset control, previous and next here pass arg 0, while browse still passes this
  // control's id.
  switch (action_) {
    case PresetAction::save:
      return model.queue_command(command(EditorCommand::save));
    case PresetAction::save_as:
      return model.queue_command(command(EditorCommand::save_as));
    case PresetAction::init:
      return model.queue_command(command(EditorCommand::init));
    case PresetAction::random:
      return model.queue_command(command(EditorCommand::random));
    case PresetAction::previous:
      return model.queue_command(command(EditorCommand::step_preset, 0, 0));
    case PresetAction::next:
      return model.queue_command(command(EditorCommand::step_preset, 0, 1));
    case PresetAction::browse:
      return model.queue_command(command(EditorCommand::browse, *control_));
  }
}

std::optional<std::string> PresetCommand::tooltip(const Model&) const {
  switch (action_) {
    case PresetAction::save: return "Save preset";
    case PresetAction::save_as: return "Save preset as\u2026";
    case PresetAction::init: return "Init: every control to its default";
    case PresetAction::random: return "Random: a new sound from scratch";
    case PresetAction::previous: return "Previous preset";
    case PresetAction::next: return "Next preset";
    case PresetAction::browse: return "Browse presets";
  }
  // Reached only if action_ holds a value outside the enum's seven members.
  return std::nullopt;
}

// --- Unbound ---

std::optional<std::string> Unbound::bind(const Control& control, std::span<const ParamSpec>, const Faceplate&) {
  const ControlKindCode kind = control.kind.code;
  // Display kinds are accepted without recording anything, since Unbound routes no input.
  if (kind == ControlKindCode::scope || kind == ControlKindCode::meter || kind == ControlKindCode::canvas)
    return std::nullopt;
  const std::string name(kind_name(kind));
  return "is a " + name + " but is bound with Unbound, which binds only display controls (scope, meter, canvas). "
         "Use the " + name + "'s own binding";
}

}  // namespace mosswork
