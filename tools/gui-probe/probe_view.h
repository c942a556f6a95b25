#pragma once

// The probe's stand-in for an editor view: a compositor with default widgets, the pointer
// state machine, and just enough control behaviour to see widgets move (drags and wheels
// turn knobs and faders, clicks flip switches, pick radios and tabs, step dropdowns). It
// records the control-event transcript and the damage of every frame.

#include <optional>
#include <string>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input_state.h"
#include "mosswork-core/telemetry.h"
#include "mosswork-host-native/hosted_view.h"
#include "probe_faceplate.h"

namespace mosswork::probe {

class ProbeView final : public HostedView {
 public:
  explicit ProbeView(const ProbeFaceplate& faceplate);

  bool set_scale(float device_scale) override { return compositor_.set_scale(device_scale); }
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override { return compositor_.frame_size(); }
  bool has_damage() const override { return compositor_.has_damage(); }
  std::vector<PixelRect> paint(raster::PixmapMut frame) override;
  void tick(double now_ms) override;
  void on_input(const InputEvent& input, double time_ms) override;
  CursorKind cursor_at() const override;
  bool overlay_accepts_key() const override { return false; }
  void cancel_pointer() override;
  void set_corner_label(std::string_view text) override { compositor_.set_corner_label(std::string(text)); }

  // Probe commands.
  bool set_value(std::string_view control, float value);
  bool feed_meter(std::string_view control, float peak0, float peak1);
  const std::vector<std::string>& transcript() const { return transcript_; }
  const std::vector<std::string>& damage_log() const { return damage_log_; }
  Compositor& compositor() { return compositor_; }
  std::vector<DisplayState>& states() { return states_; }

 private:
  void apply(const ControlEvent& event);
  void change_value(ControlId id, float value);
  std::optional<ControlId> find(std::string_view name) const;

  const ProbeFaceplate* probe_;
  // Filled while the compositor is built: the skins' shared raster sets and the meters' values.
  SkinRasterRegistry registry_;
  std::vector<SharedCell<MeterValues>> meter_values_;
  Compositor compositor_;
  ImageBackdrop backdrop_;
  InputState input_;
  std::vector<DisplayState> states_;
  std::vector<std::optional<MeterState>> meters_;
  std::vector<std::array<float, 2>> meter_inputs_;
  std::vector<std::string> transcript_;
  std::vector<std::string> damage_log_;
  double now_ = 0.0;
};

}  // namespace mosswork::probe
