#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace mosswork::testing {
namespace {

TEST(Spectrum, MeasuresToneLevelAndPitch) {
  const auto signal = sine(0.0123, 0.5, 8192);
  EXPECT_NEAR(tone_amplitude(signal, 0.0123), 0.5, 1e-3);
  EXPECT_LT(tone_amplitude(signal, 0.05), 1e-3);
  EXPECT_NEAR(dominant_frequency(signal), 0.0123, 1e-5);
  EXPECT_NEAR(zero_crossing_frequency(signal), 0.0123, 1e-6);
  EXPECT_NEAR(rms(signal), 0.5 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(peak(signal), 0.5, 1e-3);
}

}  // namespace
}  // namespace mosswork::testing
