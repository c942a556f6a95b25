#pragma once

// korvo-7b's own bindings beside the framework's: the product tooltip of layer and global
// parameters, controls greyed while another setting makes them moot, the two-position
// rocker, the cutoff fader that snaps to notes while the filter is tuned, the "Layer 2"
// switch, the tabs and random buttons that remember the layer last addressed, and panel
// buttons with a tooltip and lamp of their own.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/param_bindings.h"
#include "engine/params/params.h"

namespace korvo {

using mosswork::Binding;
using BindingPtr = std::unique_ptr<mosswork::Binding>;

// The layer that layer-wide actions address (0 or 1), shared by the layer tabs, the
// random buttons, the random hook and the reset dialog.
using CurrentLayer = std::shared_ptr<std::uint32_t>;

// Wraps a layer or global parameter's binding with its tooltip in the engine's words.
class LayerBinding final : public Binding {
 public:
  LayerBinding(BindingPtr inner, std::uint32_t param) : inner_(std::move(inner)), param_(param) {}
  void handle_input(const mosswork::ControlEventKind& e, mosswork::ModelHandle m) override { inner_->handle_input(e, m); }
  mosswork::DisplayState display(const mosswork::Model& m) const override { return inner_->display(m); }
  std::span<const std::uint32_t> params() const override { return inner_->params(); }
  std::optional<std::string> tooltip(const mosswork::Model& model) const override;
  std::uint8_t cursor() const override { return inner_->cursor(); }
  std::optional<std::string> bind(const mosswork::Control& c, std::span<const mosswork::ParamSpec> t,
                                  const mosswork::Faceplate& f) override {
    return inner_->bind(c, t, f);
  }

 private:
  BindingPtr inner_;
  std::uint32_t param_;
};

// When a control is greyed: a test over the model's plain values and the rows it reads.
struct DimCondition {
  std::vector<std::uint32_t> params;
  std::function<bool(std::span<const float> values)> test;
};

// Greys its control while the condition holds; the control still edits.
class Dimmed final : public Binding {
 public:
  Dimmed(BindingPtr inner, DimCondition condition);
  void handle_input(const mosswork::ControlEventKind& e, mosswork::ModelHandle m) override { inner_->handle_input(e, m); }
  mosswork::DisplayState display(const mosswork::Model& model) const override;
  std::span<const std::uint32_t> params() const override { return params_; }
  std::optional<std::string> tooltip(const mosswork::Model& m) const override { return inner_->tooltip(m); }
  std::uint8_t cursor() const override { return inner_->cursor(); }
  std::optional<std::string> bind(const mosswork::Control& c, std::span<const mosswork::ParamSpec> t,
                                  const mosswork::Faceplate& f) override {
    return inner_->bind(c, t, f);
  }

 private:
  BindingPtr inner_;
  DimCondition condition_;
  std::vector<std::uint32_t> params_;
};

// A two-position switch drawn as a rocker: a click flips it, the wheel pushes it one way.
class Rocker final : public Binding {
 public:
  explicit Rocker(std::uint32_t param) : param_{param} {}
  void handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) override;
  mosswork::DisplayState display(const mosswork::Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const mosswork::Control& control, std::span<const mosswork::ParamSpec> table,
                                  const mosswork::Faceplate& faceplate) override;

 private:
  std::array<std::uint32_t, 1> param_;
};

// A layer's cutoff fader; while the layer's Tuned switch is on, its positions are the
// notes C0 to C4 and every edit lands on one of them.
class TunedCutoffFader final : public Binding {
 public:
  TunedCutoffFader(std::uint32_t cutoff, std::uint32_t tuned) : fader_(cutoff), params_{cutoff, tuned} {}
  void handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) override;
  mosswork::DisplayState display(const mosswork::Model& model) const override;
  std::span<const std::uint32_t> params() const override { return params_; }
  std::optional<std::string> bind(const mosswork::Control& control, std::span<const mosswork::ParamSpec> table,
                                  const mosswork::Faceplate& faceplate) override;

  // Where a frequency sits among the notes C0..C4 (0..1, not snapped), and the
  // frequency of the note nearest a position.
  static float position_of(float hz);
  static float note_frequency(float position);

 private:
  void set_note(mosswork::ModelHandle model, float position) const;
  mosswork::ParamFader fader_;
  std::array<std::uint32_t, 2> params_;
  std::optional<mosswork::SliderGeometry> geometry_;
  bool dragging_ = false;
  float drag_position_ = 0.0f;
  std::optional<float> jump_;
};

