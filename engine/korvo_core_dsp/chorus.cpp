/*
 * Runs a stereo chorus one frame at a time. A 32-bit phase accumulator drives a triangle LFO that
 * lengthens one channel's delay while shortening the other's. Noise scaled by each delay is added
 * to the line input, and per-channel random walks stretch both delays by up to the drift depth.
 * process steps the WetMix once per frame before mixing the two tarvik delay lines' output with
 * the dry input.
 */
#include "engine/korvo_core_dsp/chorus.h"

#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"
#include "tarvik-dsp/xorshift.h"

namespace korvo {

namespace {

constexpr float CENTRE_DELAY = 0.003505f;  // seconds
constexpr float LINE_SECONDS = 0.008f;

std::uint32_t lfo_step(float rate, float sample_rate) noexcept {
  // Phase increment per sample as a fraction of 2^32, rounded and clamped to the uint32 range;
  // 0.553 Hz at 48 kHz gives about 49482.
  const double step = std::round(static_cast<double>(rate) / static_cast<double>(sample_rate) * 4294967296.0);
  return static_cast<std::uint32_t>(std::fmin(std::fmax(step, 0.0), 4294967295.0));
}

float xorshift_unit(std::uint64_t& x) noexcept { return tarvik::dsp::signed_unit(tarvik::dsp::xorshift64_step(x)); }

void configure(tarvik::dsp::DelayLine& line, float sample_rate) noexcept {
  // One-pole lowpass coefficient for 9 kHz at this rate; output_scale is the reciprocal of the 1.2
  // drive.
  line.lowpass_coef = 1.0f - fx::portable::exp(-2.0f * fx::PI * 9000.0f / sample_rate);
  line.drive = 1.2f;
  line.output_scale = 0.8333333f;
}

}  // namespace

float DriftWalk::next() noexcept {
  if (counter == 0) {
    segment_start = segment_end;
    lcg_state = lcg_state * 1664525u + 1013904223u;
    // The state read as a signed 32-bit value times 2^-31 lies in [-1, 1), so each new segment end
    // moves the walk by less than step (0.03) before clamping to [-1, 1].
    const float v = static_cast<float>(static_cast<std::int32_t>(lcg_state)) * 0x1p-31f * step + value;
    value = segment_end = std::fmin(std::fmax(v, -1.0f), 1.0f);
  }
  // Straight line over 64 frames from the previous end to the new one; counter 0 returns the old
  // end exactly, so the walk never jumps between segments.
  const float position =
      segment_start + (segment_end - segment_start) * static_cast<float>(counter) / 64.0f;
  counter = (counter + 1) % 64;
  return position;
}

Chorus::Chorus(float sample_rate)
    : lfo_increment_(lfo_step(0.553f, sample_rate)),
      line_left_(LINE_SECONDS, sample_rate),
      line_right_(LINE_SECONDS, sample_rate),
      sample_rate_(sample_rate),
      rate_scale_(std::sqrt(sample_rate / 48000.0f)),
      mix_(sample_rate) {
  // Distinct seeds keep the two channels' drift from moving together.
  drift_left_.lcg_state = 0x1bbd0001u;
  drift_right_.lcg_state = 0x1bbd0002u;
  configure(line_left_, sample_rate);
  configure(line_right_, sample_rate);
}

void Chorus::set_params(float rate, float depth, float mix, float noise, float drift, bool on) noexcept {
  lfo_increment_ = lfo_step(fx::clamp_lo(rate, 0.01f, 12.0f), sample_rate_);
  mod_depth_ = 0.001845f * fx::clamp_lo(depth, 0.0f, 1.0f);
  noise_level_ = 0.02f * fx::clamp_lo(noise, 0.0f, 1.0f) * rate_scale_;
  drift_depth_ = 0.1f * fx::clamp_lo(drift, 0.0f, 1.0f);
  mix_.set(mix, on);
}

void Chorus::process(float& left, float& right) noexcept {
  const float in_l = fx::finite_or_zero(left);
  const float in_r = fx::finite_or_zero(right);

  lfo_phase_ += lfo_increment_;
  const float p = static_cast<float>(static_cast<double>(lfo_phase_) * 0x1p-32);
  // Triangle from the wrapped phase p in [0, 1): -1 at p = 0, 0 at 0.25, +1 at 0.5; the clamp only
  // absorbs rounding.
  const float tri = std::fmin(std::fmax(4.0f * std::fabs(p - std::floor(p + 0.5f)) - 1.0f, -1.0f), 1.0f);
  const float m = tri * mod_depth_;
  // At full depth the delays swing between 1.66 and 5.35 ms, and 10% drift reaches at most 5.885
  // ms, inside the 8 ms line.
  float d_l = CENTRE_DELAY + m;
  float d_r = CENTRE_DELAY - m;

  float n_l = 0.0f;
  float n_r = 0.0f;
  if (noise_level_ > 0.0f) {
    const float r1 = xorshift_unit(noise_state_);
    const float r2 = xorshift_unit(noise_state_);
    n_l = std::sqrt(d_l / CENTRE_DELAY) * noise_level_ * r1;
    n_r = std::sqrt(d_r / CENTRE_DELAY) * noise_level_ * r2;
  }

  if (drift_depth_ > 0.0f) {
    const float pos_l = drift_left_.next();
    const float pos_r = drift_right_.next();
    d_l *= 1.0f + drift_depth_ * pos_l;
    d_r *= 1.0f + drift_depth_ * pos_r;
  }

  mix_.step();
  active_ = mix_.active();

  const float y_l = line_left_.process(in_l + n_l, d_l);
  const float y_r = line_right_.process(in_r + n_r, d_r);

  const float mix = mix_.value();
  const float wet_gain = 1.15f * std::sqrt(mix);
  const float dry_gain = std::sqrt(1.0f - mix);
  left = wet_gain * y_l + dry_gain * in_l;
  right = wet_gain * y_r + dry_gain * in_r;
}

void Chorus::reset() noexcept {
  lfo_phase_ = 0;
  // Only the segments are cleared; the generator states and noise state carry on, so a reset does
  // not replay the same randomness.
  for (DriftWalk* w : {&drift_left_, &drift_right_}) {
    w->segment_start = 0.0f;
    w->segment_end = 0.0f;
    w->counter = 0;
  }
  mix_.reset();
  active_ = false;
  line_left_.reset();
  line_right_.reset();
}

}  // namespace korvo
