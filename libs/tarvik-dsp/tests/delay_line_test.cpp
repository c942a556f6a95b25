#include "tarvik-dsp/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

namespace tarvik::dsp {
namespace {

using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;

constexpr double PI = std::numbers::pi;

// A line set up as the chorus uses it: 8 ms, lowpass at 9 kHz, drive 1.2 into the
// saturation and its inverse after it.
DelayLine chorus_line(float sample_rate) {
  DelayLine line(0.008f, sample_rate);
  line.lowpass_coef = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * 9000.0f / sample_rate);
  line.drive = 1.2f;
  line.output_scale = 0.8333333f;
  return line;
}

struct ToneResult {
  double gain_db;
  double lag;  // samples
};

// Sends a sine through the line at a fixed delay and measures level and lag.
ToneResult measure_tone(DelayLine& line, double frequency, double amplitude, float delay_seconds) {
  std::vector<float> in, out;
  const std::size_t settle = 2048, n = 16384;
  for (std::size_t i = 0; i < settle + n; ++i) {
    const float x = static_cast<float>(amplitude * std::sin(2.0 * PI * frequency * static_cast<double>(i)));
    const float y = line.process(x, delay_seconds);
    if (i >= settle) {
      in.push_back(x);
      out.push_back(y);
    }
  }
  // Hann-windowed bin at the tone, so the phase is not biased by leakage.
  auto bin = [&](const std::vector<float>& s) {
    std::complex<double> sum{};
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i) / static_cast<double>(s.size()));
      sum += w * static_cast<double>(s[i]) * std::polar(1.0, -2.0 * PI * frequency * static_cast<double>(i));
    }
    return sum;
  };
  double phase = std::arg(bin(in)) - std::arg(bin(out));
  while (phase < 0.0) phase += 2.0 * PI;
  return {to_db(tone_amplitude(out, frequency) / tone_amplitude(in, frequency)), phase / (2.0 * PI * frequency)};
}

TEST(DelayLine, RingIsSizedForTheLongestDelayAtTheRate) {
  struct Case {
    float seconds;
    float rate;
    std::size_t length;
  };
  const Case cases[] = {
      {0.008f, 48000.0f, 512}, {0.008f, 96000.0f, 1024}, {0.008f, 44100.0f, 512},
      {0.008f, 8000.0f, 128},  {0.0f, 48000.0f, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelayLine(c.seconds, c.rate).length(), c.length) << c.seconds << " s at " << c.rate;
  }
}

TEST(DelayLine, DelaysByTheRequestedTimeIncludingFractions) {
  // Whole-cycle tone so the phase reads cleanly; the analog filters add the same
  // small, fixed lag whatever the delay, so only that offset may remain.
  const double f = 34.0 / 16384.0;  // about 100 Hz at 48 kHz
  double first_offset = 0.0;
  bool first = true;
  for (float d : {0.0f, 0.001f, 0.002f, 0.003505f, 0.00535f, 0.0079f, 0.0041234f}) {
    DelayLine line = chorus_line(48000.0f);
    const ToneResult r = measure_tone(line, f, 0.05, d);
    const double offset = r.lag - static_cast<double>(d) * 48000.0;
    SCOPED_TRACE(d);
    EXPECT_NEAR(r.gain_db, 0.0, 0.05);
    EXPECT_GT(offset, 0.5);
    EXPECT_LT(offset, 2.0);
    if (first) first_offset = offset;
    first = false;
    EXPECT_NEAR(offset, first_offset, 0.01);
  }
}

TEST(DelayLine, LongerDelaysAreLimitedToTheRing) {
  DelayLine longest = chorus_line(48000.0f);
  DelayLine beyond = chorus_line(48000.0f);
  const double f = 8.0 / 16384.0;  // a period longer than the ring
  const ToneResult a = measure_tone(longest, f, 0.05, 510.0f / 48000.0f);
  const ToneResult b = measure_tone(beyond, f, 0.05, 1.0f);
  EXPECT_NEAR(a.lag, b.lag, 0.01);
  EXPECT_GT(b.lag, 510.0);
  EXPECT_LT(b.lag, 512.0);
}

