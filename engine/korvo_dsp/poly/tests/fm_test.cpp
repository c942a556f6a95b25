// The phase-modulation pair, heard: Bessel sidebands, the unmodulated case,
// clean carriers around the modulator's jumps, and bounded output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/korvo_dsp/poly/oscillator.h"
#include "engine/korvo_dsp/poly/tests/render_helpers.h"
#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

namespace korvo {
namespace {

using mosswork::testing::dominant_frequency;
using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;
using namespace korvo::testing;

constexpr double PI = std::numbers::pi;

// A sine carrier moved by A x sin(2π f_m t) cycles has sidebands at
// f_c + n f_m of amplitude |J_n(2πA)|.
TEST(FmPair, SineSidebandsFollowBesselAmplitudes) {
  constexpr std::size_t n = 8192;
  const double fc = 256.0 / n, fm = 32.0 / n;
  for (float amount : {0.1f, 0.25f, 0.6f}) {
    const PairOutput y = render_fm_lane(oscillator(static_cast<float>(fc)), oscillator(static_cast<float>(fm)),
                                        amount, Waveform::Sine, Waveform::Sine, 0.5f, 0.5f, n, 4);
    const double beta = 2.0 * PI * amount;
    for (int k = -6; k <= 6; ++k) {
      const double expected = std::fabs(std::cyl_bessel_j(std::abs(k), beta));
      EXPECT_NEAR(tone_amplitude(y.first, fc + k * fm), expected, 2e-3) << "amount " << amount << " sideband " << k;
    }
    EXPECT_NEAR(tone_amplitude(y.second, fm), 1.0, 1e-3);
  }
}

TEST(FmPair, PerLaneAmountsModulateEachLaneOnItsOwn) {
  constexpr std::size_t n = 8192;
  const double fc = 256.0 / n, fm = 32.0 / n;
  PolyOscillator car = oscillator(static_cast<float>(fc));
  PolyOscillator mod = oscillator(static_cast<float>(fm));
  Lanes amounts{};
  for (int l = 0; l < OSCILLATOR_LANES; ++l) amounts[l] = 0.05f * static_cast<float>(l);
  std::array<std::vector<float>, OSCILLATOR_LANES> out;
  for (auto& v : out) v.resize(n);
  Lanes a{}, b{};
  for (std::size_t i = 0; i < n; ++i) {
    PolyOscillator::render_fm_per_lane(car, mod, amounts, Waveform::Sine, Waveform::Sine, all(0.5f), all(0.5f), a, b);
    for (int l = 0; l < OSCILLATOR_LANES; ++l) out[l][i] = a[l];
  }
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    const double beta = 2.0 * PI * amounts[l];
    EXPECT_NEAR(tone_amplitude(out[l], fc), std::fabs(std::cyl_bessel_j(0, beta)), 2e-3) << l;
    EXPECT_NEAR(tone_amplitude(out[l], fc + fm), std::fabs(std::cyl_bessel_j(1, beta)), 2e-3) << l;
    EXPECT_NEAR(tone_amplitude(out[l], fc - 2 * fm), std::fabs(std::cyl_bessel_j(2, beta)), 2e-3) << l;
  }
}

// Without modulation the pair is two plain oscillators (a Sine is the pure sine in this mode).
TEST(FmPair, NoAmountMeansPlainOscillators) {
  constexpr std::size_t n = 2000;
  for (Waveform cw : WAVES) {
    for (Waveform mw : WAVES) {
      PolyOscillator car = oscillator(0.0123f), mod = oscillator(0.0371f);
      make_pure(car);
      make_pure(mod);
      const PairOutput y = render_fm_lane(car, mod, 0.0f, cw, mw, 0.3f, 0.6f, n, 6);
      const std::vector<float> plain_c = render_lane(car, cw, 0.3f, n, 6);
      const std::vector<float> plain_m = render_lane(mod, mw, 0.6f, n, 6);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(y.first[i], plain_c[i], 2e-6) << wave_name(cw) << "/" << wave_name(mw) << " sample " << i;
        ASSERT_EQ(y.second[i], plain_m[i]) << wave_name(cw) << "/" << wave_name(mw) << " sample " << i;
      }
    }
  }
}

