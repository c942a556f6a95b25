#include "tarvik-dsp/limiter.h"

#include <cmath>

#include "support/convert.h"
#include "support/fatal.h"
#include "tarvik-dsp/portable_math.h"

namespace tarvik::dsp {

namespace {

std::uint32_t next_power_of_two(std::uint32_t n) {
  std::uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

float smoothing_coef(double seconds, float sample_rate) {
  const double samples = seconds * sample_rate;
  return static_cast<float>(1.0 - portable::exp(-1.0 / (samples > 1.0 ? samples : 1.0)));
}

}  // namespace

Limiter::Limiter(float sample_rate) {
  // The engine only builds for checked rates; anything else is a broken invariant.
  if (!(sample_rate >= 1.0f && sample_rate <= 4.0e6f)) mosswork::fatal("limiter sample rate out of range");
  lookahead_ = mosswork::saturating_cast<std::uint32_t>(0.002 * sample_rate);
  const std::uint32_t n50 = mosswork::saturating_cast<std::uint32_t>(0.05 * sample_rate) + 1;
  const std::uint32_t ring = next_power_of_two(n50 > 2 ? n50 : 2);
  left_.assign(ring, 0.0f);
  right_.assign(ring, 0.0f);
  mask_ = ring - 1;
  const std::uint32_t p = n50 < 2 ? 1 : next_power_of_two(n50);
  peaks_.assign(p, 0.0f);
  order_.assign(p, 0);
  peak_mask_ = p - 1;
  window_ = lookahead_ + 1 < p ? lookahead_ + 1 : p;
  const std::uint32_t longest = ring - 2;
  delay_ = lookahead_ < 1 ? 1 : (lookahead_ > longest ? longest : lookahead_);
  attack_coef_ = smoothing_coef(0.002, sample_rate);
  release_coef_ = smoothing_coef(0.1, sample_rate);
  // The window starts full of zero peaks pushed in time order, which leaves the
  // newest one (index 0) alone at the head of the queue.
  order_[0] = 0;
  order_len_ = 1;
}

StereoFrame Limiter::process(float left, float right) noexcept {
  left_[write_pos_] = left;
  right_[write_pos_] = right;
  write_pos_ = (write_pos_ + 1) & mask_;

  // max(|L|, |R|) ignoring a channel that is not a number.
  float peak = std::fmax(std::fabs(left), std::fabs(right));
  if (peak != peak) peak = 0.0f;
  peak_pos_ = (peak_pos_ + 1) & peak_mask_;
  peaks_[peak_pos_] = peak;

  // Sliding maximum over the last `window_` frames.
  if (order_len_ > 0 && order_[order_head_] == ((peak_pos_ - window_) & peak_mask_)) {
    order_head_ = (order_head_ + 1) & peak_mask_;
    --order_len_;
  }
  while (order_len_ > 0 && peak >= peaks_[order_[(order_head_ + order_len_ - 1) & peak_mask_]]) --order_len_;
  order_[(order_head_ + order_len_) & peak_mask_] = peak_pos_;
  ++order_len_;
  const float m = peaks_[order_[order_head_]];

  float target = 1.0f;
  if (m > CEILING) {
    target = CEILING / m;
    target = target < 0.0f ? 0.0f : (target > 1.0f ? 1.0f : target);
  }
  gain_ = gain_ + (target - gain_) * (gain_ > target ? attack_coef_ : release_coef_);

  // The sample written `delay_` frames before the newest one.
  const std::uint32_t read = (write_pos_ - 1 - delay_) & mask_;
  float l = left_[read] * gain_;
  float r = right_[read] * gain_;
  // NaN-safe clip: a non-number becomes silence.
  l = l > -1.0f ? (l < 1.0f ? l : 1.0f) : (l <= -1.0f ? -1.0f : 0.0f);
  r = r > -1.0f ? (r < 1.0f ? r : 1.0f) : (r <= -1.0f ? -1.0f : 0.0f);
  return {l, r};
}

void Limiter::reset() noexcept {
  for (float& s : left_) s = 0.0f;
  for (float& s : right_) s = 0.0f;
  for (float& s : peaks_) s = 0.0f;
  write_pos_ = 0;
  peak_pos_ = 0;
  order_head_ = 0;
  order_len_ = 0;
  gain_ = 1.0f;
}

}  // namespace tarvik::dsp
