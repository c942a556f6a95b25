#include "tarvik-dsp/steep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

namespace tarvik::dsp {
namespace {

using mosswork::testing::tone_amplitude;
using mosswork::testing::to_db;

constexpr double PI = std::numbers::pi;

// Runs a double-rate sine of `frequency` (cycles per double-rate sample) through a
// fresh decimator; returns `count` outputs after the filter has settled.
std::vector<float> decimate_sine(double frequency, std::size_t count) {
  SteepDownsampler down;
  std::vector<float> out;
  const std::size_t settle = 256;
  for (std::size_t n = 0; n < settle + count; ++n) {
    const float a = static_cast<float>(std::sin(2.0 * PI * frequency * static_cast<double>(2 * n)));
    const float b = static_cast<float>(std::sin(2.0 * PI * frequency * static_cast<double>(2 * n + 1)));
    const float y = down.process(a, b);
    if (n >= settle) out.push_back(y);
  }
  return out;
}

// Level in dB of a double-rate sine after decimation. Frequencies are chosen so
// the window holds whole cycles of the single-rate tone.
double decimator_gain_db(double frequency) {
  constexpr std::size_t n = 8192;
  const auto out = decimate_sine(frequency, n);
  return to_db(tone_amplitude(out, 2.0 * frequency));
}

TEST(SteepDownsampler, PassbandIsFlat) {
  // 0.02 ... 0.18 of the double rate, whole cycles of the decimated tone in the window.
  for (double cycles : {328.0, 983.0, 1638.0, 2294.0, 2949.0}) {
    const double f = cycles / 16384.0;
    SCOPED_TRACE(f);
    EXPECT_NEAR(decimator_gain_db(f), 0.0, 0.0007);
  }
}

TEST(SteepDownsampler, TransitionMatchesTheDesignPoints) {
  // Frequencies in cycles per double-rate sample and the intended level there.
  struct Point {
    double frequency;
    double db;
    double tolerance;
  };
  const Point points[] = {
      {0.19, -0.0074, 0.003}, {0.196, -0.1, 0.025}, {0.2055, -1.0, 0.25}, {0.2128, -3.0, 0.05}, {0.219, -6.0, 1.5},
  };
  double previous = 0.0;
  for (const Point& p : points) {
    SCOPED_TRACE(p.frequency);
    const double db = decimator_gain_db(p.frequency);
    EXPECT_NEAR(db, p.db, p.tolerance);
    EXPECT_LT(db, previous);  // falls steadily through the transition
    previous = db;
  }
}

TEST(SteepDownsampler, StopbandIsFarDown) {
  // Anything from the lower rate's Nyquist frequency up folds back into the band;
  // it must come out at least 82 dB down, 89.5 dB from 0.27 and 95 dB from 0.30.
  double worst_from_25 = -300.0, worst_from_27 = -300.0, worst_from_30 = -300.0;
  for (double f = 0.2501; f < 0.4999; f += 0.0013) {
    const double db = to_db(mosswork::testing::rms(decimate_sine(f, 4096)) * std::numbers::sqrt2);
    worst_from_25 = std::fmax(worst_from_25, db);
    if (f >= 0.27) worst_from_27 = std::fmax(worst_from_27, db);
    if (f >= 0.30) worst_from_30 = std::fmax(worst_from_30, db);
  }
  EXPECT_LE(worst_from_25, -82.0);
  EXPECT_LE(worst_from_27, -89.5);
  EXPECT_LE(worst_from_30, -95.0);
  // Just above the lower rate's Nyquist frequency.
  EXPECT_LE(to_db(mosswork::testing::rms(decimate_sine(0.2501, 4096)) * std::numbers::sqrt2), -89.0);
  // The tone the edge cases name: 0.3 of the double rate.
  EXPECT_LE(to_db(mosswork::testing::rms(decimate_sine(0.3, 4096)) * std::numbers::sqrt2), -82.0);
}

TEST(SteepDownsampler, ImpulseGivesThePolyphaseHalves) {
  // As the later sample of a call, an impulse meets h[0], h[2], ... on successive
  // calls; as the earlier sample, h[1], h[3], ...
  SteepDownsampler later;
  SteepDownsampler earlier;
  for (std::size_t k = 0; k < 43; ++k) {
    EXPECT_EQ(later.process(0.0f, k == 0 ? 1.0f : 0.0f), STEEP_TAPS[2 * k]) << k;
    const float odd = earlier.process(k == 0 ? 1.0f : 0.0f, 0.0f);
    if (k < 42) {
      EXPECT_EQ(odd, STEEP_TAPS[2 * k + 1]) << k;
    }
  }
  // The response is finite: the history forgets the impulse.
  for (int k = 0; k < 60; ++k) EXPECT_EQ(later.process(0.0f, 0.0f), 0.0f);
}

TEST(SteepResamplers, ConstantInputSettlesToUnityGain) {
  SteepDownsampler down;
  SteepUpsampler up;
  float d = 0.0f;
  SteepPair u{};
  for (int n = 0; n < 200; ++n) {
    d = down.process(1.0f, 1.0f);
    u = up.process(1.0f);
  }
  // Only the rounding of the dot products themselves remains.
  EXPECT_NEAR(d, 1.0f, 2e-7f);
  EXPECT_NEAR(u.earlier, 1.0f, 2e-7f);
  EXPECT_NEAR(u.later, 1.0f, 2e-7f);
}

TEST(SteepUpsampler, PassesTheBandAndRejectsTheImage) {
  constexpr std::size_t n = 8192;  // double-rate samples measured
  for (double cycles : {164.0, 492.0, 819.0, 1147.0, 1474.0}) {  // 0.04 ... 0.36 of the single rate
    const double f = cycles / (n / 2.0);                               // cycles per single-rate sample
    SCOPED_TRACE(f);
    SteepUpsampler up;
    std::vector<float> out;
    for (std::size_t i = 0; i < 128 + n / 2; ++i) {
      const auto [a, b] = up.process(static_cast<float>(std::sin(2.0 * PI * f * static_cast<double>(i))));
      if (i >= 128) {
        out.push_back(a);
        out.push_back(b);
      }
    }
    EXPECT_NEAR(to_db(tone_amplitude(out, f / 2.0)), 0.0, 0.0007);
    // The image mirrored about the lower rate's Nyquist frequency.
    EXPECT_LE(to_db(tone_amplitude(out, 0.5 - f / 2.0)), -95.0);
  }
}

TEST(SteepResamplers, RoundTripKeepsLevelAndDelaysAboutThreeAndAHalfSamples) {
  // 1 kHz at 48 kHz, up to 96 kHz and back down.
  const double f = 1000.0 / 48000.0;
  SteepUpsampler up;
  SteepDownsampler down;
  std::vector<float> in, out;
  const std::size_t settle = 256, n = 48000;
  for (std::size_t i = 0; i < settle + n; ++i) {
    const float x = static_cast<float>(std::sin(2.0 * PI * f * static_cast<double>(i)));
    const auto [a, b] = up.process(x);
    const float y = down.process(a, b);
    if (i >= settle) {
      in.push_back(x);
      out.push_back(y);
    }
  }
  EXPECT_NEAR(to_db(tone_amplitude(out, f) / tone_amplitude(in, f)), 0.0, 0.01);

  // Lag from the phase difference at the tone.
  auto phase = [&](const std::vector<float>& s) {
    std::complex<double> sum{};
    for (std::size_t i = 0; i < s.size(); ++i)
      sum += static_cast<double>(s[i]) * std::polar(1.0, -2.0 * PI * f * static_cast<double>(i));
    return std::arg(sum);
  };
  // Each filter delays low frequencies by about 4 double-rate samples; the
  // decimator's output stands at the later sample of its pair, which takes back
  // one double-rate sample: (4 + 4 - 1) / 2 single-rate samples in all.
  const double lag = (phase(in) - phase(out)) / (2.0 * PI * f);
  EXPECT_NEAR(lag, 3.5, 0.1);

  // Nothing else is added: the residual after removing the delayed tone is tiny.
  double residual = 0.0;
  for (std::size_t i = 8; i < out.size(); ++i) {
    const double expected = std::sin(2.0 * PI * f * (static_cast<double>(i + settle) - lag));
    residual = std::fmax(residual, std::fabs(out[i] - expected));
  }
  EXPECT_LT(residual, 2e-4);
}

TEST(SteepResamplers, ProcessingDoesNotAllocate) {
  SteepUpsampler up;
  SteepDownsampler down;
  mosswork::testing::AllocationGuard guard;
  float sum = 0.0f;
  for (int i = 0; i < 1000; ++i) {
    const auto [a, b] = up.process(static_cast<float>(i % 7));
    sum += down.process(a, b);
  }
  EXPECT_EQ(guard.allocations(), 0u);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace tarvik::dsp
