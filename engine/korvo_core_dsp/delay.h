#pragma once

// Ping-pong delay: up to 4 s per channel, a smoothed delay time read with
// cubic interpolation, feedback through a DC blocker and a mild lowpass, and
// a ping-pong mode in which each channel feeds the opposite channel's line.

#include <cstdint>

#include "engine/korvo_core_dsp/fx_math.h"
#include "engine/korvo_core_dsp/lazy_ring.h"

namespace korvo {

// The delay's line: a lazily cleared ring of samples.
struct DelayRing : LazyRing<float> {
  using LazyRing<float>::LazyRing;

  // Catmull-Rom read at t samples before the most recently written one (1 <= t <= length - 3).
  float read_cubic(float t) const noexcept;
};

struct DcBlocker {
  float last_in = 0.0f;
  float last_out = 0.0f;
  float pole = 0.0f;
};

class PingPongDelay {
 public:
  explicit PingPongDelay(float sample_rate);

  // time in ms (1..4000), feedback 0..0.95, tone 0..1 (0 = no lowpass in the feedback), mix 0..1.
  void set_params(float time_ms, float feedback, float tone, float mix, bool on, bool pingpong) noexcept;

  // One frame in place.
  void process(float& left, float& right) noexcept;

  // Clears the lines and the mix; the next settings jump to their targets.
  void reset() noexcept;

  bool on() const noexcept { return mix_.on(); }
  float mix() const noexcept { return mix_.value(); }
  bool active() const noexcept { return mix_.active(); }
  float time_samples() const noexcept { return time_; }
  std::uint32_t ring_length() const noexcept { return left_.length; }

 private:
  void clear_lines() noexcept;

  DelayRing left_;
  DelayRing right_;
  DcBlocker dc_left_;
  DcBlocker dc_right_;
  float tone_left_ = 0.0f;
  float tone_right_ = 0.0f;
  float tone_ = 0.0f;
  float time_;
  float time_target_;
  float time_coef_;
  float sample_rate_;
  float max_time_;
  float feedback_ = 0.45f;
  fx::WetMix mix_;
  fx::EqualPowerMix gains_;
  bool active_ = false;
  bool time_seen_ = true;
  bool pingpong_ = false;
};

}  // namespace korvo
