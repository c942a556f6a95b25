/*
 * Designs a factor's noise filters: pink poles warped from the factor-2 prototype and, from factor
 * 3, two low-pass biquads.
 */
#include "engine/voice/noise_shaper.h"

#include "tarvik-dsp/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvo {

std::array<float, 6> warp_antialias_poles(const std::array<float, 6>& prototype, float ratio) noexcept {
  std::array<float, 6> out{};
  const double c = tarvik::dsp::portable::cos((std::numbers::pi / 4.0) / static_cast<double>(ratio));
  for (int i = 0; i < 3; ++i) {
    const double p = prototype[2 * i];
    const double g = prototype[2 * i + 1];
    const double big_a = (p * p - std::numbers::sqrt2 * p + 1.0) / ((1.0 - p) * (1.0 - p));
    const double a = 1.0 - big_a;
    const double b = 2.0 * (big_a - c);
    // r and 1/r both solve a·r² + b·r + a = 0, and min keeps the one inside the unit circle.
    const double r = (std::sqrt(b * b - 4.0 * a * a) - b) / (2.0 * a);
    const double pw = std::min(r, 1.0 / r);
    out[2 * i] = static_cast<float>(pw);
    // Keeps each section's DC gain g/(1 - p) unchanged at the new pole.
    out[2 * i + 1] = static_cast<float>(g * (1.0 - pw) / (1.0 - p));
  }
  return out;
}

NoiseShaper design_antialias(std::uint64_t factor) noexcept {
  NoiseShaper s;
  const float ratio = static_cast<float>(factor) * 0.5f;
  s.factor = factor;
  s.white_gain = std::sqrt(ratio);
  s.lowpass_on = 0;
  if (factor == 2) {
    s.pink = PINK_PROTOTYPE;
    return s;
  }
  if (factor >= 3) {
    // Bilinear prewarp for a cutoff of 0.95 of the rate divided by factor; each section has unity
    // DC gain, since b0+b1+b2 and 1+a1+a2 both equal 4t²·norm.
    const double t = tarvik::dsp::portable::tan(0.95 * std::numbers::pi / static_cast<double>(factor));
    auto section = [t](double q, std::array<float, 5>& out) {
      const double norm = 1.0 / (1.0 + t / q + t * t);
      const double b0 = t * t * norm;
      out = {static_cast<float>(b0), static_cast<float>(2.0 * b0), static_cast<float>(b0),
             static_cast<float>(2.0 * (t * t - 1.0) * norm), static_cast<float>((1.0 - t / q + t * t) * norm)};
    };
    section(0.5411961, s.section1);
    section(1.306563, s.section2);
    s.lowpass_on = 1;
  }
  s.pink = warp_antialias_poles(PINK_PROTOTYPE, ratio);
  return s;
}

}  // namespace korvo
