#pragma once

// Framework bindings that ask the editor for something instead of editing a value:
// tabs switch pages, panel buttons open the panel registered for them, the preset
// control and the preset actions queue preset commands, and Unbound leaves a display
// control (scope, meter, canvas) to its widget.

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "mosswork/bindings/binding.h"

namespace mosswork {

// Shows its page on press; optionally lit by a parameter (value 0.5 or more).
class TabButton final : public Binding {
 public:
  explicit TabButton(std::optional<std::uint32_t> param = std::nullopt);
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return params_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

 private:
  std::vector<std::uint32_t> params_;  // zero or one
  std::optional<ControlId> control_;
};

// Opens the panel registered for its control on click; lit while the lamp test
// answers yes for the current values, repainted when one of `params` changes.
class PanelButton final : public Binding {
 public:
  using LampTest = std::function<bool(std::span<const float> values)>;
  PanelButton(std::vector<std::uint32_t> params = {}, LampTest lamp = {});
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return params_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

 private:
  std::vector<std::uint32_t> params_;
  LampTest lamp_;
  std::optional<ControlId> control_;
};

// The preset control: its ends step to the previous and next preset, the middle
// opens the browser. Each end zone is min(w / 4, 16) wide.
class PresetButton final : public Binding {
 public:
  enum class Zone : std::uint8_t { previous, browse, next };
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model&) const override { return {}; }
  std::span<const std::uint32_t> params() const override { return {}; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;
  // The zone of a point on a control (previous wins on a control narrower than two zones).
  static Zone zone_at(const DesignRect& rect, float x);
  // The width of each arrow zone of a control `width` design pixels wide.
  static float arrow_zone(float width) { return std::min(0.25f * width, 16.0f); }

 private:
  std::optional<ControlId> control_;
  DesignRect rect_;
  Zone zone_ = Zone::browse;
};

enum class PresetAction : std::uint8_t { save = 0, save_as = 1, init = 2, random = 3, previous = 4, next = 5, browse = 6 };

// An action control that runs one preset action on click.
class PresetCommand final : public Binding {
 public:
  explicit PresetCommand(PresetAction action) : action_(action) {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model&) const override { return {}; }
  std::span<const std::uint32_t> params() const override { return {}; }
  std::optional<std::string> tooltip(const Model&) const override;
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

 private:
  PresetAction action_;
  std::optional<ControlId> control_;
};

// A display control's binding: no input, no parameters, nothing to draw of its own.
class Unbound final : public Binding {
 public:
  void handle_input(const ControlEventKind&, ModelHandle) override {}
  DisplayState display(const Model&) const override { return {}; }
  std::span<const std::uint32_t> params() const override { return {}; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;
};

}  // namespace mosswork
