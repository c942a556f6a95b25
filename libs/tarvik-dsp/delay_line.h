#pragma once

// A short modulated delay line modelled on an analog delay: a four-pole input
// filter, soft saturation into the line (anti-aliased tanh), a first-order
// allpass fractional read and a four-pole output filter followed by a gentle
// one-pole lowpass. The memory is a power-of-two ring indexed with a mask, taken
// when the line is built for a sample rate; processing never allocates.

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <vector>

#include "tarvik-dsp/tanh_adaa.h"

namespace tarvik::dsp {

// Four complex one-pole sections at s = -30000 ± 20000j and -50000 ± 30000j rad/s
// (zero-order hold of unit residues), summed with a real weight that makes the
// DC gain exactly 1.
class ComplexPoleFilter {
 public:
  static constexpr float OUTPUT_WEIGHT = 13233.532f;  // -1 / Σ Re(1 / s_k)

  ComplexPoleFilter() noexcept = default;
  explicit ComplexPoleFilter(float sample_rate) noexcept;

  // z_k <- p_k·z_k + b_k·x for the four sections (one SSE2 lane each);
  // output = weight × (Re z_0 + Re z_1 + Re z_2 + Re z_3).
  float step(float x) noexcept {
    const __m128 xv = _mm_set1_ps(x);
    const __m128 re = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(pole_re_, state_re_), _mm_mul_ps(pole_im_, state_im_)),
                                 _mm_mul_ps(gain_re_, xv));
    const __m128 im = _mm_add_ps(_mm_add_ps(_mm_mul_ps(pole_re_, state_im_), _mm_mul_ps(pole_im_, state_re_)),
                                 _mm_mul_ps(gain_im_, xv));
    state_re_ = re;
    state_im_ = im;
    alignas(16) float lane[4];
    _mm_store_ps(lane, re);
    return OUTPUT_WEIGHT * (((lane[0] + lane[1]) + lane[2]) + lane[3]);
  }

  void reset() noexcept;

 private:
  __m128 pole_re_ = _mm_setzero_ps(), pole_im_ = _mm_setzero_ps();
  __m128 gain_re_ = _mm_setzero_ps(), gain_im_ = _mm_setzero_ps();
  __m128 state_re_ = _mm_setzero_ps(), state_im_ = _mm_setzero_ps();
};

class DelayLine {
 public:
  // Holds delays up to `seconds` at `sample_rate`: the ring has the next power of
  // two ≥ ceil((2 / fs + seconds) × fs) samples (1 when that is below 2).
  DelayLine(float seconds, float sample_rate);

  // One sample in, one sample out, read `delay_seconds` behind the newest write
  // (limited to the ring). Non-finite states found on the way are reset to 0, so
  // one bad sample never silences the line for good.
  float process(float x, float delay_seconds) noexcept;

  // Zeroes the ring, the write position and every filter, allpass, lowpass and
  // saturation state; the settings below keep their values.
  void reset() noexcept;

  std::size_t length() const noexcept { return ring_.size(); }
  float sample_rate() const noexcept { return sample_rate_; }

  // Settings the owner chooses after building.
  float lowpass_coef = 1.0f;  // one-pole lowpass behind the output filter
  float drive = 1.0f;         // gain into the saturation
  float output_scale = 1.0f;  // gain after it

 private:
  ComplexPoleFilter input_filter_;
  ComplexPoleFilter output_filter_;
  std::vector<float> ring_;
  std::uint32_t mask_;
  std::uint32_t write_pos_ = 0;  // index of the most recently written sample
  float lowpass_state_ = 0.0f;
  TanhAdaa adaa_{0.0f};
  float sample_rate_;
  float allpass_state_ = 0.0f;
};

}  // namespace tarvik::dsp
