#include "engine/korvo_core_dsp/phaser.h"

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

// Magnitude response (dB) of the phaser's left channel from its impulse response.
std::vector<double> left_response_db(Phaser& p, std::size_t n) {
  Stereo s(n);
  s.left[0] = 1.0f;
  testing::run(p, s);
  // Rectangular-window DFT magnitude at bins 1..n/2.
  std::vector<double> out(n / 2);
  for (std::size_t k = 1; k < n / 2; ++k) {
    double re = 0.0, im = 0.0;
    const double w = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    for (std::size_t i = 0; i < 2048 && i < n; ++i) {  // the response has died out long before
      re += s.left[i] * std::cos(w * static_cast<double>(i));
      im -= s.left[i] * std::sin(w * static_cast<double>(i));
    }
    out[k] = db(std::hypot(re, im));
  }
  return out;
}

TEST(Phaser, FullWetWithoutFeedbackIsAnAllpass) {
  Phaser p(RATE);
  p.set_params(0.5f, 0.0f, 0.0f, 1.0f, 1.0f, true);
  const std::size_t n = 4096;
  const auto response = left_response_db(p, n);
  for (std::size_t k = 1; k < n / 2; k += 7) {
    ASSERT_NEAR(response[k], 0.0, 0.05) << "bin " << k;
  }
}

TEST(Phaser, SweepingFullWetKeepsEveryToneAtItsLevel) {
  const std::size_t n = 96000;
  for (double hz : {100.0, 600.0, 3000.0}) {
    Phaser p(RATE);
    p.set_params(2.0f, 1.0f, 0.0f, 1.0f, 1.0f, true);
    Stereo s(n);
    s.left = testing::sine(hz / RATE, 0.5, n);
    s.right = s.left;
    testing::run(p, s);
    const std::vector<float> tail(s.left.begin() + 4800, s.left.end());
    EXPECT_NEAR(mosswork::testing::rms(tail), 0.5 / std::sqrt(2.0), 0.01) << hz << " Hz";
  }
}

TEST(Phaser, HalfMixCutsTwoNotches) {
  Phaser p(RATE);
  p.set_params(0.5f, 0.0f, 0.0f, 1.0f, 0.5f, true);
  const std::size_t n = 16384;  // 2.93 Hz per bin
  const auto response = left_response_db(p, n);
  const double hz_per_bin = RATE / static_cast<double>(n);
  // The two deepest local minima below 10 kHz.
  std::vector<std::pair<double, double>> dips;
  for (std::size_t k = 2; k + 1 < n / 2 && k * hz_per_bin < 10000.0; ++k) {
    if (response[k] < response[k - 1] && response[k] <= response[k + 1]) dips.emplace_back(response[k], k * hz_per_bin);
  }
  ASSERT_GE(dips.size(), 2u);
  std::sort(dips.begin(), dips.end());
  double lo = std::min(dips[0].second, dips[1].second);
  double hi = std::max(dips[0].second, dips[1].second);
  EXPECT_NEAR(lo, 249.0, 12.0);
  EXPECT_NEAR(hi, 1449.0, 60.0);
  EXPECT_NEAR(dips[0].first, -14.5, 0.7);
  EXPECT_NEAR(dips[1].first, -14.5, 0.7);
  // Peaks of +1.5 dB between and below the notches.
  EXPECT_NEAR(response[1], 1.49, 0.1);
  EXPECT_NEAR(response[static_cast<std::size_t>(600.0 / hz_per_bin)], 1.49, 0.2);
  if (dips.size() > 2) {
    EXPECT_GT(dips[2].first, -3.0);  // no third notch
  }
}

TEST(Phaser, DepthSweepsTheNotchAndStereoOpposesTheChannels) {
  // Rate 1 Hz, depth 1: the centre swings from 150 Hz to 2400 Hz; with stereo 1 the
  // right channel is half a cycle ahead. Measure how a 600 Hz tone is shifted in phase
  // by each channel at the moment the left sweep is lowest.
  Phaser p(RATE);
  p.set_params(1.0f, 1.0f, 0.0f, 1.0f, 1.0f, true);
  // Left centre is lowest at LFO phase 0 (one full cycle = 48000 frames).
  const std::size_t n = 48000 + 1;
  Stereo s(n);
  s.left = testing::sine(300.0 / RATE, 0.5, n);
  s.right = s.left;
  testing::run(p, s);
  // At 300 Hz a cascade centred at 150 Hz has turned the phase far more than one centred
  // at 2400 Hz, so the two channels differ clearly; with stereo 0 they would match.
  const std::vector<float> l(s.left.end() - 960, s.left.end());
  const std::vector<float> r(s.right.end() - 960, s.right.end());
  double diff = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) diff = std::fmax(diff, std::fabs(l[i] - r[i]));
  EXPECT_GT(diff, 0.3);

  Phaser mono(RATE);
  mono.set_params(1.0f, 1.0f, 0.0f, 0.0f, 1.0f, true);
  Stereo m(n);
  m.left = testing::sine(300.0 / RATE, 0.5, n);
  m.right = m.left;
  testing::run(mono, m);
  double mono_diff = 0.0;
  for (std::size_t i = n - 960; i < n; ++i) mono_diff = std::fmax(mono_diff, std::fabs(m.left[i] - m.right[i]));
  EXPECT_LT(mono_diff, 0.15);  // only the small spread between the channels' stages
}

TEST(Phaser, StrongNegativeFeedbackStaysBounded) {
  Phaser p(RATE);
  p.set_params(3.0f, 1.0f, -0.9f, 1.0f, 1.0f, true);
  const std::size_t n = 48000;
  Stereo s(n);
  s.left = testing::noise(n, 4.0f);
  s.right = testing::noise(n, 4.0f, 99);
  testing::run(p, s);
  EXPECT_LT(testing::max_abs(s.left, 0, n), 20.0);
  EXPECT_LT(testing::max_abs(s.right, 0, n), 20.0);
}

TEST(Phaser, RecoversAfterABlockOfNonFiniteInput) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Phaser p(RATE);
    p.set_params(0.5f, 0.7f, 0.7f, 1.0f, 1.0f, true);
    const std::size_t n = 9600;
    Stereo s(n);
    s.left = testing::sine(440.0 / RATE, 0.5, n);
    s.right = s.left;
    for (std::size_t i = 1000; i < 1256; ++i) s.left[i] = s.right[i] = bad;
    testing::run(p, s);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    EXPECT_GT(testing::max_abs(s.left, 4800, n), 0.1);
    EXPECT_GT(testing::max_abs(s.right, 4800, n), 0.1);
  }
}

TEST(Phaser, MixStepGlidesOverThirtyMilliseconds) {
  Phaser p(RATE);
  p.set_params(0.5f, 0.7f, 0.0f, 1.0f, 0.0f, true);
  p.set_params(0.5f, 0.7f, 0.0f, 1.0f, 1.0f, true);
  EXPECT_EQ(p.mix(), 0.0f);
  auto run_frames = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      float l = 0.0f, r = 0.0f;
      p.process(l, r);
    }
  };
  run_frames(1440);  // one time constant
  EXPECT_NEAR(p.mix(), 1.0f - std::exp(-1.0f), 0.01f);
  run_frames(9600 - 1440);
  EXPECT_GT(p.mix(), 0.998f);
  run_frames(14400);  // snapped to the target by 0.5 s
  EXPECT_EQ(p.mix(), 1.0f);
}

}  // namespace
}  // namespace korvo
