#pragma once

// Stereo chorus on two short analog-style delay lines. A triangle LFO moves
// the two delays in opposite directions, a little noise enters each line
// with a level that follows its delay, and a slow random walk per channel
// detunes the delay times.

#include <cstdint>

#include "engine/korvo_core_dsp/fx_math.h"
#include "tarvik-dsp/delay_line.h"

namespace korvo {

// Slow random walk made of 64-frame straight segments.
struct DriftWalk {
  std::uint32_t lcg_state = 0;
  float value = 0.0f;
  float step = 0.03f;
  float segment_start = 0.0f;
  float segment_end = 0.0f;
  std::uint32_t counter = 0;

  // The walk's position for this frame, then one frame on.
  float next() noexcept;
};

class Chorus {
 public:
  explicit Chorus(float sample_rate);

  // rate in Hz, depth 0..1, mix 0..1, noise and drift inputs 0..1.
  void set_params(float rate, float depth, float mix, float noise, float drift, bool on) noexcept;

  // One frame in place.
  void process(float& left, float& right) noexcept;

  // Clears the lines, the LFO and the mix; the next settings jump to their targets.
  void reset() noexcept;

  bool on() const noexcept { return mix_.on(); }
  float mix() const noexcept { return mix_.value(); }
  bool active() const noexcept { return mix_.active(); }

 private:
  std::uint32_t lfo_phase_ = 0;
  std::uint32_t lfo_increment_;
  DriftWalk drift_left_;
  DriftWalk drift_right_;
  std::uint64_t noise_state_ = 24037;
  tarvik::dsp::DelayLine line_left_;
  tarvik::dsp::DelayLine line_right_;
  float sample_rate_;
  float mod_depth_ = 0.001845f;
  float noise_level_ = 0.0f;
  float drift_depth_ = 0.0f;
  float rate_scale_;
  fx::WetMix mix_;
  bool active_ = false;
};

}  // namespace korvo
