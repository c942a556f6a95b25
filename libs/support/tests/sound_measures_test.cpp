/*
 * Checks the measuring tools against sines of known frequency and amplitude: level and pitch of
 * one tone, then the centroid of a mix and the correlation of scaled and unrelated copies.
 */
#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace mosswork::testing {
namespace {

TEST(Spectrum, MeasuresToneLevelAndPitch) {
  // 8192 is a power of two, so the FFT uses every sample; 0.0123 falls between bins (about
  // 100.76), which exercises the interpolation.
  const auto signal = sine(0.0123, 0.5, 8192);
  EXPECT_NEAR(tone_amplitude(signal, 0.0123), 0.5, 1e-3);
  EXPECT_LT(tone_amplitude(signal, 0.05), 1e-3);
  EXPECT_NEAR(dominant_frequency(signal), 0.0123, 1e-5);
  EXPECT_NEAR(zero_crossing_frequency(signal), 0.0123, 1e-6);
  // The RMS of a sine is its amplitude over √2.
  EXPECT_NEAR(rms(signal), 0.5 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(peak(signal), 0.5, 1e-3);
}

TEST(Spectrum, CentroidFollowsBrightnessAndCorrelationTellsChannelsApart) {
  const auto low = sine(0.01, 0.5, 8192);
  const auto high = sine(0.1, 0.5, 8192);
  EXPECT_NEAR(spectral_centroid(low), 0.01, 0.002);
  std::vector<float> both(low.size());
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = low[i] + high[i];
  EXPECT_NEAR(spectral_centroid(both), 0.055, 0.005);  // equal powers: halfway

  std::vector<float> inverted(low.size());
  for (std::size_t i = 0; i < low.size(); ++i) inverted[i] = -0.3f * low[i];
  EXPECT_NEAR(correlation(low, low), 1.0, 1e-9);
  // Pearson correlation ignores scale, so an inverted copy at 0.3 amplitude still gives exactly
  // -1.
  EXPECT_NEAR(correlation(low, inverted), -1.0, 1e-9);
  EXPECT_NEAR(correlation(low, high), 0.0, 0.02);
}

}  // namespace
}  // namespace mosswork::testing
