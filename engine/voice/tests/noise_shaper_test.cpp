#include "engine/voice/noise_shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace korvo {
namespace {

// Magnitude of the noise low-pass (both sections) at a frequency in cycles per sample.
double lowpass_gain(const NoiseShaper& s, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f);
  auto section = [&](const std::array<float, 5>& c) {
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
  };
  return std::abs(section(s.section1) * section(s.section2));
}

TEST(NoiseShaper, FactorTwoIsThePrototype) {
  const NoiseShaper s = design_antialias(2);
  EXPECT_EQ(s.pink, PINK_PROTOTYPE);
  EXPECT_EQ(s.lowpass_on, 0u);
  EXPECT_EQ(s.white_gain, 1.0f);
  const auto same = warp_antialias_poles(PINK_PROTOTYPE, 1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(same[i], PINK_PROTOTYPE[i], 1e-5) << i;
}

TEST(NoiseShaper, HigherFactorsBandLimitAtTheHostRate) {
  for (const std::uint64_t factor : {4u, 8u}) {
    SCOPED_TRACE(factor);
    const NoiseShaper s = design_antialias(factor);
    EXPECT_EQ(s.lowpass_on, 1u);
    EXPECT_FLOAT_EQ(s.white_gain, std::sqrt(static_cast<float>(factor) / 2.0f));
    const double host = 1.0 / static_cast<double>(factor);  // the host rate in cycles per oversampled sample
    EXPECT_NEAR(lowpass_gain(s, 0.0), 1.0, 1e-5);
    EXPECT_NEAR(lowpass_gain(s, 0.5 * host), 1.0, 0.01);               // the host's band passes
    EXPECT_NEAR(lowpass_gain(s, 0.95 * host), std::sqrt(0.5), 0.01);   // corner at 0.95 x the host rate
    EXPECT_LT(lowpass_gain(s, 1.9 * host), 0.07);                      // -24 dB an octave up
    // The warped pink sections keep their gain at DC and stay stable.
    for (int i = 0; i < 3; ++i) {
      const double p = s.pink[2 * i], g = s.pink[2 * i + 1];
      EXPECT_GT(p, 0.0);
      EXPECT_LT(p, 1.0);
      EXPECT_NEAR(g / (1.0 - p), PINK_PROTOTYPE[2 * i + 1] / (1.0 - PINK_PROTOTYPE[2 * i]), 1e-2 * g / (1.0 - p));
    }
  }
  EXPECT_FLOAT_EQ(design_antialias(8).white_gain, 2.0f);
}

}  // namespace
}  // namespace korvo
