#pragma once

// A short modulated delay line modelled on an analog delay: a four-pole input
// filter, soft saturation into the line (anti-aliased tanh), a first-order
// allpass fractional read and a four-pole output filter followed by a gentle
// one-pole lowpass. The memory is a power-of-two ring indexed with a mask, taken
// when the line is built for a sample rate; processing never allocates.

#include <cstddef>
#include <cstdint>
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

  float step(float x) noexcept {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
      const float re = pole_re_[k] * state_re_[k] - pole_im_[k] * state_im_[k] + gain_re_[k] * x;
      const float im = pole_re_[k] * state_im_[k] + pole_im_[k] * state_re_[k] + gain_im_[k] * x;
      state_re_[k] = re;
      state_im_[k] = im;
      sum += re;
    }
    return OUTPUT_WEIGHT * sum;
  }

  void reset() noexcept;

 private:
  float pole_re_[4]{}, pole_im_[4]{};
  float gain_re_[4]{}, gain_im_[4]{};
  float state_re_[4]{}, state_im_[4]{};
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
