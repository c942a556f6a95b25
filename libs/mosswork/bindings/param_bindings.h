#pragma once

// Framework bindings that edit one parameter each, always inside a gesture of the
// model (begin, values, end), so the host sees a gesture and undo gets one step per
// gesture. Distances are design pixels; wheel amounts are lines, positive away from
// the user.

#include <array>
#include <cstdint>

#include "mosswork-core/widget.h"
#include "mosswork/bindings/binding.h"

namespace mosswork {

// A drag in progress and its unrounded normalised value.
struct DragValue {
  bool active = false;
  float value = 0.0f;
};

// A knob: a drag of `drag_extent` pixels covers the range (Shift: `fine` of that),
// the wheel steps by `wheel_step` (stepped parameters by one position), a double
// click or Ctrl-click resets to the default.
class ParamKnob final : public Binding {
 public:
  explicit ParamKnob(std::uint32_t param) : param_{param} {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

  float drag_extent = 200.0f;
  float fine = 0.1f;
  float wheel_step = 0.01f;

 private:
  std::array<std::uint32_t, 1> param_;
  std::uint16_t steps_ = 0;
  DragValue drag_;
};

// A fader: the cap follows a drag pixel for pixel; a press off the cap jumps the
// value to the pointer when the click arrives (one gesture); wheel and reset as a knob.
class ParamFader final : public Binding {
 public:
  explicit ParamFader(std::uint32_t param) : param_{param} {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

  float fine = 0.1f;
  float wheel_step = 0.01f;

 private:
  std::array<std::uint32_t, 1> param_;
  std::uint16_t steps_ = 0;
  std::optional<SliderGeometry> geometry_;
  DragValue drag_;
  std::optional<float> jump_;  // from a press off the cap until its click
};

// A two-state switch on a toggle parameter: every click flips it.
class ParamToggle final : public Binding {
 public:
  explicit ParamToggle(std::uint32_t param) : param_{param} {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

 private:
  std::array<std::uint32_t, 1> param_;
};

// One button of a radio group on a stepped parameter with one label per button.
class ParamRadio final : public Binding {
 public:
  explicit ParamRadio(std::uint32_t param) : param_{param} {}
  void handle_input(const ControlEventKind& event, ModelHandle model) override;
  DisplayState display(const Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                  const Faceplate& faceplate) override;

 private:
  std::array<std::uint32_t, 1> param_;
  std::uint16_t position_ = 0;
};

}  // namespace mosswork
