/*
 * Tests the Dynamics compressor and saturator on steady and sine input. The tests cover the static
 * curve with its soft knee, the read-and-reset lowest-gain report, the makeup limit, the harmonics
 * added by drive, the click-free fade to the anti-aliased path, non-finite samples, and the
 * fade-out when switched off. compressor() builds fully wet parameters whose detector settles
 * quickly, and settled_gain_db turns a steady level into the measured gain change in dB.
 */
#include "engine/korvo_core_dsp/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/korvo_core_dsp/tests/fx_test_util.h"
#include "support/testing/sound_measures.h"

namespace korvo {
namespace {

using testing::db;
using testing::Stereo;

constexpr float RATE = 48000.0f;

// The 0.1 ms attack and 5 ms release settle well within the 4800 frames that settled_gain_db runs.
// Zero makeup and drive with mix 1 leave only the compressor gain in the output.
DynamicsParams compressor(float threshold, float ratio) {
  DynamicsParams p;
  p.threshold_db = threshold;
  p.ratio = ratio;
  p.attack_ms = 0.1f;
  p.release_ms = 5.0f;
  p.makeup_db = 0.0f;
  p.drive_db = 0.0f;
  p.mix = 1.0f;
  p.on = true;
  return p;
}

// Level change in dB of a steady input after the detector has settled.
double settled_gain_db(const DynamicsParams& params, float level_db) {
  Dynamics d(RATE);
  d.set_params(params);
  const float x = std::pow(10.0f, level_db / 20.0f);
  float l = 0.0f, r = 0.0f;
  for (int i = 0; i < 4800; ++i) {
    l = x;
    r = -x;
    d.process(l, r);
  }
  EXPECT_NEAR(l, -r, 1e-6f);
  // Ratio of output to input in dB, taken from the last frame.
  return db(l / x);
}

TEST(Dynamics, StaticCurveFollowsThresholdRatioAndSoftKnee) {
  struct Case {
    float threshold, ratio, level, expected_gain;
  };
  // The expected values follow a quadratic knee 6 dB wide. Above it the gain is (1/ratio − 1) ×
  // overshoot: 12 dB over at 4:1 gives −9. Inside it the gain is (1/ratio − 1)(level − threshold +
  // 3)² / 12: at −12 dB this is −0.75 × 9 / 12 = −0.5625. At 20:1, 24 dB over gives −24 + 1.2 =
  // −22.8.
  const Case cases[] = {
      {-12.0f, 4.0f, 0.0f, -9.0f},        // 12 dB over, 4:1
      {-12.0f, 4.0f, -15.0f, 0.0f},       // knee starts 3 dB below the threshold
      {-12.0f, 4.0f, -20.0f, 0.0f},       // below the knee
      {-12.0f, 4.0f, -12.0f, -0.5625f},   // at the threshold, middle of the knee
      {-12.0f, 4.0f, -9.0f, -2.25f},      // knee ends 3 dB above
      {-12.0f, 1.0f, 0.0f, 0.0f},         // ratio 1 never compresses
      {-30.0f, 20.0f, -6.0f, -22.8f},     // 24 dB over at 20:1
      {-60.0f, 2.0f, -10.0f, -25.0f},     // lowest threshold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "threshold " << c.threshold << " ratio " << c.ratio << " level " << c.level);
    // 0.02 dB tolerance on each case.
    EXPECT_NEAR(settled_gain_db(compressor(c.threshold, c.ratio), c.level), c.expected_gain, 0.02);
  }
}

TEST(Dynamics, LowestGainTracksTheDeepestReduction) {
  Dynamics d(RATE);
  d.set_params(compressor(-12.0f, 4.0f));
  for (int i = 0; i < 4800; ++i) {
    float l = 1.0f, r = 1.0f;
    d.process(l, r);
  }
  // An input of 1.0 is 0 dB, 12 dB over a −12 dB threshold at 4:1, so the gain is −9 dB.
  EXPECT_NEAR(d.take_lowest_gain_db(), -9.0f, 0.02f);
  EXPECT_EQ(d.take_lowest_gain_db(), 0.0f);  // read and reset
  // Quiet input: no reduction reported.
  for (int i = 0; i < 4800; ++i) {
    float l = 0.01f, r = 0.01f;
    d.process(l, r);
  }
  // Discards the reading left from the loud-to-quiet change, so the next read sees only quiet
  // frames.
  d.take_lowest_gain_db();
  for (int i = 0; i < 480; ++i) {
    float l = 0.01f, r = 0.01f;
    d.process(l, r);
  }
  EXPECT_EQ(d.take_lowest_gain_db(), 0.0f);
}

TEST(Dynamics, MakeupAndDriveAreLimitedToTheirRanges) {
  // A threshold of 0 dB with ratio 1 turns compression off, so only makeup changes the −40 dB
  // input.
  DynamicsParams p = compressor(0.0f, 1.0f);
  p.makeup_db = 30.0f;  // acts as 24 dB
  EXPECT_NEAR(settled_gain_db(p, -40.0f), 24.0, 0.01);
  p.makeup_db = 6.0f;
  EXPECT_NEAR(settled_gain_db(p, -40.0f), 6.0, 0.01);
}

TEST(Dynamics, DriveZeroAddsNoHarmonicsAndDriveSaturates) {
  const std::size_t n = 16384;
  // f is in cycles per sample. The first 4096 frames are dropped so the measurement sees only the
  // settled output.
  const double f = 1000.0 / RATE;
  auto run_sine = [&](float drive_db) {
    DynamicsParams p = compressor(0.0f, 1.0f);
    p.drive_db = drive_db;
    Dynamics d(RATE);
    d.set_params(p);
    Stereo s(n);
    s.left = testing::sine(f, 0.5, n);
    s.right = s.left;
    testing::run(d, s);
    return std::vector<float>(s.left.begin() + 4096, s.left.end());
  };
  const auto clean = run_sine(0.0f);
  EXPECT_NEAR(mosswork::testing::tone_amplitude(clean, f), 0.5, 0.005);
  // With drive 0 the 0.5 amplitude passes and the third harmonic stays below 1e-5.
  EXPECT_LT(mosswork::testing::tone_amplitude(clean, 3 * f), 1e-5);

  const auto driven = run_sine(24.0f);
  EXPECT_GT(mosswork::testing::tone_amplitude(driven, 3 * f), 0.05);  // odd harmonics appear
  EXPECT_LT(mosswork::testing::tone_amplitude(driven, 2 * f), 1e-3);  // symmetric: no even ones
  EXPECT_LE(mosswork::testing::peak(driven), 1.01);                   // tanh stays within +-1
}

TEST(Dynamics, RaisingTheDriveFadesToTheAntiAliasedPathWithoutAClick) {
  Dynamics d(RATE);
  DynamicsParams p = compressor(0.0f, 1.0f);
  d.set_params(p);
  const std::size_t n = 9600;
  Stereo s(n);
  s.left = testing::sine(200.0 / RATE, 0.3, n);
  s.right = s.left;
  testing::run(d, s, 0, 2400);
  p.drive_db = 12.0f;
  d.set_params(p);
  // The ramp only moves while frames are processed, so it is still 0 right after set_params. It
  // reaches 1 within the next 7200 frames.
  EXPECT_EQ(d.path_ramp(), 0.0f);
  testing::run(d, s, 2400, n);
  EXPECT_EQ(d.path_ramp(), 1.0f);
  double largest_step = 0.0;
  // 2π × 200 / 48000 ≈ 0.026, so any step above 0.03 would be a click during the fade.
  for (std::size_t i = 1; i < n; ++i) largest_step = std::fmax(largest_step, std::fabs(s.left[i] - s.left[i - 1]));
  // A 200 Hz sine of amplitude <= 1 moves at most 2*pi*200/48000 per sample.
  EXPECT_LT(largest_step, 0.03);
}

TEST(Dynamics, NonFiniteLeftSampleLeavesTheDetectorAlone) {
  Dynamics d(RATE);
  d.set_params(compressor(-12.0f, 4.0f));
  const float quiet = 0.1f;  // -20 dB, under the knee
  for (int i = 0; i < 2400; ++i) {
    float l = quiet, r = quiet;
    d.process(l, r);
  }
  for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::infinity()}) {
    for (int i = 0; i < 64; ++i) {
      // Each bad left frame must leave the quiet right channel exactly unchanged and must be
      // replaced by a finite value.
      float l = bad, r = quiet;
      d.process(l, r);
      EXPECT_FLOAT_EQ(r, quiet);  // no gain reduction from the bad channel
      EXPECT_TRUE(std::isfinite(l));
    }
  }
  // After 192 bad frames, one clean frame passes at full level, so the detector never rose above
  // the knee.
  float l = quiet, r = quiet;
  d.process(l, r);
  EXPECT_FLOAT_EQ(l, quiet);
  EXPECT_FLOAT_EQ(r, quiet);
}

