#pragma once

// A unit that can run at the host rate or at twice the rate through the
// steep 2x filters, with a cross-fade between the two paths whenever the
// choice changes. The unit type supplies:
//   process(float&, float&), on(), mix(), active(),
//   static hand_over(Unit& destination, const Unit& source), quiet().

#include <algorithm>
#include <cstdint>

#include "engine/korvo_core_dsp/fx_math.h"
#include "tarvik-dsp/steep.h"

namespace korvo {

template <typename Unit>
class OversampledStage {
 public:
  static constexpr std::uint32_t HOLD_FRAMES = 42;
  static constexpr std::uint32_t SILENT_LIMIT = 128;

  OversampledStage(float sample_rate, Unit single_rate, Unit double_rate)
      : blend_step(1.0f / (0.01f * sample_rate)),
        unit_1x(std::move(single_rate)),
        unit_2x(std::move(double_rate)) {}

  // Passes the frame through untouched: nothing runs and nothing fades.
  bool bypassed() const noexcept {
    return blend <= 0.0f && !engaged && !unit_1x.on() && !(unit_1x.mix() > 0.0f);
  }

  // Fully quiet: not fading, not engaged and the single-rate unit off with no mix left.
  bool quiet_off() const noexcept { return bypassed(); }

  // The unit the idle tests and the silent-block bookkeeping look at.
  Unit& settled_unit() noexcept { return blend == 1.0f ? unit_2x : unit_1x; }
  const Unit& settled_unit() const noexcept { return blend == 1.0f ? unit_2x : unit_1x; }
  bool settled_on_double_rate() const noexcept { return blend == 1.0f; }

  // The stage-level part of the idle test (the unit adds its own).
  bool idle_gate() const noexcept {
    const Unit& u = settled_unit();
    if (want_2x) {
      if (hold > 0) return false;
      if (!u.active()) {
        if (blend != 0.0f || engaged) return false;
      } else if (blend != 1.0f) {
        return false;
      }
    } else {
      if (hold != 0 || blend != 0.0f || engaged) return false;
    }
    return silent_frames >= SILENT_LIMIT;
  }

  // One frame through the stage.
  void step(float& left, float& right) noexcept {
    const float in_l = left;
    const float in_r = right;
    const bool use_2x = blend > 0.0f || engaged;
    const bool active = (use_2x ? unit_2x : unit_1x).active();

    silent_frames = (in_l == 0.0f && in_r == 0.0f) ? std::min(silent_frames + 1, SILENT_LIMIT) : 0;

    const bool was_full = blend >= 1.0f;
    bool engaged_now = false;
    if (want_2x) {
      if (active && !engaged) {
        Unit::hand_over(unit_2x, unit_1x);
        up_left = {};
        up_right = {};
        down_left = {};
        down_right = {};
        engaged = true;
        engaged_now = true;
        hold = HOLD_FRAMES;
      } else if (hold > 0) {
        --hold;
      } else if (active) {
        blend = std::min(blend + blend_step, 1.0f);
      } else {
        blend = std::max(blend - blend_step, 0.0f);
      }
    } else if (hold > 0) {
      --hold;
    } else {
      blend = std::max(blend - blend_step, 0.0f);
    }

    float a = in_l;
    float b = in_r;
    if (blend < 1.0f) {
      if (was_full) Unit::hand_over(unit_1x, unit_2x);
      unit_1x.process(a, b);
    }
    if (engaged) {
      const auto [l0, l1] = up_left.process(in_l);
      const auto [r0, r1] = up_right.process(in_r);
      float e_l = l0, e_r = r0, f_l = l1, f_r = r1;
      unit_2x.process(e_l, e_r);
      unit_2x.process(f_l, f_r);
      const float c = down_left.process(e_l, f_l);
      const float d = down_right.process(e_r, f_r);
      if ((want_2x && (active || engaged_now)) || hold != 0 || blend != 0.0f) {
        const float w = fx::raised_cosine(blend);
        left = a + w * (c - a);
        right = b + w * (d - b);
        return;
      }
      engaged = false;
    }
    left = a;
    right = b;
  }

  // Clears the cross-fade (the resamplers restart whenever the stage engages).
  void reset_fade() noexcept {
    blend = 0.0f;
    hold = 0;
    silent_frames = 0;
    engaged = false;
  }

  tarvik::dsp::SteepDownsampler down_left{};
  tarvik::dsp::SteepDownsampler down_right{};
  tarvik::dsp::SteepUpsampler up_left{};
  tarvik::dsp::SteepUpsampler up_right{};
  float blend = 0.0f;
  float blend_step;
  std::uint32_t hold = 0;
  std::uint32_t silent_frames = 0;
  Unit unit_1x;
  Unit unit_2x;
  bool want_2x = false;
  bool engaged = false;
};

}  // namespace korvo