// The header's "Layer 2" button.
class LayerSwitch final : public Binding {
 public:
  void handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) override;
  mosswork::DisplayState display(const mosswork::Model& model) const override;
  std::span<const std::uint32_t> params() const override { return param_; }
  std::optional<std::string> bind(const mosswork::Control&, std::span<const mosswork::ParamSpec>,
                                  const mosswork::Faceplate&) override {
    return std::nullopt;
  }

 private:
  std::array<std::uint32_t, 1> param_{377};
};

// A layer page's tab: a press makes its layer the current one, then shows the page.
class LayerTab final : public Binding {
 public:
  LayerTab(std::uint32_t layer, CurrentLayer current) : layer_(layer), current_(std::move(current)) {}
  void handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) override;
  mosswork::DisplayState display(const mosswork::Model& m) const override { return tab_.display(m); }
  std::span<const std::uint32_t> params() const override { return tab_.params(); }
  std::optional<std::string> bind(const mosswork::Control& c, std::span<const mosswork::ParamSpec> t,
                                  const mosswork::Faceplate& f) override {
    return tab_.bind(c, t, f);
  }

 private:
  std::uint32_t layer_;
  CurrentLayer current_;
  mosswork::TabButton tab_;
};

// A layer page's Random button: a press makes its layer the current one, the click asks
// for a random patch (which then rebuilds that layer).
class LayerRandomButton final : public Binding {
 public:
  LayerRandomButton(std::uint32_t layer, CurrentLayer current)
      : layer_(layer), current_(std::move(current)), command_(mosswork::PresetAction::random) {}
  void handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) override;
  mosswork::DisplayState display(const mosswork::Model&) const override { return {}; }
  std::span<const std::uint32_t> params() const override { return {}; }
  std::optional<std::string> tooltip(const mosswork::Model& model) const override;
  std::optional<std::string> bind(const mosswork::Control& c, std::span<const mosswork::ParamSpec> t,
                                  const mosswork::Faceplate& f) override {
    return command_.bind(c, t, f);
  }

 private:
  std::uint32_t layer_;
  CurrentLayer current_;
  mosswork::PresetCommand command_;
};

// A panel button with its own tooltip.
class TipPanelButton final : public Binding {
 public:
  using Tooltip = std::function<std::optional<std::string>(std::span<const float> values)>;
  TipPanelButton(Tooltip tooltip, std::vector<std::uint32_t> params = {}, mosswork::PanelButton::LampTest lamp = {})
      : tooltip_(std::move(tooltip)), button_(std::move(params), std::move(lamp)) {}
  void handle_input(const mosswork::ControlEventKind& e, mosswork::ModelHandle m) override { button_.handle_input(e, m); }
  mosswork::DisplayState display(const mosswork::Model& m) const override { return button_.display(m); }
  std::span<const std::uint32_t> params() const override { return button_.params(); }
  std::optional<std::string> tooltip(const mosswork::Model& model) const override { return tooltip_(model.values()); }
  std::optional<std::string> bind(const mosswork::Control& c, std::span<const mosswork::ParamSpec> t,
                                  const mosswork::Faceplate& f) override {
    return button_.bind(c, t, f);
  }

 private:
  Tooltip tooltip_;
  mosswork::PanelButton button_;
};

// --- construction helpers ---

// A knob or fader on a row, with the product tooltip below row 185.
BindingPtr knob_binding(std::uint32_t param);
BindingPtr fader_binding(std::uint32_t param);
// Wraps any parameter binding of row `param` in LayerBinding below row 185.
BindingPtr layer_wrapped(BindingPtr inner, std::uint32_t param);
BindingPtr tuned_cutoff_binding(std::uint32_t layer);
BindingPtr dim_when(BindingPtr inner, DimCondition condition);

// A label's position among a stepped or toggle row's labels; fatal when it has none.
float option_position(std::uint32_t param, std::string_view label);

DimCondition when_layer2_off();
DimCondition when_split_unused();
DimCondition when_cross_mod_sync(std::uint32_t layer);
DimCondition when_cross_mod_not_fm(std::uint32_t layer);
DimCondition when_filter_notch(std::uint32_t layer);
DimCondition when_voice_not_solo(std::uint32_t layer);
DimCondition when_lfo1_free(std::uint32_t layer);
DimCondition when_both_oscs_free(std::uint32_t layer);

// A matrix slot does something: On, a Source and a Dest.
bool matrix_slot_active(std::span<const float> values, std::uint32_t layer, std::uint32_t slot);
// "Mod Matrix, Layer {}  {} slot{} active".
std::string matrix_tooltip(std::span<const float> values, std::uint32_t layer);
// Host row of an engine parameter of a layer; fatal beyond 32 bits.
std::uint32_t row(std::uint32_t layer, ParamId id);

}  // namespace korvo