// A Saw modulator at amount 0.5 moves the carrier's phase by a whole cycle at
// each wrap, so the carrier is its own wave at the sum of both frequencies:
// it must come out as clean as a plain oscillator there.
TEST(FmPair, HalfCycleSawModulationShiftsThePitchCleanly) {
  constexpr std::size_t n = 8192;
  for (Waveform cw : {Waveform::Saw, Waveform::Triangle, Waveform::Pulse}) {
    const float fc = 300.0f / n, fm = 72.0f / n;
    const PairOutput y = render_fm_lane(oscillator(fc), oscillator(fm), 0.5f, cw, Waveform::Saw, 0.5f, 0.5f, n, 1);
    const std::vector<float> plain = render_lane(oscillator(fc + fm), cw, 0.5f, n, 1);
    SCOPED_TRACE(wave_name(cw));
    EXPECT_NEAR(dominant_frequency(y.first), fc + fm, 0.05 / n);
    const AliasLevels ours = alias_levels(y.first, 12), reference = alias_levels(plain, 12);
    EXPECT_LT(ours.total_db, reference.total_db + 3.0) << ours.total_db << " vs " << reference.total_db;
  }
}

// Naive phase modulation, for comparison.
float naive_wave(Waveform w, float p, float width) {
  switch (w) {
    case Waveform::Saw: return 2.0f * p - 1.0f;
    case Waveform::Pulse: return (p >= width ? -1.0f : 1.0f) - (2.0f * width - 1.0f);
    case Waveform::Triangle: return 1.0f - 4.0f * std::fabs(p - 0.5f);
    case Waveform::Sine: break;
  }
  return std::sin(2.0f * std::numbers::pi_v<float> * p);
}

std::vector<float> naive_fm(Waveform cw, Waveform mw, float fc, float fm, float amount, std::size_t n) {
  std::vector<float> y(n);
  float pc = 0.0f, pm = 0.0f;
  for (auto& v : y) {
    const float m = naive_wave(mw, pm, 0.5f);
    float phi = pc + amount * m;
    phi -= std::floor(phi);
    v = naive_wave(cw, phi, 0.5f);
    pc += fc;
    pc -= std::floor(pc);
    pm += fm;
    pm -= std::floor(pm);
  }
  return y;
}

// Carrier at 300 bins and modulator at 48 bins of 8192: every true component
// lies on a multiple of 12 bins, every folded one between them. A Saw or
// Pulse modulator makes the carrier's phase jump; those jumps are smoothed.
TEST(FmPair, CarrierAliasesFarLessThanNaivePhaseModulation) {
  constexpr std::size_t n = 8192;
  const float fc = 300.0f / n, fm = 48.0f / n;
  struct Case {
    Waveform carrier, modulator;
    float amount;
    double gain_db;  // at least this much less alias power than naive
  };
  for (const Case& c : {Case{Waveform::Sine, Waveform::Saw, 0.25f, 30.0},
                        Case{Waveform::Sine, Waveform::Pulse, 0.3f, 30.0},
                        Case{Waveform::Triangle, Waveform::Pulse, 0.2f, 30.0},
                        Case{Waveform::Triangle, Waveform::Saw, 0.35f, 30.0},
                        Case{Waveform::Saw, Waveform::Sine, 0.1f, 30.0},
                        Case{Waveform::Pulse, Waveform::Triangle, 0.15f, 30.0},
                        Case{Waveform::Triangle, Waveform::Sine, 0.4f, 30.0},
                        Case{Waveform::Saw, Waveform::Saw, 0.1f, 30.0},
                        Case{Waveform::Saw, Waveform::Saw, 0.3f, 30.0},
                        Case{Waveform::Pulse, Waveform::Saw, 0.1f, 30.0},
                        // Here a quarter of the jumps land the carrier's phase just past its
                        // own wrap, which the carrier's own smoothing takes for a wrap.
                        Case{Waveform::Saw, Waveform::Saw, 0.25f, 12.0}}) {
    PolyOscillator car = oscillator(fc), mod = oscillator(fm);
    const PairOutput y = render_fm_lane(car, mod, c.amount, c.carrier, c.modulator, 0.5f, 0.5f, n, 0);
    const AliasLevels ours = alias_levels(y.first, 12);
    const AliasLevels plain = alias_levels(naive_fm(c.carrier, c.modulator, fc, fm, c.amount, n), 12);
    SCOPED_TRACE(::testing::Message() << wave_name(c.carrier) << " carrier, " << wave_name(c.modulator)
                                      << " modulator, amount " << c.amount << ": alias " << ours.total_db
                                      << " dB (worst " << ours.worst_db << "), naive " << plain.total_db
                                      << " dB (worst " << plain.worst_db << ")");
    ::testing::Test::RecordProperty(std::string(wave_name(c.carrier)) + "_" + wave_name(c.modulator) + "_" +
                                        std::to_string(c.amount) + "_alias_db",
                                    std::to_string(ours.total_db) + " (naive " + std::to_string(plain.total_db) + ")");
    EXPECT_LT(ours.total_db, plain.total_db - c.gain_db);
  }
}

