/*
 * Runs a stereo feedback delay one frame at a time. Each line is read at the smoothed delay time
 * with Catmull-Rom interpolation. The read passes a DC blocker and an optional one-pole lowpass,
 * is scaled by feedback, and is written back with the input, crossing between lines in ping-pong
 * mode. The raw read is mixed with the dry input by equal-power gains that follow a WetMix, while
 * the time glides toward its target with a 100 ms smoother.
 */
#include "engine/korvo_core_dsp/delay.h"

#include <algorithm>
#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"

namespace korvo {

namespace {

std::uint32_t ring_length_for(float sample_rate) {
  // Four seconds of samples rounded up to a power of two: 48 kHz needs 192000 and gets 262144.
  const double n = std::ceil(4.0 * static_cast<double>(sample_rate));
  return fx::next_pow2(static_cast<std::uint64_t>(std::max(n, 2.0)));
}

}  // namespace

float DelayRing::read_cubic(float t) const noexcept {
  const auto i = static_cast<std::uint32_t>(t);
  const float f = t - static_cast<float>(i);
  const float ym1 = at(i - 1);
  const float y0 = at(i);
  const float y1 = at(i + 1);
  const float y2 = at(i + 2);
  const float f2 = f * f;
  const float f3 = f2 * f;
  // Catmull-Rom weights: at f = 0 they are (0, 1, 0, 0) and at f = 1 they are (0, 0, 1, 0), so the
  // curve passes through y0 and y1.
  return ym1 * (-f3 + 2.0f * f2 - f) * 0.5f + y0 * (3.0f * f3 - 5.0f * f2 + 2.0f) * 0.5f +
         y1 * (-3.0f * f3 + 4.0f * f2 + f) * 0.5f + y2 * (f3 - f2) * 0.5f;
}

PingPongDelay::PingPongDelay(float sample_rate)
    : left_(ring_length_for(sample_rate)),
      right_(ring_length_for(sample_rate)),
      time_coef_(fx::time_coef(0.1f, sample_rate)),
      sample_rate_(sample_rate),
      max_time_(static_cast<float>(std::max<std::int64_t>(static_cast<std::int64_t>(left_.length) - 4, 1))),
      mix_(sample_rate) {
  // DC blocker pole for about a 10 Hz corner, about 0.99869 at 48 kHz.
  const float pole = 1.0f - 2.0f * fx::PI * 10.0f / sample_rate;
  dc_left_.pole = pole;
  dc_right_.pole = pole;
  time_ = fx::clamp_lo(0.375f * sample_rate, 1.0f, max_time_);
  time_target_ = time_;
}

void PingPongDelay::set_params(float time_ms, float feedback, float tone, float mix, bool on,
                               bool pingpong) noexcept {
  mix_.set(mix, on);
  feedback_ = fx::clamp_lo(feedback, 0.0f, 0.95f);
  tone_ = fx::clamp_lo(tone, 0.0f, 1.0f);
  pingpong_ = pingpong;
  const float seconds = fx::clamp_lo(time_ms, 1.0f, 4000.0f) * 0.001f;
  const float samples = fx::clamp_lo(seconds * sample_rate_, 1.0f, max_time_);
  // Only the first settings after a reset jump the time to its target; later ones glide.
  if (!time_seen_) {
    time_ = samples;
    time_seen_ = true;
  }
  time_target_ = samples;
}

void PingPongDelay::clear_lines() noexcept {
  left_.clear();
  right_.clear();
  dc_left_.last_in = dc_left_.last_out = 0.0f;
  dc_right_.last_in = dc_right_.last_out = 0.0f;
  tone_left_ = tone_right_ = 0.0f;
}

void PingPongDelay::process(float& left, float& right) noexcept {
  const float in_l = fx::finite_or_zero(left);
  const float in_r = fx::finite_or_zero(right);

  mix_.step();
  // When the previous frame was inactive the lines are emptied first, so an effect switched on
  // starts from silence rather than stale echoes.
  if (!active_) clear_lines();
  active_ = mix_.active();

  fx::smooth(time_, time_target_, time_coef_);

  const float y_l = left_.read_cubic(time_);
  const float y_r = right_.read_cubic(time_);

  const float d_l = y_l - dc_left_.last_in + dc_left_.pole * dc_left_.last_out;
  dc_left_.last_in = fx::finite_or_zero(y_l);
  dc_left_.last_out = fx::flush(d_l);
  const float d_r = y_r - dc_right_.last_in + dc_right_.pole * dc_right_.last_out;
  dc_right_.last_in = fx::finite_or_zero(y_r);
  dc_right_.last_out = fx::flush(d_r);

  float fb_l = d_l;
  float fb_r = d_r;
  // Tone 0 skips the lowpass; the chain passes 0.3, which gives a coefficient of 0.7 per frame.
  if (tone_ > 0.0f) {
    tone_left_ = fx::flush(tone_left_ + (1.0f - tone_) * (d_l - tone_left_));
    tone_right_ = fx::flush(tone_right_ + (1.0f - tone_) * (d_r - tone_right_));
    fb_l = tone_left_;
    fb_r = tone_right_;
  }
  fb_l *= feedback_;
  fb_r *= feedback_;

  // Ping-pong writes the right input and feedback into the left line and vice versa, so each
  // repeat changes side.
  if (pingpong_) {
    left_.push(fx::finite_or_zero(in_r + fb_r));
    right_.push(fx::finite_or_zero(in_l + fb_l));
  } else {
    left_.push(fx::finite_or_zero(in_l + fb_l));
    right_.push(fx::finite_or_zero(in_r + fb_r));
  }
  gains_.mix(mix_.value(), in_l, in_r, y_l, y_r, left, right);
}

void PingPongDelay::reset() noexcept {
  clear_lines();
  mix_.reset();
  active_ = false;
  time_seen_ = false;
}

}  // namespace korvo
