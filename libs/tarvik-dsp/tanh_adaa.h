#pragma once

// First-order antiderivative-anti-aliased tanh: each output is the mean of tanh
// over the straight line from the previous input to the current one,
// (F(x) - F(x1)) / (x - x1) with F(v) = log cosh v = |v| + log1p(exp(-2|v|)) - log 2.

#include <cmath>
#include <limits>

#include "tarvik-dsp/portable_math.h"

namespace tarvik::dsp {

struct TanhAdaa {
  float last_input = 0.0f;
  // log1p(exp(-2|x1|)) of the last input, or a quiet NaN while unknown.
  float cached_term = std::numeric_limits<float>::quiet_NaN();

  void reset(float input = 0.0f) noexcept {
    last_input = input;
    cached_term = std::numeric_limits<float>::quiet_NaN();
  }

  float process(float x) noexcept {
    const float x1 = last_input;
    last_input = x;
    if (std::fabs(x) < 0.5f && std::fabs(x1) < 0.5f) {
      cached_term = std::numeric_limits<float>::quiet_NaN();
      // Taylor series of log cosh, divided by (x - x1) term by term:
      // S_n = (x^n - x1^n) / (x - x1) = e·S_(n-1) - f·S_(n-2).
      const float e = x + x1;
      const float f = x * x1;
      const float s2 = e;
      const float s3 = e * s2 - f;
      const float s4 = e * s3 - f * s2;
      const float s5 = e * s4 - f * s3;
      const float s6 = e * s5 - f * s4;
      const float s7 = e * s6 - f * s5;
      const float s8 = e * s7 - f * s6;
      const float s9 = e * s8 - f * s7;
      const float s10 = e * s9 - f * s8;
      return s2 / 2.0f - s4 / 12.0f + s6 / 45.0f - 17.0f * s8 / 2520.0f + 62.0f * s10 / 28350.0f;
    }
    if (std::fabs(x - x1) < 0.001f) {
      cached_term = std::numeric_limits<float>::quiet_NaN();
      return portable::tanh((x + x1) / 2.0f);
    }
    const float lx = portable::log1p(portable::exp(-2.0f * std::fabs(x)));
    const float lx1 = cached_term == cached_term ? cached_term : portable::log1p(portable::exp(-2.0f * std::fabs(x1)));
    cached_term = lx;
    return (std::fabs(x) - std::fabs(x1)) / (x - x1) + (lx - lx1) / (x - x1);
  }
};

}  // namespace tarvik::dsp