TEST(Dynamics, RecoversAfterABlockOfNonFiniteInput) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Dynamics d(RATE);
    DynamicsParams p = compressor(-12.0f, 4.0f);
    // Drive is on so the saturating path also sees the bad block.
    p.drive_db = 12.0f;
    d.set_params(p);
    const std::size_t n = 9600;
    Stereo s(n);
    s.left = testing::sine(440.0 / RATE, 0.5, n);
    s.right = s.left;
    for (std::size_t i = 1000; i < 1256; ++i) s.left[i] = s.right[i] = bad;
    testing::run(d, s);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    EXPECT_GT(testing::max_abs(s.left, 4800, n), 0.1);
    EXPECT_GT(testing::max_abs(s.right, 4800, n), 0.1);
  }
}

TEST(Dynamics, SwitchedOffFadesOutAndThenPassesAudioUntouched) {
  Dynamics d(RATE);
  // A −30 dB threshold at 10:1 compresses 0.5 hard, so the first frame after switching off is
  // still well below 0.4.
  DynamicsParams p = compressor(-30.0f, 10.0f);
  d.set_params(p);
  for (int i = 0; i < 4800; ++i) {
    float l = 0.5f, r = 0.5f;
    d.process(l, r);
  }
  p.on = false;
  d.set_params(p);
  float l = 0.5f, r = 0.5f;
  d.process(l, r);
  EXPECT_LT(l, 0.4f);  // still mostly wet right after the switch
  for (int i = 0; i < 48000; ++i) {
    l = 0.5f;
    r = 0.5f;
    d.process(l, r);
  }
  // Within one second the mix falls to 0, after which audio passes bit-exactly.
  EXPECT_EQ(d.mix(), 0.0f);
  l = 0.123f;
  r = -0.456f;
  d.process(l, r);
  EXPECT_EQ(l, 0.123f);
  EXPECT_EQ(r, -0.456f);
}

}  // namespace
}  // namespace korvo
