#pragma once

// Dynamics: a stereo-linked peak compressor with a 6 dB soft knee, makeup
// gain and a tanh drive (a plain path and an anti-aliased path that
// cross-fade), with a dry/wet mix.

#include <cstdint>
#include <limits>

#include "tarvik-dsp/tanh_adaa.h"

namespace korvo {

struct DynamicsParams {
  float threshold_db = -12.0f;
  float ratio = 4.0f;
  float attack_ms = 10.0f;
  float release_ms = 100.0f;
  float makeup_db = 0.0f;
  float drive_db = 0.0f;
  float mix = 1.0f;
  bool on = false;
};

class Dynamics {
 public:
  explicit Dynamics(float sample_rate);

  void set_params(const DynamicsParams& params) noexcept;

  // One frame in place.
  void process(float& left, float& right) noexcept;

  // Clears the detector, the drive history and the mix; the next settings jump to their targets.
  void reset() noexcept;

  // Hands the detector, the smoothed parameters and the flags of `source` to `destination`.
  static void hand_over(Dynamics& destination, const Dynamics& source) noexcept;

  // One step of the detector's release toward 0 (a silent frame that was not processed).
  void decay_envelope(std::uint64_t steps) noexcept;

  // The lowest gain in dB since the last call, then forgets it.
  float take_lowest_gain_db() noexcept {
    const float g = lowest_gain_db_;
    lowest_gain_db_ = 0.0f;
    return g;
  }

  bool on() const noexcept { return on_; }
  float mix() const noexcept { return mix_; }
  bool active() const noexcept { return on_ || mix_ > 0.0f; }
  float envelope() const noexcept { return envelope_; }
  float path_ramp() const noexcept { return path_ramp_; }

  // On, no drive history, and every smoothed value within 1e-4 of its target.
  bool quiet() const noexcept;

 private:
  tarvik::dsp::TanhAdaa adaa_left_;
  tarvik::dsp::TanhAdaa adaa_right_;
  float sample_rate_;
  float envelope_ = 0.0f;
  float attack_coef_;
  float release_coef_;
  float threshold_ = -12.0f;
  float threshold_target_ = -12.0f;
  float threshold_coef_;
  float slope_ = 0.75f;
  float slope_target_ = 0.75f;
  float slope_coef_;
  float makeup_ = 1.0f;
  float makeup_target_ = 1.0f;
  float makeup_coef_;
  float drive_ = 0.0f;
  float drive_target_ = 0.0f;
  float drive_coef_;
  float last_left_ = 0.0f;
  float last_right_ = 0.0f;
  float path_ramp_ = 0.0f;
  float path_step_;
  float mix_ = 0.0f;
  float mix_target_ = 0.0f;
  float mix_coef_;
  float lowest_gain_db_ = 0.0f;
  bool seed_adaa_ = true;
  bool ramp_up_ = false;
  bool settings_seen_ = false;
  bool on_ = true;
  bool primed_ = false;
};

}  // namespace korvo
