/*
 * Tests the Chorus unit by running stereo buffers through testing::run and measuring slices of the
 * output with the sound_measures helpers. The tests cover the delay and wet gain at depth zero,
 * the opposite pitch bends of the two channels, the hiss level at two sample rates, the jump of
 * the first settings after reset, and recovery from non-finite input. Each test builds a fresh
 * Chorus and calls set_params before any processing.
 */
#include "engine/korvo_core_dsp/chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/korvo_core_dsp/tests/fx_test_util.h"
#include "support/testing/sound_measures.h"

namespace korvo {
namespace {

using mosswork::testing::rms;
using mosswork::testing::tone_amplitude;
using mosswork::testing::zero_crossing_frequency;
using testing::Stereo;

// At this rate 1 ms is 48 samples, so 3.505 ms is 168.24 samples.
constexpr float RATE = 48000.0f;

// Copies the half-open range [begin, end); callers must keep begin <= end <= v.size().
std::vector<float> slice(const std::vector<float>& v, std::size_t begin, std::size_t end) {
  return std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(begin), v.begin() + static_cast<std::ptrdiff_t>(end));
}

TEST(Chorus, DepthZeroDelaysByThreeAndAHalfMillisecondsWithWetGain) {
  Chorus c(RATE);
  c.set_params(0.6f, 0.0f, 1.0f, 0.0f, 0.3f, true);  // drift on, no noise
  const std::size_t n = 4800;
  Stereo s(n);
  s.left[100] = 0.5f;
  s.right[100] = 0.5f;
  testing::run(c, s);
  // 3.505 ms is 168 samples; the slow drift moves it by at most 3 %, the line's filters add a little.
  const auto lag_l = static_cast<double>(testing::peak_index(s.left, 0, n)) - 100.0;
  const auto lag_r = static_cast<double>(testing::peak_index(s.right, 0, n)) - 100.0;
  EXPECT_NEAR(lag_l, 170.0, 8.0);
  EXPECT_NEAR(lag_r, 170.0, 8.0);

  // A quiet low tone comes out at the wet gain of 1.15.
  Chorus tone(RATE);
  tone.set_params(0.6f, 0.0f, 1.0f, 0.0f, 0.0f, true);
  const std::size_t m = 19200;
  Stereo t(m);
  t.left = testing::sine(200.0 / RATE, 0.05, m);
  t.right = t.left;
  testing::run(tone, t);
  // Skips the first 0.1 s so the line is full. The expected amplitude is 1.15 × 0.05 = 0.0575,
  // within 0.002.
  EXPECT_NEAR(tone_amplitude(slice(t.left, 4800, m), 200.0 / RATE), 1.15 * 0.05, 0.002);
}

TEST(Chorus, LfoBendsThePitchOfTheTwoChannelsInOppositeDirections) {
  // Depth 1 at 1 Hz: each delay moves 3.69 ms per half second, a pitch change of 0.738 %.
  Chorus c(RATE);
  c.set_params(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, true);
  const std::size_t n = 48000;
  Stereo s(n);
  s.left = testing::sine(1000.0 / RATE, 0.1, n);
  s.right = s.left;
  testing::run(c, s);
  // zero_crossing_frequency gives cycles per sample, and RATE turns that into Hz. The windows
  // 0.1–0.4 s and 0.6–0.9 s lie inside the two halves of the 1 Hz cycle.
  const double rising_l = zero_crossing_frequency(slice(s.left, 4800, 19200)) * RATE;
  const double rising_r = zero_crossing_frequency(slice(s.right, 4800, 19200)) * RATE;
  const double falling_l = zero_crossing_frequency(slice(s.left, 28800, 43200)) * RATE;
  const double falling_r = zero_crossing_frequency(slice(s.right, 28800, 43200)) * RATE;
  // First half cycle: the left delay grows (pitch down), the right shrinks (pitch up).
  EXPECT_NEAR(rising_l, 992.6, 0.5);
  EXPECT_NEAR(rising_r, 1007.4, 0.5);
  EXPECT_NEAR(falling_l, 1007.4, 0.5);
  EXPECT_NEAR(falling_r, 992.6, 0.5);
}

TEST(Chorus, SilentInputGivesTheSameQuietHissAtAnyRate) {
  // Renders one second of silence at the given rate and measures the RMS after the first quarter
  // second.
  auto hiss = [](float rate) {
    Chorus c(rate);
    c.set_params(0.6f, 0.5f, 1.0f, 0.0625f, 0.3f, true);
    const auto n = static_cast<std::size_t>(rate);
    Stereo s(n);
    testing::run(c, s);
    return rms(slice(s.left, n / 4, n));
  };
  const double at48 = hiss(48000.0f);
  const double at96 = hiss(96000.0f);
  EXPECT_GT(at48, 0.0);
  EXPECT_LT(mosswork::testing::to_db(at48), -60.0);
  // A ratio within 15 % of 1 means the hiss level does not scale with the sample rate.
  EXPECT_NEAR(at96 / at48, 1.0, 0.15);
}

TEST(Chorus, AfterResetTheFirstSettingsJump) {
  Chorus c(RATE);
  c.set_params(0.6f, 0.5f, 0.2f, 0.0625f, 0.3f, true);
  // After reset the mix reads 0 and the unit is inactive. The next set_params puts the mix
  // straight at 0.8 instead of gliding towards it.
  c.reset();
  EXPECT_EQ(c.mix(), 0.0f);
  EXPECT_FALSE(c.active());
  c.set_params(0.6f, 0.5f, 0.8f, 0.0625f, 0.3f, true);
  EXPECT_EQ(c.mix(), 0.8f);
}

TEST(Chorus, RecoversAfterABlockOfNonFiniteInput) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Chorus c(RATE);
    c.set_params(0.6f, 0.5f, 1.0f, 0.0625f, 0.3f, true);
    const std::size_t n = 9600;
    Stereo s(n);
    s.left = testing::sine(440.0 / RATE, 0.5, n);
    s.right = s.left;
    // Writes 256 bad frames from frame 1000. From 0.1 s on, a 0.5 input must again reach above 0.3
    // at the output.
    for (std::size_t i = 1000; i < 1256; ++i) s.left[i] = s.right[i] = bad;
    testing::run(c, s);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    EXPECT_GT(testing::max_abs(s.left, 4800, n), 0.3);
    EXPECT_GT(testing::max_abs(s.right, 4800, n), 0.3);
  }
}

}  // namespace
}  // namespace korvo
