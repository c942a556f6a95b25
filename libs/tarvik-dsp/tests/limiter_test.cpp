#include "tarvik-dsp/limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "support/testing/alloc_guard.h"

namespace tarvik::dsp {
namespace {

constexpr double PI = std::numbers::pi;

TEST(Limiter, LooksAheadTwoMilliseconds) {
  // An impulse below the ceiling comes out unchanged exactly the look-ahead later.
  const struct {
    float rate;
    int frames;
  } cases[] = {{48000.0f, 96}, {44100.0f, 88}, {8000.0f, 16}, {96000.0f, 192}, {768000.0f, 1536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    Limiter limiter(c.rate);
    EXPECT_EQ(limiter.lookahead(), static_cast<std::uint32_t>(c.frames));
    int arrival = -1;
    for (int i = 0; i < 2 * c.frames + 10; ++i) {
      const StereoFrame out = limiter.process(i == 0 ? 0.5f : 0.0f, i == 0 ? -0.25f : 0.0f);
      if (out.left != 0.0f || out.right != 0.0f) {
        EXPECT_EQ(arrival, -1) << "second arrival at " << i;
        arrival = i;
        EXPECT_EQ(out.left, 0.5f);
        EXPECT_EQ(out.right, -0.25f);
      }
    }
    EXPECT_EQ(arrival, c.frames);
  }
}

TEST(Limiter, QuietSignalPassesUntouched) {
  Limiter limiter(48000.0f);
  std::vector<float> in;
  for (int i = 0; i < 20000; ++i) in.push_back(0.9f * static_cast<float>(std::sin(2.0 * PI * 440.0 / 48000.0 * i)));
  for (int i = 0; i < 20000; ++i) {
    const StereoFrame out = limiter.process(in[i], 0.5f);
    ASSERT_EQ(out.left, i >= 96 ? in[i - 96] : 0.0f) << i;
    ASSERT_EQ(out.right, i >= 96 ? 0.5f : 0.0f) << i;
  }
}

TEST(Limiter, OutputNeverExceedsFullScale) {
  // Loud sines, bursts and clicks at several rates; the limited output never
  // passes ±1, and steady material is held at the ceiling.
  for (float rate : {8000.0f, 44100.0f, 48000.0f, 192000.0f}) {
    for (float amplitude : {1.0f, 1.862f, 4.0f, 30.0f}) {
      SCOPED_TRACE(rate);
      SCOPED_TRACE(amplitude);
      Limiter limiter(rate);
      std::uint32_t noise = 0x12345u;
      double settled_peak = 0.0;
      const int n = static_cast<int>(rate);  // one second
      for (int i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float click = (i % 5000 == 17) ? amplitude * 2.0f : 0.0f;
        const float burst = (i / 3000) % 2 ? amplitude * (static_cast<float>(noise >> 8) * 0x1p-23f - 1.0f) : 0.0f;
        const float l = amplitude * static_cast<float>(std::sin(2.0 * PI * 1000.0 / rate * i));
        const StereoFrame out = limiter.process(l + click, burst - click);
        ASSERT_LE(std::fabs(out.left), 1.0f) << i;
        ASSERT_LE(std::fabs(out.right), 1.0f) << i;
        if (i > n / 2) settled_peak = std::fmax(settled_peak, std::fabs(out.left));
      }
      EXPECT_GT(settled_peak, 0.8);
    }
  }
}

TEST(Limiter, SteadySineSettlesAtTheCeiling) {
  Limiter limiter(48000.0f);
  double peak = 0.0;
  for (int i = 0; i < 96000; ++i) {
    const StereoFrame out = limiter.process(1.862f * static_cast<float>(std::sin(2.0 * PI * 1000.0 / 48000.0 * i)), 0.0f);
    if (i >= 48000) peak = std::fmax(peak, std::fabs(out.left));
  }
  EXPECT_NEAR(peak, Limiter::CEILING, 0.005);
}

TEST(Limiter, SinglePeakIsCaughtAndGainRecoversWithTheRelease) {
  // A lone sample of 2.0 over a steady 0.25 tone bed (which never needs limiting):
  // the peak comes out at no more than full scale, the bed dips, and the dip heals
  // with a 100 ms time constant once the peak has left the look-ahead window.
  constexpr float rate = 48000.0f;
  Limiter limiter(rate);
  std::vector<float> out;
  for (int i = 0; i < 48000; ++i) {
    const float x = i == 1000 ? 2.0f : 0.25f;
    out.push_back(limiter.process(x, x).left);
  }
  EXPECT_LE(out[1096], 1.0f);
  EXPECT_GT(out[1096], 0.9f);
  // Just before the peak is output the gain has moved most of the way toward 0.931 / 2.
  const double gain_at_peak = out[1095] / 0.25;
  EXPECT_LT(gain_at_peak, 0.75);
  EXPECT_GT(gain_at_peak, 0.4655);
  // The window releases the peak 97 frames after it entered; the delayed output
  // shows that gain 96 frames later still.
  const int released = 1000 + 97 + 96;
  const double deficit = 1.0 - out[released] / 0.25;
  const double after_100ms = 1.0 - out[released + 4800] / 0.25;
  EXPECT_NEAR(after_100ms / deficit, std::exp(-1.0), 0.01);
  EXPECT_NEAR(out.back(), 0.25f, 1e-4f);
}

TEST(Limiter, ResetClearsTheDelay) {
  Limiter limiter(48000.0f);
  for (int i = 0; i < 5000; ++i) limiter.process(3.0f, -3.0f);
  limiter.reset();
  for (int i = 0; i < 200; ++i) {
    const StereoFrame out = limiter.process(0.5f, 0.5f);
    ASSERT_EQ(out.left, i < 96 ? 0.0f : 0.5f) << i;  // silence for the look-ahead, then unity gain
  }
}

TEST(Limiter, NonNumbersNeitherPassNorStick) {
  Limiter limiter(48000.0f);
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (int i = 0; i < 48000; ++i) {
    const float x = (i == 100 || i == 101) ? bad[i - 100] : 0.5f;
    const StereoFrame out = limiter.process(x, i == 102 ? bad[0] : 0.5f);
    ASSERT_TRUE(std::isfinite(out.left)) << i;
    ASSERT_TRUE(std::isfinite(out.right)) << i;
    ASSERT_LE(std::fabs(out.left), 1.0f);
  }
  // Half a second later the gain is back to unity.
  EXPECT_NEAR(limiter.process(0.5f, 0.5f).left, 0.5f, 1e-3f);
}

TEST(Limiter, ProcessingAndResetDoNotAllocate) {
  Limiter limiter(96000.0f);
  mosswork::testing::AllocationGuard guard;
  float sum = 0.0f;
  for (int i = 0; i < 10000; ++i) sum += limiter.process(static_cast<float>(i % 13) * 0.3f, -1.5f).left;
  limiter.reset();
  for (int i = 0; i < 100; ++i) sum += limiter.process(1.5f, 0.0f).left;
  EXPECT_EQ(guard.allocations(), 0u);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace tarvik::dsp