// The bank reads the carrier's modulated phase back to blend toward the
// fundamental. Away from a modulator's steps (where the carrier gets its
// step corrections) a Sine carrier is exactly the sine of that phase.
TEST(FmPair, LanePhaseIsThePhaseTheCarrierWasReadAt) {
  for (Waveform mw : WAVES) {
    const float inc_m = 0.0061f;
    PolyOscillator car = oscillator(0.0173f), mod = oscillator(inc_m);
    Lanes amounts{};
    for (int l = 0; l < OSCILLATOR_LANES; ++l) amounts[l] = 0.07f * static_cast<float>(l);
    const Lanes widths = all(0.4f);
    Lanes a{}, b{};
    auto far_from_steps = [&](int l) {
      const float p = std::fmod(mod.phase[l] - inc_m + 1.0f, 1.0f);
      auto away = [&](float edge) {
        const float d = std::fabs(p - edge);
        return std::min(d, 1.0f - d) > 2.5f * inc_m;
      };
      if (mw == Waveform::Saw) return away(0.0f);
      if (mw == Waveform::Pulse) return away(0.0f) && away(widths[l]);
      return true;
    };
    int compared = 0;
    for (int i = 0; i < 600; ++i) {
      PolyOscillator::render_fm(car, mod, 0.3f, Waveform::Sine, mw, all(0.5f), widths, a, b);
      for (int l = 0; l < OSCILLATOR_LANES; ++l) {
        const float phi = fm_lane_phase(mod, mw, widths, car, 0.3f, l);
        ASSERT_GE(phi, 0.0f);
        ASSERT_LT(phi, 1.0f);
        if (!far_from_steps(l)) continue;
        ++compared;
        ASSERT_NEAR(std::sin(2.0 * PI * phi), a[l], 1e-5) << wave_name(mw) << " sample " << i << " lane " << l;
      }
      PolyOscillator::render_fm_per_lane(car, mod, amounts, Waveform::Sine, mw, all(0.5f), widths, a, b);
      for (int l = 0; l < OSCILLATOR_LANES; ++l) {
        const float phi = fm_lane_phase_per_lane(mod, mw, widths, car, amounts, l);
        if (!far_from_steps(l)) continue;
        ASSERT_NEAR(std::sin(2.0 * PI * phi), a[l], 1e-5) << wave_name(mw) << " sample " << i << " lane " << l;
      }
    }
    EXPECT_GT(compared, 4000) << wave_name(mw);
  }
}

TEST(FmPair, BoundedForDeepModulationAndAnyIncrement) {
  const float inf = std::numeric_limits<float>::infinity();
  float worst_carrier = 0.0f, worst_modulator = 0.0f;
  for (Waveform cw : WAVES) {
    for (Waveform mw : WAVES) {
      for (float inc : {0.3f, 0.9f, 1.0f, 1.5f, 13.0f, 1e9f, inf, std::nanf("")}) {
        for (float amount : {0.0f, 0.5f, 7.0f, 1e6f}) {
          PolyOscillator car = oscillator(inc), mod = oscillator(inc * 0.37f);
          const PairOutput y = render_fm_lane(car, mod, amount, cw, mw, 0.05f, 0.95f, 256, 7);
          for (std::size_t i = 0; i < y.first.size(); ++i) {
            ASSERT_TRUE(std::isfinite(y.first[i]) && std::isfinite(y.second[i]))
                << wave_name(cw) << "/" << wave_name(mw) << " inc " << inc << " amount " << amount;
            worst_carrier = std::max(worst_carrier, std::fabs(y.first[i]));
            worst_modulator = std::max(worst_modulator, std::fabs(y.second[i]));
          }
        }
      }
    }
  }
  EXPECT_LE(worst_modulator, 2.0f);
  EXPECT_LE(worst_carrier, 4.0f);
  RecordProperty("largest_carrier", std::to_string(worst_carrier));
  RecordProperty("largest_modulator", std::to_string(worst_modulator));
}

TEST(FmPair, RenderingAllocatesNothing) {
  PolyOscillator car = oscillator(0.013f), mod = oscillator(0.0071f);
  Lanes a{}, b{};
  const Lanes amounts = all(0.2f);
  mosswork::testing::AllocationGuard guard;
  float sink = 0.0f;
  for (int i = 0; i < 500; ++i) {
    for (Waveform cw : WAVES) {
      for (Waveform mw : WAVES) {
        PolyOscillator::render_fm(car, mod, 0.3f, cw, mw, all(0.5f), all(0.5f), a, b);
        PolyOscillator::render_fm_per_lane(car, mod, amounts, cw, mw, all(0.5f), all(0.5f), a, b);
        sink += fm_lane_phase(mod, mw, all(0.5f), car, 0.3f, i % 8);
      }
    }
  }
  EXPECT_EQ(guard.allocations(), 0u);
  EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
}  // namespace korvo