TEST(DelayLine, PassesLowsAndRollsOffHighsAtEveryRate) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    auto level = [&](double hz) {
      DelayLine line = chorus_line(rate);
      return measure_tone(line, hz / rate, 0.05, 0.003505f).gain_db;
    };
    EXPECT_NEAR(level(100.0), 0.0, 0.1);
    EXPECT_NEAR(level(1000.0), 0.0, 0.1);
    EXPECT_LT(level(10000.0), -6.0);
    EXPECT_LT(level(16000.0), -15.0);
  }
}

TEST(DelayLine, SaturatesLoudInputSoftly) {
  auto third_harmonic_dbc = [](double amplitude, double* peak) {
    DelayLine line = chorus_line(48000.0f);
    const double f = 100.0 / 16384.0;  // about 293 Hz, whole cycles
    std::vector<float> out;
    for (int i = 0; i < 4096 + 16384; ++i) {
      const float y =
          line.process(static_cast<float>(amplitude * std::sin(2.0 * PI * f * i)), 0.002f);
      if (i >= 4096) out.push_back(y);
    }
    *peak = mosswork::testing::peak(out);
    return to_db(tone_amplitude(out, 3.0 * f) / tone_amplitude(out, f));
  };
  double quiet_peak = 0.0, loud_peak = 0.0;
  EXPECT_LT(third_harmonic_dbc(0.05, &quiet_peak), -60.0);
  EXPECT_GT(third_harmonic_dbc(4.0, &loud_peak), -30.0);
  EXPECT_NEAR(quiet_peak, 0.05, 0.002);
  // tanh never passes 1, and the gain after it is 1 / 1.2.
  EXPECT_GT(loud_peak, 0.75);
  EXPECT_LT(loud_peak, 0.87);
}

TEST(DelayLine, MovingTheDelayShiftsThePitch) {
  // The delay grows by 0.048 samples per sample: a 1 kHz tone comes out at 952 Hz.
  DelayLine line = chorus_line(48000.0f);
  std::vector<float> out;
  for (int i = 0; i < 6000; ++i) {
    const float d = 0.001f + 0.006f * static_cast<float>(i) / 6000.0f;
    const float y = line.process(0.1f * static_cast<float>(std::sin(2.0 * PI * 1000.0 / 48000.0 * i)), d);
    if (i >= 1000 && i < 5096) out.push_back(y);
  }
  EXPECT_NEAR(mosswork::testing::dominant_frequency(out) * 48000.0, 952.0, 3.0);
}

TEST(DelayLine, RecoversFromNonFiniteInputAndDelay) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 3.0e38f};
  for (float x : bad) {
    SCOPED_TRACE(x);
    DelayLine line = chorus_line(48000.0f);
    const double f = 1000.0 / 48000.0;
    std::vector<float> out;
    for (int i = 0; i < 4000; ++i) {
      const float in = i == 100 ? x : 0.1f * static_cast<float>(std::sin(2.0 * PI * f * i));
      const float delay = i == 200 ? std::numeric_limits<float>::quiet_NaN() : 0.003505f;
      const float y = line.process(in, delay);
      ASSERT_TRUE(std::isfinite(y)) << i;
      if (i >= 2000) out.push_back(y);
    }
    // Once the bad sample has left the 8 ms line the tone is back at full level.
    EXPECT_NEAR(to_db(tone_amplitude(out, f) / 0.1), 0.0, 0.2);
  }
}

TEST(DelayLine, ResetSilencesWithoutAllocating) {
  DelayLine line = chorus_line(48000.0f);
  for (int i = 0; i < 1000; ++i) line.process(0.5f * static_cast<float>(std::sin(i * 0.1)), 0.004f);
  mosswork::testing::AllocationGuard guard;
  line.reset();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(line.process(0.0f, 0.004f), 0.0f) << i;
  }
  for (int i = 0; i < 1000; ++i) line.process(0.5f, 0.001f + 0.000001f * i);
  EXPECT_EQ(guard.allocations(), 0u);
}

}  // namespace
}  // namespace tarvik::dsp
