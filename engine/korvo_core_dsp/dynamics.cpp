/*
 * Compresses and drives a stereo frame. A linked peak detector with separate attack and release
 * feeds a soft-knee gain computer, and the gain and makeup apply to both channels. An optional
 * tanh drive blends a plain path with an anti-aliased one. set_params sets targets that process
 * smooths over 15 ms (mix 30 ms), except on the first call after construction or reset. hand_over
 * moves the smoothed state between units without their rate-dependent coefficients or
 * anti-aliasing history.
 */
#include "engine/korvo_core_dsp/dynamics.h"

#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"

namespace korvo {

namespace {

constexpr float DB_TO_LOG2 = 0.1660964f;  // log2(10) / 20

}  // namespace

Dynamics::Dynamics(float sample_rate)
    : sample_rate_(sample_rate),
      attack_coef_(fx::time_coef(0.01f, sample_rate)),
      release_coef_(fx::time_coef(0.1f, sample_rate)),
      threshold_coef_(fx::time_coef(0.015f, sample_rate)),
      slope_coef_(fx::time_coef(0.015f, sample_rate)),
      makeup_coef_(fx::time_coef(0.015f, sample_rate)),
      drive_coef_(fx::time_coef(0.015f, sample_rate)),
      path_step_(1.0f / std::fmax(0.01f * sample_rate, 1.0f)),
      mix_coef_(fx::time_coef(0.03f, sample_rate)) {}

void Dynamics::set_params(const DynamicsParams& p) noexcept {
  on_ = p.on;
  // Attack is held to 0.1..200 ms; a non-number fails both tests and gives 0.1 ms. Release
  // likewise spans 5..1000 ms.
  const float attack_s = p.attack_ms > 200.0f ? 0.2f : std::fmax(p.attack_ms, 0.1f) * 0.001f;
  attack_coef_ = fx::time_coef(attack_s, sample_rate_);
  const float release_s = p.release_ms > 1000.0f ? 1.0f : std::fmax(p.release_ms, 5.0f) * 0.001f;
  release_coef_ = fx::time_coef(release_s, sample_rate_);

  const float drive_db = fx::clamp_lo(p.drive_db, 0.0f, 36.0f);
  const float makeup = fx::portable::exp2(DB_TO_LOG2 * fx::clamp_lo(p.makeup_db, 0.0f, 24.0f));
  // Linear drive minus one, so 0 dB means none: 6 dB gives about 0.995 and 36 dB about 62.1.
  const float drive = fx::portable::exp2(DB_TO_LOG2 * drive_db) - 1.0f;
  // Ratio 4 gives slope 0.75, so above the knee 4 dB over the threshold becomes 1 dB over.
  const float slope = 1.0f - 1.0f / fx::clamp_lo(p.ratio, 1.0f, 20.0f);
  // A non-number threshold counts as 0 dB (the top of the range).
  const float threshold = std::isnan(p.threshold_db) ? 0.0f : fx::clamp_lo(p.threshold_db, -60.0f, 0.0f);
  const float mix = p.on ? fx::clamp_lo(p.mix, 0.0f, 1.0f) : 0.0f;

  if (!settings_seen_) {
    threshold_ = threshold;
    slope_ = slope;
    makeup_ = makeup;
    drive_ = drive;
    mix_ = mix;
    path_ramp_ = drive_db > 0.0f ? 1.0f : 0.0f;
    settings_seen_ = true;
  }
  threshold_target_ = threshold;
  slope_target_ = slope;
  makeup_target_ = makeup;
  drive_target_ = drive;
  mix_target_ = mix;
  ramp_up_ = drive_db > 0.0f;
}

void Dynamics::process(float& left, float& right) noexcept {
  // Off and fully faded out: the frame passes untouched, and the unit re-primes when it is next
  // used.
  if (!on_ && mix_ == 0.0f) {
    primed_ = false;
    return;
  }
  if (!primed_) {
    adaa_left_.reset(0.0f);
    adaa_right_.reset(0.0f);
    last_left_ = last_right_ = 0.0f;
    seed_adaa_ = true;
    envelope_ = 0.0f;
    primed_ = true;
  }

  // The detector ignores a non-finite sample on either channel.
  float peak = 0.0f;
  if (std::isfinite(left)) peak = std::fabs(left);
  if (std::isfinite(right)) peak = std::fmax(peak, std::fabs(right));
  const float dry_l = fx::finite_or_zero(left);
  const float dry_r = fx::finite_or_zero(right);

  envelope_ += (peak - envelope_) * (peak > envelope_ ? attack_coef_ : release_coef_);
  if (!std::isfinite(envelope_)) envelope_ = 0.0f;

  fx::smooth(threshold_, threshold_target_, threshold_coef_);
  fx::smooth(slope_, slope_target_, slope_coef_);
  fx::smooth(makeup_, makeup_target_, makeup_coef_);
  fx::smooth(drive_, drive_target_, drive_coef_);

  // Level in dB (6.0206 log2 equals 20 log10) relative to the threshold; the 1e-9 floor keeps an
  // empty detector near -180 dB instead of minus infinity.
  const float over = 6.0206f * fx::portable::log2(std::fmax(envelope_, 1e-9f)) - threshold_;
  float gain_db;
  // 6 dB knee around the threshold: 0 below -3 dB, -slope*over above +3 dB, and a parabola between
  // them that meets both ends; at over = 0 with ratio 4 the gain is -0.5625 dB.
  if (2.0f * over <= -6.0f) {
    gain_db = 0.0f;
  } else if (2.0f * over >= 6.0f) {
    gain_db = -slope_ * over;
  } else {
    gain_db = -slope_ * (over + 3.0f) * (over + 3.0f) / 12.0f;
  }
  if (std::isnan(lowest_gain_db_) || gain_db < lowest_gain_db_) lowest_gain_db_ = gain_db;

  // Below the knee the reduction is exactly 0 dB: skip the exponential.
  const float gain = gain_db == 0.0f ? makeup_ : makeup_ * fx::portable::exp2(gain_db * DB_TO_LOG2);
  const float y_l = dry_l * gain;
  const float y_r = dry_r * gain;

  // The ramp moves 1/(0.01*rate) per frame, a 10 ms cross-fade between the plain and anti-aliased
  // paths.
  path_ramp_ = ramp_up_ ? std::fmin(path_ramp_ + path_step_, 1.0f) : std::fmax(path_ramp_ - path_step_, 0.0f);

  const float d = drive_;
  // Dividing by tanh(d) keeps a full-scale input at full scale whatever the drive; past 4.3731
  // tanh_p is exactly 1.
  const float norm = d >= 4.3731f ? 1.0f : fx::tanh_p(d);
  const bool driven = d > 1e-6f;
  float p_l = y_l;
  float p_r = y_r;
  if (driven) {
    p_l = fx::tanh_p(d * y_l) / norm;
    p_r = fx::tanh_p(d * y_r) / norm;
  }
  float wet_l = p_l;
  float wet_r = p_r;
  if (path_ramp_ > 0.0f) {
    float a_l;
    float a_r;
    if (driven) {
      // If the anti-aliased path was unused, its history is first seeded from the previous driven
      // input so its output continues from there.
      if (seed_adaa_) {
        adaa_left_.reset(last_left_ * d);
        adaa_right_.reset(last_right_ * d);
        seed_adaa_ = false;
      }
      a_l = adaa_left_.process(d * y_l) / norm;
      a_r = adaa_right_.process(d * y_r) / norm;
    } else {
      seed_adaa_ = true;
      // Without drive, the first-order anti-aliased form of a straight line is the mean of the
      // last two inputs, so this keeps the same half-sample timing.
      a_l = (last_left_ + y_l) / 2.0f;
      a_r = (last_right_ + y_r) / 2.0f;
    }
    if (path_ramp_ >= 1.0f) {
      wet_l = a_l;
      wet_r = a_r;
    } else {
      const float w = fx::raised_cosine(path_ramp_);
      wet_l = p_l + w * (a_l - p_l);
      wet_r = p_r + w * (a_r - p_r);
    }
  } else {
    seed_adaa_ = true;
  }
  last_left_ = y_l;
  last_right_ = y_r;

  fx::smooth(mix_, mix_target_, mix_coef_);
  left = mix_ * wet_l + (1.0f - mix_) * dry_l;
  right = mix_ * wet_r + (1.0f - mix_) * dry_r;
}

void Dynamics::decay_envelope(std::uint64_t steps) noexcept {
  // Only the release applies, since a silent frame's peak is 0; the loop stops early once the
  // envelope is exactly 0.
  for (std::uint64_t i = 0; i < steps && envelope_ != 0.0f; ++i) {
    envelope_ = envelope_ + (0.0f - envelope_) * release_coef_;
  }
}

void Dynamics::reset() noexcept {
  adaa_left_.reset(0.0f);
  adaa_right_.reset(0.0f);
  envelope_ = 0.0f;
  last_left_ = last_right_ = 0.0f;
  mix_ = 0.0f;
  mix_target_ = 0.0f;
  lowest_gain_db_ = 0.0f;
  settings_seen_ = false;
  on_ = false;
  primed_ = false;
  seed_adaa_ = true;
}

void Dynamics::hand_over(Dynamics& d, const Dynamics& s) noexcept {
  d.envelope_ = s.envelope_;
  d.threshold_ = s.threshold_;
  d.threshold_target_ = s.threshold_target_;
  d.slope_ = s.slope_;
  d.slope_target_ = s.slope_target_;
  d.makeup_ = s.makeup_;
  d.makeup_target_ = s.makeup_target_;
  d.drive_ = s.drive_;
  d.drive_target_ = s.drive_target_;
  d.mix_ = s.mix_;
  d.mix_target_ = s.mix_target_;
  d.ramp_up_ = s.ramp_up_;
  d.settings_seen_ = s.settings_seen_;
  d.on_ = s.on_;
  d.primed_ = s.primed_;
  d.path_ramp_ = s.path_ramp_;
  d.last_left_ = s.last_left_;
  d.last_right_ = s.last_right_;
  // The destination reseeds its own anti-aliasing history from the copied last inputs on its next
  // driven frame.
  d.seed_adaa_ = true;
}

bool Dynamics::quiet() const noexcept {
  constexpr float tol = 1e-4f;
  return on_ && last_left_ == 0.0f && last_right_ == 0.0f && std::fabs(mix_ - mix_target_) < tol &&
         std::fabs(threshold_ - threshold_target_) < tol && std::fabs(slope_ - slope_target_) < tol &&
         std::fabs(makeup_ - makeup_target_) < tol && std::fabs(drive_ - drive_target_) < tol;
}

}  // namespace korvo
