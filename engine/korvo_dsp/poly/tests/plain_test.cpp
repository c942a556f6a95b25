// The plain kernel, heard: pitch, the sine's analog character, aliasing of the
// stepped waves, the first-harmonic blend, and behaviour at absurd increments.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/korvo_dsp/poly/oscillator.h"
#include "engine/korvo_dsp/poly/tests/render_helpers.h"
#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

namespace korvo {
namespace {

using mosswork::testing::amplitude_spectrum;
using mosswork::testing::dominant_frequency;
using mosswork::testing::peak;
using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;
using namespace korvo::testing;

// The increment is in cycles per sample, so the loudest peak must sit at inc itself, within a
// twentieth of a bin, and keep at least 0.4 amplitude for every wave up to 0.2113.
TEST(PlainOscillator, EveryWavePlaysItsIncrement) {
  constexpr std::size_t n = 16384;
  for (Waveform w : WAVES) {
    for (float inc : {0.0021f, 0.0113f, 0.0371f, 0.0917f, 0.2113f}) {
      const std::vector<float> y = render_lane(oscillator(inc), w, 0.3f, n, 5);
      EXPECT_NEAR(dominant_frequency(y), inc, 0.05 / n) << wave_name(w) << " at " << inc;
      EXPECT_GT(tone_amplitude(y, inc), 0.4) << wave_name(w) << " at " << inc;
    }
  }
}

TEST(PlainOscillator, LanesRunTheirOwnIncrements) {
  PolyOscillator osc = oscillator(0.0f);
  // Lane l runs at 0.005 x (l + 1), so each lane must find its own peak, 0.005 apart from its
  // neighbour.
  for (int l = 0; l < OSCILLATOR_LANES; ++l) osc.increment[l] = 0.005f * static_cast<float>(l + 1);
  const auto lanes = render_plain(osc, Waveform::Saw, all(0.5f), 8192);
  for (int l = 0; l < OSCILLATOR_LANES; ++l)
    EXPECT_NEAR(dominant_frequency(lanes[l]), 0.005 * (l + 1), 0.05 / 8192) << "lane " << l;
}

// With the increment at a whole number of bins every harmonic sits on one bin.
TEST(PlainOscillator, SineCarriesEachLanesAnalogCharacter) {
  constexpr std::size_t n = 65536;
  const PolyOscillator def = PolyOscillator::make_default();
  PolyOscillator osc = oscillator(1.0f / 64.0f);
  const auto lanes = render_plain(osc, Waveform::Sine, all(0.5f), n);
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    const std::vector<float>& y = lanes[l];
    const AnalogCharacter& c = def.character[l];
    const double fundamental = tone_amplitude(y, 1.0 / 64.0);
    EXPECT_NEAR(fundamental, 1.0, 1e-3) << l;
    // shaped_sine has only s, s^2, s^3 and s^5 terms, so the character lives in harmonics 2, 3 and
    // 5 and in the DC; harmonic 5 is read through -h5, which holds only while the default h5 is
    // negative.
    EXPECT_NEAR(to_db(tone_amplitude(y, 2.0 / 64.0) / fundamental), to_db(std::fabs(c.h2)), 0.05) << l;
    EXPECT_NEAR(to_db(tone_amplitude(y, 3.0 / 64.0) / fundamental), to_db(c.h3), 0.05) << l;
    EXPECT_NEAR(to_db(tone_amplitude(y, 5.0 / 64.0) / fundamental), to_db(-c.h5), 0.05) << l;
    double mean = 0.0;
    for (float v : y) mean += v;
    EXPECT_NEAR(mean / n, c.dc, 2e-5) << l;
    // With no s^4 term and none above s^5, harmonics 4 and 6 upward have no source in the shaping
    // polynomial and must stay under -110 dB.
    for (int k : {4, 6, 7, 8, 9, 11, 13})
      EXPECT_LT(to_db(tone_amplitude(y, k / 64.0) / fundamental), -110.0) << "lane " << l << " harmonic " << k;
  }
}

TEST(PlainOscillator, PlainSineHasNoHarmonics) {
  PolyOscillator osc = oscillator(1.0f / 64.0f);
  // After make_pure the same sine must peak at 1 and show nothing above -110 dB from harmonic 2 to
  // 15.
  make_pure(osc);
  const std::vector<float> y = render_lane(osc, Waveform::Sine, 0.5f, 65536);
  for (int k = 2; k <= 15; ++k) EXPECT_LT(to_db(tone_amplitude(y, k / 64.0)), -110.0) << "harmonic " << k;
  EXPECT_NEAR(peak(y), 1.0, 1e-5);
}

// Naive reference waves for the aliasing comparisons.
std::vector<float> naive(Waveform w, float inc, float width, std::size_t n) {
  std::vector<float> y(n);
  float p = 0.0f;
  for (auto& v : y) {
    switch (w) {
      case Waveform::Saw: v = 2.0f * p - 1.0f; break;
      case Waveform::Pulse: v = (p >= width ? -1.0f : 1.0f) - (2.0f * width - 1.0f); break;
      case Waveform::Triangle: v = 1.0f - 4.0f * std::fabs(p - 0.5f); break;
      case Waveform::Sine: v = std::sin(2.0f * std::numbers::pi_v<float> * p); break;
    }
    p += inc;
    if (p >= 1.0f) p -= 1.0f;
  }
  return y;
}

// Every harmonic of bins/8192 falls on a multiple of bins, and so of 12, the grid that
// alias_levels leaves out.
struct AliasCase {
  Waveform wave;
  int bins;  // increment in bins of 8192, a multiple of 12
  float width;
  double max_total_db;  // measured alias power below 0.2 of the rate, against the fundamental
};

TEST(PlainOscillator, SteppedWavesAliasFarLessThanNaiveOnes) {
  constexpr std::size_t n = 8192;
  const AliasCase cases[] = {
      {Waveform::Saw, 372, 0.5f, -70.0},   {Waveform::Saw, 1020, 0.5f, -70.0}, {Waveform::Saw, 84, 0.5f, -80.0},
      {Waveform::Pulse, 372, 0.5f, -70.0}, {Waveform::Pulse, 372, 0.2f, -70.0}, {Waveform::Pulse, 1020, 0.3f, -65.0},
      {Waveform::Triangle, 1020, 0.5f, -85.0}, {Waveform::Saw, 1644, 0.5f, -50.0}, {Waveform::Pulse, 1644, 0.4f, -50.0},
  };
  for (const AliasCase& c : cases) {
    // 1644 bins is about 0.2 cycles per sample, the highest pitch here, and its ceilings are the
    // loosest at -50 dB.
    const float inc = static_cast<float>(c.bins) / n;
    const std::vector<float> y = render_lane(oscillator(inc), c.wave, c.width, n, 2);
    const AliasLevels ours = alias_levels(y, 12);
    const AliasLevels plain = alias_levels(naive(c.wave, inc, c.width, n), 12);
    SCOPED_TRACE(::testing::Message() << wave_name(c.wave) << " at " << c.bins << "/8192 width " << c.width
                                      << ": alias " << ours.total_db << " dB (worst " << ours.worst_db
                                      << "), naive " << plain.total_db << " dB (worst " << plain.worst_db << ")");
    ::testing::Test::RecordProperty(std::string(wave_name(c.wave)) + "_" + std::to_string(c.bins) + "_w" +
                                        std::to_string(c.width) + "_alias_db",
                                    std::to_string(ours.total_db) + " (naive " + std::to_string(plain.total_db) + ")");
    EXPECT_LT(ours.total_db, c.max_total_db);
    // Beyond the ceiling, both the total and the single worst off-grid bin must sit 35 dB under
    // the naive wave measured the same way.
    EXPECT_LT(ours.total_db, plain.total_db - 35.0);
    EXPECT_LT(ours.worst_db, plain.worst_db - 35.0);
  }
}

TEST(PlainOscillator, PulseHasNoDcAtAnyWidth) {
  for (float w : {0.05f, 0.2f, 0.5f, 0.77f, 0.95f}) {
    // 128 x 64 samples hold exactly 64 periods, so the mean is the DC of whole cycles; the
    // expected fundamental 4/π sin(πw) is about 1.27 at width 0.5 and 0.20 at width 0.05.
    const std::vector<float> y = render_lane(oscillator(1.0f / 128.0f), Waveform::Pulse, w, 128 * 64);
    double mean = 0.0;
    for (float v : y) mean += v;
    EXPECT_NEAR(mean / y.size(), 0.0, 1e-6) << w;
    EXPECT_NEAR(tone_amplitude(y, 1.0 / 128.0), 4.0 / std::numbers::pi * std::sin(std::numbers::pi * w), 0.01)
        << w;
  }
}

TEST(PlainOscillator, FullBlendLeavesOnlyTheFundamental) {
  constexpr std::size_t n = 8192;
  const float inc = 96.0f / n;
  struct Case {
    Waveform wave;
    float width;
    double level;
  };
  const double pi = std::numbers::pi;
  for (const Case& c : {Case{Waveform::Saw, 0.5f, 2.0 / pi}, Case{Waveform::Triangle, 0.5f, 8.0 / (pi * pi)},
                        Case{Waveform::Pulse, 0.3f, 4.0 / pi * std::sin(pi * 0.3)}}) {
    PolyOscillator osc = oscillator(inc);
    FundamentalBlend blend{};
    blend.coef = all(1.0f);
    blend.gain = all(0.5f);
    blend.coef[1] = 0.0f;  // lane 1 keeps its wave
    blend.coef[2] = 0.5f;  // lane 2 sits half way
    std::array<std::vector<float>, OSCILLATOR_LANES> lanes;
    for (auto& v : lanes) v.resize(n);
    Lanes y{};
    for (std::size_t i = 0; i < n; ++i) {
      osc.render(c.wave, all(c.width), y);
      osc.render_fundamental(c.wave, all(c.width), blend, y);
      for (int l = 0; l < OSCILLATOR_LANES; ++l) lanes[l][i] = y[l];
    }
    SCOPED_TRACE(wave_name(c.wave));
    EXPECT_NEAR(tone_amplitude(lanes[0], inc), 0.5 * c.level, 1e-4);
    for (int k = 2; k <= 6; ++k) EXPECT_LT(to_db(tone_amplitude(lanes[0], k * inc)), -100.0) << k;
    EXPECT_NEAR(tone_amplitude(lanes[1], inc), c.level, 2e-3);
    // The levels agree with (1 - coef) x wave + coef x gain x fundamental: lane 0 gives 0.5 of the
    // level, lane 1 all of it, lane 2 0.5 + 0.5 x 0.5 = 0.75.
    EXPECT_NEAR(tone_amplitude(lanes[2], inc), 0.75 * c.level, 2e-3);
    // The fundamental is in phase with the wave's own first harmonic.
    const std::vector<float> plain = render_lane(oscillator(inc), c.wave, c.width, n);
    double dot = 0.0;
    for (std::size_t i = 0; i < n; ++i) dot += plain[i] * lanes[0][i];
    // A positive sum rules out an inverted fundamental; a shift under a quarter cycle would still
    // pass.
    EXPECT_GT(dot, 0.0);
  }
}

TEST(PlainOscillator, SineIgnoresTheBlend) {
  PolyOscillator osc = oscillator(0.01f);
  FundamentalBlend blend{};
  blend.coef = all(1.0f);
  // By the mixing the previous test checks, coef 1 with gain 0 would silence a blended lane, so a
  // bitwise unchanged y shows the Sine bypasses the blend.
  blend.gain = all(0.0f);
  Lanes y{};
  for (int i = 0; i < 100; ++i) {
    osc.render(Waveform::Sine, all(0.5f), y);
    const Lanes before = y;
    osc.render_fundamental(Waveform::Sine, all(0.5f), blend, y);
    ASSERT_EQ(y, before);
  }
}

// Increments of a whole cycle per sample and more (very high notes at a low
// rate, extreme modulation) keep every wave bounded, and a bad increment
// does not leave the phase broken once it is good again.
TEST(PlainOscillator, BoundedAtAnyIncrement) {
  const float inf = std::numeric_limits<float>::infinity();
  for (Waveform w : WAVES) {
    // Whole-cycle and larger steps, the largest floats, infinity, NaN and a negative step; phases
    // staggered by 0.11 meet the wraps at different points in each lane.
    for (float inc : {0.999f, 1.0f, 1.5f, 2.0f, 13.0f, 1234.567f, 1e9f, 3e38f, inf, std::nanf(""), -0.25f}) {
      PolyOscillator osc = oscillator(inc);
      for (int l = 0; l < OSCILLATOR_LANES; ++l) osc.phase[l] = 0.11f * static_cast<float>(l);
      const auto lanes = render_plain(osc, w, all(0.05f), 512);
      for (int l = 0; l < OSCILLATOR_LANES; ++l) {
        for (float v : lanes[l]) {
          ASSERT_TRUE(std::isfinite(v)) << wave_name(w) << " inc " << inc;
          // Width 0.05 is the tight case for this bound: the naive pulse alone reaches 1 - (2 x
          // 0.05 - 1) = 1.9 before any step residual.
          ASSERT_LE(std::fabs(v), 2.0f) << wave_name(w) << " inc " << inc;
        }
      }
      // NaN fails this comparison and -0.25 is excluded, so only those two skip the range check;
      // infinity is checked.
      if (inc >= 0.0f) {
        for (float p : osc.phase) {
          ASSERT_GE(p, 0.0f) << inc;
          ASSERT_LT(p, 1.0f) << inc;
        }
      }
      // A NaN or infinite phase left behind by the bad run would keep the peak away from 0.01.
      osc.increment = all(0.01f);
      const std::vector<float> after = render_lane(osc, w, 0.5f, 4096, 3);
      EXPECT_NEAR(dominant_frequency(after), 0.01, 1e-4) << wave_name(w) << " after inc " << inc;
    }
  }
}

// Below a whole cycle per sample the phase runs exactly as "add, and subtract 1 on reaching 1".
TEST(PlainOscillator, PhaseAdvancesByPlainAddition) {
  PolyOscillator osc = oscillator(0.0f);
  Lanes expected{};
  // 0.99999994 is the largest float below 1, giving the largest sum short of 2; the 0 lane must
  // stay at 0.
  const Lanes incs{0.0f, 1e-7f, 0.0013f, 0.01f, 0.1234567f, 0.5f, 0.75f, 0.99999994f};
  osc.increment = incs;
  Lanes y{};
  for (int i = 0; i < 20000; ++i) {
    // i % 4 cycles through the four Waveform values, and ASSERT_EQ demands the same bits as the
    // float reference above.
    osc.render(static_cast<Waveform>(i % 4), all(0.5f), y);
    for (int l = 0; l < OSCILLATOR_LANES; ++l) {
      float p = expected[l] + incs[l];
      if (p >= 1.0f) p -= 1.0f;
      expected[l] = p;
    }
    ASSERT_EQ(osc.phase, expected) << "sample " << i;
  }
}

TEST(PlainOscillator, RenderingAllocatesNothing) {
  // A zero count below means something only while counting is on, so that is required first.
  ASSERT_TRUE(mosswork::testing::allocation_counting_active());
  PolyOscillator osc = oscillator(0.013f);
  FundamentalBlend blend{};
  blend.coef = all(0.5f);
  blend.gain = all(1.0f);
  Lanes y{};
  mosswork::testing::AllocationGuard guard;
  for (int i = 0; i < 1000; ++i) {
    for (Waveform w : WAVES) {
      osc.render(w, all(0.4f), y);
      osc.render_fundamental(w, all(0.4f), blend, y);
    }
    osc.advance_drift(0.3f);
  }
  EXPECT_EQ(guard.allocations(), 0u);
}

}  // namespace
}  // namespace korvo
