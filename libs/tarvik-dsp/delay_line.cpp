/*
 * Builds the delay line's two four-pole filters and power-of-two ring for one sample rate, then
 * runs each sample through input filter, saturation, ring write, allpass fractional read, output
 * filter and one-pole lowpass. The filter, saturation, allpass and lowpass results are checked for
 * non-finite values, and a bad one resets that state or zeroes that output.
 */
#include "tarvik-dsp/delay_line.h"

#include <cmath>
#include <complex>

#include "support/convert.h"
#include "support/fatal.h"
#include "tarvik-dsp/portable_math.h"

namespace tarvik::dsp {

namespace {

constexpr std::complex<double> POLES_S[4] = {
    {-30000.0, 20000.0}, {-30000.0, -20000.0}, {-50000.0, 30000.0}, {-50000.0, -30000.0}};

// Covers the requested delay plus two samples, rounded up to a power of two so indices wrap with a
// mask: 0.01 s at 48000 Hz wants 482 and gets 512. A NaN or tiny request gives 1.
std::size_t ring_length(float seconds, float sample_rate) {
  const double wanted = std::ceil((2.0 / sample_rate + static_cast<double>(seconds)) * sample_rate);
  if (!(wanted >= 2.0)) return 1;
  if (wanted > 1073741824.0) mosswork::fatal("delay line longer than 2^30 samples");
  std::size_t length = 1;
  while (static_cast<double>(length) < wanted) length <<= 1;
  return length;
}

}  // namespace

// Each pole maps to p = e^(sT) through the portable exp, cos and sin, with b = (p - 1) / s; the
// arrays are 16-byte aligned because _mm_load_ps needs aligned addresses.
ComplexPoleFilter::ComplexPoleFilter(float sample_rate) noexcept {
  alignas(16) float p_re[4], p_im[4], b_re[4], b_im[4];
  for (int k = 0; k < 4; ++k) {
    const std::complex<double> s = POLES_S[k];
    const std::complex<double> st = s / static_cast<double>(sample_rate);
    const double magnitude = portable::exp(st.real());
    const std::complex<double> p{magnitude * portable::cos(st.imag()), magnitude * portable::sin(st.imag())};
    const std::complex<double> b = (p - 1.0) / s;
    p_re[k] = static_cast<float>(p.real());
    p_im[k] = static_cast<float>(p.imag());
    b_re[k] = static_cast<float>(b.real());
    b_im[k] = static_cast<float>(b.imag());
  }
  pole_re_ = _mm_load_ps(p_re);
  pole_im_ = _mm_load_ps(p_im);
  gain_re_ = _mm_load_ps(b_re);
  gain_im_ = _mm_load_ps(b_im);
}

void ComplexPoleFilter::reset() noexcept {
  state_re_ = _mm_setzero_ps();
  state_im_ = _mm_setzero_ps();
}

DelayLine::DelayLine(float seconds, float sample_rate)
    : input_filter_(sample_rate),
      output_filter_(sample_rate),
      ring_(ring_length(seconds, sample_rate), 0.0f),
      mask_(static_cast<std::uint32_t>(ring_.size() - 1)),
      sample_rate_(sample_rate) {}

float DelayLine::process(float x, float delay_seconds) noexcept {
  float u = input_filter_.step(x);
  if (!mosswork::is_finite(u)) {
    input_filter_.reset();
    u = 0.0f;
  }
  float z = adaa_.process(drive * u) * output_scale;
  if (!mosswork::is_finite(z)) {
    adaa_.reset();
    z = 0.0f;
  }
  // The write position advances before the store, so write_pos_ names the newest sample that the
  // read below is measured from.
  write_pos_ = (write_pos_ + 1) & mask_;
  ring_[write_pos_] = z;

  // Fractional read through a first-order allpass; a NaN delay reads at 0.
  const float longest = static_cast<float>(ring_.size()) - 2.0f;
  float d = delay_seconds * sample_rate_;
  d = d > 0.0f ? d : 0.0f;
  d = d < longest ? d : longest;
  d = d > 0.0f ? d : 0.0f;  // a one-sample ring allows no delay
  // Splits the delay into whole samples i and a fraction f, kept within [0.001, 0.999] so eta
  // stays inside (0, 1): 24.25 samples gives i = 24 and eta = 0.75 / 1.25 = 0.6.
  const auto i = static_cast<std::uint32_t>(d);
  float f = d - static_cast<float>(i);
  f = f < 0.001f ? 0.001f : (f > 0.999f ? 0.999f : f);
  const float eta = (1.0f - f) / (1.0f + f);
  // Unsigned subtraction wraps and the mask brings it back into the ring; longest keeps i + 1
  // below the ring size.
  float y = ring_[(write_pos_ - i - 1) & mask_] + eta * (ring_[(write_pos_ - i) & mask_] - allpass_state_);
  if (!mosswork::is_finite(y)) y = 0.0f;
  allpass_state_ = y;

  const float v = output_filter_.step(y);
  // With lowpass_coef at its default of 1 the lowpass passes v unchanged.
  lowpass_state_ = lowpass_state_ + (v - lowpass_state_) * lowpass_coef;
  if (!mosswork::is_finite(lowpass_state_)) {
    output_filter_.reset();
    lowpass_state_ = 0.0f;
  }
  // Subnormal output is flushed; the state keeps its value.
  return std::fabs(lowpass_state_) >= 1.17549435e-38f ? lowpass_state_ : 0.0f;
}

void DelayLine::reset() noexcept {
  for (float& s : ring_) s = 0.0f;
  write_pos_ = 0;
  allpass_state_ = 0.0f;
  lowpass_state_ = 0.0f;
  input_filter_.reset();
  output_filter_.reset();
  adaa_.reset();
}

}  // namespace tarvik::dsp
