#include "engine/korvo_core_dsp/delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/korvo_core_dsp/tests/fx_test_util.h"

namespace korvo {
namespace {

using testing::Stereo;

constexpr float RATE = 48000.0f;

// A delay whose time jumps straight to the first setting (as after a chain reset).
PingPongDelay fresh_delay(float time_ms, float feedback, bool pingpong, float rate = RATE) {
  PingPongDelay d(rate);
  d.reset();
  d.set_params(time_ms, feedback, 0.3f, 1.0f, true, pingpong);
  return d;
}

TEST(PingPongDelay, PingPongEchoesAlternateSidesAtTheDelayTime) {
  PingPongDelay d = fresh_delay(250.0f, 0.5f, true);
  const std::size_t n = 12000 * 4;
  Stereo s(n);
  s.left[0] = 1.0f;
  testing::run(d, s);
  // First echo on the right after 12000 frames (one more for the read before the write).
  EXPECT_EQ(testing::peak_index(s.right, 1, n), 12001u);
  EXPECT_NEAR(s.right[12001], 1.0f, 1e-5f);
  EXPECT_LT(testing::max_abs(s.left, 1, 24000), 1e-6);
  // Second echo back on the left, scaled by the feedback and the feedback lowpass.
  EXPECT_EQ(testing::peak_index(s.left, 1, n), 24002u);
  EXPECT_NEAR(s.left[24002], 0.35f, 0.01f);
  EXPECT_LT(testing::max_abs(s.right, 12010, 36000), 0.01);
  // Third on the right.
  EXPECT_EQ(testing::peak_index(s.right, 24010, n), 36003u);
}

TEST(PingPongDelay, WithoutPingPongEchoesStayOnTheirSide) {
  PingPongDelay d = fresh_delay(100.0f, 0.6f, false);
  const std::size_t n = 4800 * 4;
  Stereo s(n);
  s.left[0] = 1.0f;
  testing::run(d, s);
  EXPECT_EQ(testing::max_abs(s.right, 0, n), 0.0);
  EXPECT_EQ(testing::peak_index(s.left, 1, 9000), 4801u);
  EXPECT_EQ(testing::peak_index(s.left, 4900, 14000), 9602u);
}

TEST(PingPongDelay, TimeIsLimitedToFourSeconds) {
  PingPongDelay d = fresh_delay(5000.0f, 0.0f, false);
  const std::size_t n = 4 * 48000 + 200;
  Stereo s(n);
  s.left[0] = 1.0f;
  testing::run(d, s);
  EXPECT_EQ(testing::peak_index(s.left, 1, n), 4u * 48000u + 1u);
  // At 44.1 kHz the line still holds the full 4 s.
  PingPongDelay low(44100.0f);
  EXPECT_GE(low.ring_length(), 4u * 44100u + 4u);
}

TEST(PingPongDelay, FirstTimeAfterBuildGlidesFromTheDefault) {
  PingPongDelay d(RATE);
  d.set_params(100.0f, 0.0f, 0.3f, 1.0f, true, false);
  float l = 0.0f, r = 0.0f;
  d.process(l, r);
  EXPECT_GT(d.time_samples(), 0.3f * RATE);  // starts near 0.375 s
  for (int i = 0; i < 96000; ++i) {
    l = r = 0.0f;
    d.process(l, r);
  }
  EXPECT_NEAR(d.time_samples(), 4800.0f, 0.01f);
}

TEST(PingPongDelay, DcDoesNotBuildUpInTheFeedbackLoop) {
  PingPongDelay d = fresh_delay(10.0f, 0.95f, false);
  const std::size_t n = 10 * 48000;
  Stereo s(n);
  std::fill(s.left.begin(), s.left.end(), 0.5f);
  testing::run(d, s);
  // Without the blocker the loop would settle near 0.5 / (1 - 0.95) = 10.
  EXPECT_LT(testing::max_abs(s.left, n - 48000, n), 1.0);
}

TEST(PingPongDelay, SwitchingOnAfterAFadeStartsFromEmptyLines) {
  PingPongDelay d = fresh_delay(100.0f, 0.9f, false);
  const std::size_t n = 48000;
  Stereo s(n);
  s.left = testing::noise(n, 0.5f);
  testing::run(d, s);
  d.set_params(100.0f, 0.9f, 0.3f, 1.0f, false, false);
  // Fades out; like the chain, stop calling it once it is inactive.
  for (int i = 0; i < 48000 && d.active(); ++i) {
    float l = 0.0f, r = 0.0f;
    d.process(l, r);
  }
  ASSERT_FALSE(d.active());
  d.set_params(100.0f, 0.9f, 0.3f, 1.0f, true, false);
  Stereo after(9600);
  testing::run(d, after);
  EXPECT_EQ(testing::max_abs(after.left, 0, after.size()), 0.0);
}

// Turning the delay on or resetting it must not sweep its rings in one sample
// call (two 16 MiB rings at 768 kHz): a clear leaves the memory as it is and
// only the samples written since read back.
TEST(DelayRing, ClearForgetsTheSamplesWithoutSweepingTheMemory) {
  PingPongDelay top(768000.0f);
  DelayRing ring(top.ring_length());
  ASSERT_EQ(ring.length, 1u << 22);
  for (std::uint32_t i = 0; i < ring.length; ++i) ring.push(1.0f);
  ring.clear();
  EXPECT_EQ(std::count(ring.ring.begin(), ring.ring.end(), 1.0f), static_cast<std::ptrdiff_t>(ring.length));
  for (float t : {1.0f, 2.5f, 1000.0f, static_cast<float>(ring.length - 3)}) EXPECT_EQ(ring.read_cubic(t), 0.0f) << t;
  ring.push(0.5f);
  ring.push(0.25f);
  EXPECT_EQ(ring.at(0), 0.25f);
  EXPECT_EQ(ring.at(1), 0.5f);
  EXPECT_EQ(ring.at(2), 0.0f);
  EXPECT_EQ(ring.read_cubic(1.0f), 0.5f);
  EXPECT_EQ(ring.at(ring.length - 1), 0.0f);
}

TEST(PingPongDelay, AResetForgetsTheLinesAtTheHighestRate) {
  PingPongDelay d = fresh_delay(10.0f, 0.9f, true, 768000.0f);
  Stereo s(30000);
  s.left = testing::noise(s.size(), 0.5f);
  s.right = testing::noise(s.size(), 0.5f, 777);
  testing::run(d, s);
  ASSERT_GT(testing::max_abs(s.left, 20000, 30000), 0.1);
  d.reset();
  d.set_params(10.0f, 0.9f, 0.3f, 1.0f, true, true);
  Stereo after(20000);
  testing::run(d, after);
  EXPECT_EQ(testing::max_abs(after.left, 0, after.size()), 0.0);
  EXPECT_EQ(testing::max_abs(after.right, 0, after.size()), 0.0);
}

TEST(PingPongDelay, RecoversAfterABlockOfNonFiniteInput) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    PingPongDelay d = fresh_delay(50.0f, 0.8f, true);
    const std::size_t n = 48000;
    Stereo s(n);
    for (std::size_t i = 0; i < 256; ++i) s.left[i] = s.right[i] = bad;
    s.left[1000] = 1.0f;
    testing::run(d, s);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    // The click still echoes.
    EXPECT_GT(testing::max_abs(s.right, 1000 + 2400, 1000 + 2410), 0.9);
    EXPECT_GT(testing::max_abs(s.left, 1000 + 4800, 1000 + 4810), 0.2);
  }
}

}  // namespace
}  // namespace korvo
