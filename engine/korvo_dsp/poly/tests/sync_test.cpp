// The hard-sync pair, heard: exact periodicity at the master's period, the
// one-sample delay once primed, clean restarts, and bounded output.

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

using namespace korvo::testing;

TEST(SyncPair, RepeatsExactlyAtTheMastersPeriod) {
  constexpr std::size_t period = 128, n = period * 24;
  for (Waveform sw : WAVES) {
    for (Waveform mw : WAVES) {
      PolyOscillator slave = oscillator(3.37f / period), master = oscillator(1.0f / period);
      const PairOutput y = render_sync_lane(slave, master, sw, mw, 0.3f, 0.5f, n, 3);
      SCOPED_TRACE(::testing::Message() << wave_name(sw) << " slave, " << wave_name(mw) << " master");
      // The first sample is output twice: the second call outputs the first call's sample.
      EXPECT_NEAR(y.first[1], y.first[0], 1e-2);
      EXPECT_EQ(y.second[1], y.second[0]);
      // From the second period on (the first restart's residual reaches into it).
      for (std::size_t i = period; i + period < n; ++i) {
        ASSERT_EQ(y.first[i + period], y.first[i]) << "sample " << i;
        ASSERT_EQ(y.second[i + period], y.second[i]) << "sample " << i;
      }
      // The slave's own pitch is heard, not the master's alone.
      EXPECT_GT(mosswork::testing::tone_amplitude(y.first, 3.0 / period), 0.05);
    }
  }
}

// With a master that never wraps, or one that wraps exactly with the slave,
// the slave is its free-running wave, one sample late.
TEST(SyncPair, WithoutRestartsTheSlaveIsThePlainWaveOneSampleLate) {
  constexpr std::size_t n = 3000;
  struct Case {
    Waveform wave;
    float master_inc;
  };
  const float inc = 1.0f / 64.0f;
  for (const Case& c : {Case{Waveform::Saw, 0.0f}, Case{Waveform::Pulse, 0.0f}, Case{Waveform::Sine, 0.0f},
                        Case{Waveform::Saw, inc}, Case{Waveform::Sine, inc}, Case{Waveform::Triangle, inc}}) {
    PolyOscillator slave = oscillator(inc), master = oscillator(c.master_inc);
    const PairOutput y = render_sync_lane(slave, master, c.wave, Waveform::Saw, 0.37f, 0.5f, n, 5);
    PolyOscillator free = oscillator(inc);
    std::vector<float> plain = render_lane(free, c.wave, 0.37f, n, 5);
    if (c.wave == Waveform::Triangle) {
      // The sync path has no corner residuals: compare with the naive triangle.
      for (std::size_t i = 0; i < n; ++i) {
        const float p = std::fmod(static_cast<float>(i) * inc, 1.0f);
        plain[i] = 1.0f - 4.0f * std::fabs(p - 0.5f);
      }
    }
    SCOPED_TRACE(::testing::Message() << wave_name(c.wave) << " master increment " << c.master_inc);
    // From the third sample on: the plain saw starts on its step, the slave just after it.
    for (std::size_t i = 3; i < n; ++i) ASSERT_NEAR(y.first[i], plain[i - 1], 2e-5) << "sample " << i;
  }
}

// Naive hard sync for comparison: the slave restarts at the right fractional
// time but its steps are not smoothed.
std::vector<float> naive_sync_saw(float slave_inc, float master_inc, std::size_t n) {
  std::vector<float> y(n);
  float ps = 0.0f, pm = 0.0f;
  for (auto& v : y) {
    v = 2.0f * ps - 1.0f;
    const float next = pm + master_inc;
    if (next >= 1.0f) {
      const float tau = (1.0f - pm) / master_inc;
      ps = (1.0f - tau) * slave_inc;
      pm = next - 1.0f;
    } else {
      pm = next;
      ps += slave_inc;
      ps -= std::floor(ps);
    }
  }
  return y;
}

TEST(SyncPair, RestartsAliasFarLessThanNaiveSync) {
  constexpr std::size_t n = 8192;
  for (int master_bins : {144, 72}) {
    for (float ratio : {3.37f, 1.61f, 5.9f}) {
      const float mi = static_cast<float>(master_bins) / n, si = mi * ratio;
      const PairOutput y = render_sync_lane(oscillator(si), oscillator(mi), Waveform::Saw, Waveform::Sine, 0.5f,
                                            0.5f, n, 0);
      const AliasLevels ours = alias_levels(y.first, static_cast<std::size_t>(master_bins));
      const AliasLevels plain = alias_levels(naive_sync_saw(si, mi, n), static_cast<std::size_t>(master_bins));
      SCOPED_TRACE(::testing::Message() << "master " << master_bins << "/8192, ratio " << ratio << ": alias "
                                        << ours.total_db << " dB (worst " << ours.worst_db << "), naive "
                                        << plain.total_db << " dB (worst " << plain.worst_db << ")");
      ::testing::Test::RecordProperty("saw_" + std::to_string(master_bins) + "_" + std::to_string(ratio) + "_alias_db",
                                      std::to_string(ours.total_db) + " (naive " + std::to_string(plain.total_db) + ")");
      EXPECT_LT(ours.total_db, plain.total_db - 40.0);
      EXPECT_LT(ours.total_db, -65.0);
      EXPECT_LT(ours.worst_db, plain.worst_db - 30.0);
    }
  }
}

TEST(SyncPair, PulseSlaveRestartsCleanly) {
  constexpr std::size_t n = 8192;
  const float mi = 144.0f / n, si = mi * 2.3f;
  const PairOutput y = render_sync_lane(oscillator(si), oscillator(mi), Waveform::Pulse, Waveform::Saw, 0.3f, 0.5f,
                                        n, 0);
  const AliasLevels ours = alias_levels(y.first, 144);
  SCOPED_TRACE(::testing::Message() << ours.total_db << " dB, worst " << ours.worst_db);
  EXPECT_LT(ours.total_db, -55.0);
}

TEST(SyncPair, BoundedAtAnyIncrement) {
  const float inf = std::numeric_limits<float>::infinity();
  const float incs[] = {0.0f, 0.3f, 1.0f, 1.5f, 13.0f, 1e9f, inf, std::nanf("")};
  for (Waveform sw : WAVES) {
    for (Waveform mw : WAVES) {
      for (float si : incs) {
        for (float mi : incs) {
          const PairOutput y = render_sync_lane(oscillator(si), oscillator(mi), sw, mw, 0.05f, 0.95f, 128, 2);
          for (std::size_t i = 0; i < y.first.size(); ++i) {
            ASSERT_TRUE(std::isfinite(y.first[i]) && std::fabs(y.first[i]) <= 3.0f)
                << wave_name(sw) << "/" << wave_name(mw) << " slave inc " << si << " master inc " << mi << ": "
                << y.first[i];
            ASSERT_TRUE(std::isfinite(y.second[i]) && std::fabs(y.second[i]) <= 2.0f)
                << wave_name(sw) << "/" << wave_name(mw) << " slave inc " << si << " master inc " << mi;
          }
        }
      }
    }
  }
}

TEST(SyncPair, RenderingAllocatesNothing) {
  PolyOscillator slave = oscillator(0.031f), master = oscillator(0.0123f);
  Lanes a{}, b{};
  mosswork::testing::AllocationGuard guard;
  for (int i = 0; i < 500; ++i)
    for (Waveform sw : WAVES)
      for (Waveform mw : WAVES) PolyOscillator::render_sync(slave, master, sw, mw, all(0.5f), all(0.5f), a, b);
  EXPECT_EQ(guard.allocations(), 0u);
}

}  // namespace
}  // namespace korvo
