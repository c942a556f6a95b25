// Oscillator state: the analog character drawn from a seed, the default
// character, and the pitch drift walk.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/korvo_dsp/poly/oscillator.h"
#include "engine/korvo_dsp/poly/tests/render_helpers.h"

namespace korvo {
namespace {

using testing::all;

// Compares, with exact equality, what seed writes for each lane: the three harmonic gains, the dc
// offset, the drift walk state and c1.
void expect_same_state(const PolyOscillator& a, const PolyOscillator& b) {
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    EXPECT_EQ(a.character[l].h2, b.character[l].h2) << "lane " << l;
    EXPECT_EQ(a.character[l].h3, b.character[l].h3) << "lane " << l;
    EXPECT_EQ(a.character[l].h5, b.character[l].h5) << "lane " << l;
    EXPECT_EQ(a.character[l].dc, b.character[l].dc) << "lane " << l;
    EXPECT_EQ(a.drift_lanes[l].state, b.drift_lanes[l].state) << "lane " << l;
    EXPECT_EQ(a.c1[l], b.c1[l]) << "lane " << l;
  }
}

// Each seed pair differs only in bit 0 (s is even, s | 1 is odd), so both must give identical
// state.
TEST(OscillatorState, SeedIgnoresItsLowestBit) {
  for (std::uint32_t s : {0u, 2u, 0x1234u, 0xA1F70500u, 0xFFFFFFFEu}) {
    PolyOscillator even = PolyOscillator::make_default();
    PolyOscillator odd = PolyOscillator::make_default();
    even.seed(s);
    odd.seed(s | 1u);
    expect_same_state(even, odd);
  }
}

// A value-initialised oscillator seeded with 0xD1F70001 must match make_default: the harmonic
// gains within a relative 4e-7, and dc plus the drift walk's state and step exactly.
TEST(OscillatorState, DefaultIsAZeroedOscillatorSeededWithTheDefaultSeed) {
  PolyOscillator seeded{};
  seeded.seed(0xD1F70001u);
  const PolyOscillator def = PolyOscillator::make_default();
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    EXPECT_NEAR(seeded.character[l].h2, def.character[l].h2, 4e-7f * std::fabs(def.character[l].h2)) << l;
    EXPECT_NEAR(seeded.character[l].h3, def.character[l].h3, 4e-7f * std::fabs(def.character[l].h3)) << l;
    EXPECT_NEAR(seeded.character[l].h5, def.character[l].h5, 4e-7f * std::fabs(def.character[l].h5)) << l;
    EXPECT_EQ(seeded.character[l].dc, def.character[l].dc) << l;
    EXPECT_EQ(seeded.drift_lanes[l].state, def.drift_lanes[l].state) << l;
    EXPECT_EQ(seeded.drift_lanes[l].step, def.drift_lanes[l].step) << l;
  }
}

// Checks 572 seeds (s = 1, 8, ..., 3998, each multiplied by 2654435761 with 32-bit wraparound)
// lane by lane. Each lane needs h3 positive, h5 negative, h2 nonzero, and dc of 0.002 with h2's
// sign. The gains must lie within -56..-44 dB, -37.5..-32.5 dB and -47.5..-42.5 dB, each bound
// widened by 0.001 dB.
TEST(OscillatorState, DrawnCharactersStayWithinTheirRanges) {
  auto db = [](float g) { return 20.0 * std::log10(std::fabs(g)); };
  int negative = 0;
  for (std::uint32_t s = 1; s < 4000; s += 7) {
    PolyOscillator osc = PolyOscillator::make_default();
    osc.seed(s * 2654435761u);
    for (const AnalogCharacter& c : osc.character) {
      ASSERT_GT(c.h3, 0.0f);
      ASSERT_LT(c.h5, 0.0f);
      ASSERT_NE(c.h2, 0.0f);
      EXPECT_EQ(c.dc, c.h2 > 0 ? 0.002f : -0.002f);
      EXPECT_GE(db(c.h2), -56.001);
      EXPECT_LE(db(c.h2), -43.999);
      EXPECT_GE(db(c.h3), -37.501);
      EXPECT_LE(db(c.h3), -32.499);
      EXPECT_GE(db(c.h5), -47.501);
      EXPECT_LE(db(c.h5), -42.499);
      negative += c.h2 < 0;
    }
  }
  // Both signs occur, roughly equally often.
  EXPECT_GT(negative, 1500);
  EXPECT_LT(negative, 2500);
}

// Reseeding must leave the phases, increments and sync fields set here untouched while lane 0's h3
// changes.
TEST(OscillatorState, SeedKeepsPhasesIncrementsAndSyncState) {
  PolyOscillator osc = PolyOscillator::make_default();
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    osc.phase[l] = 0.1f * static_cast<float>(l);
    osc.increment[l] = 0.01f;
    osc.sync_held[l] = 0.5f;
    osc.sync_carry2[l] = -0.25f;
    osc.sync_primed[l] = 1.0f;
  }
  const PolyOscillator before = osc;
  osc.seed(77);
  EXPECT_EQ(osc.phase, before.phase);
  EXPECT_EQ(osc.increment, before.increment);
  EXPECT_EQ(osc.sync_held, before.sync_held);
  EXPECT_EQ(osc.sync_carry2, before.sync_carry2);
  EXPECT_EQ(osc.sync_primed, before.sync_primed);
  EXPECT_NE(osc.character[0].h3, before.character[0].h3);
}

// Every pair of lanes drawn from one seed must have distinct h3 gains.
TEST(OscillatorState, LanesOfABankDiffer) {
  PolyOscillator osc = PolyOscillator::make_default();
  osc.seed(0x5eed);
  for (int a = 0; a < OSCILLATOR_LANES; ++a)
    for (int b = a + 1; b < OSCILLATOR_LANES; ++b) EXPECT_NE(osc.character[a].h3, osc.character[b].h3);
}

// The first call only ticks, leaving drift at zero; the second call steps, and that first step
// stays within 0.005 × amount / 8. After that, the loop's even calls hold drift and its odd calls
// change it, always within amount / 8 = 0.0625.
TEST(OscillatorDrift, StepsOnEverySecondCallWithinAmountOverEight) {
  PolyOscillator osc = PolyOscillator::make_default();
  osc.advance_drift(0.5f);
  EXPECT_EQ(osc.drift, all(0.0f));
  osc.advance_drift(0.5f);
  bool moved = false;
  for (float d : osc.drift) {
    EXPECT_LE(std::fabs(d), 0.005f * 0.5f / 8.0f);
    moved |= d != 0.0f;
  }
  EXPECT_TRUE(moved);
  // Held on odd calls, new values on even ones, never beyond amount / 8.
  for (int call = 0; call < 20000; ++call) {
    const auto before = osc.drift;
    osc.advance_drift(0.5f);
    if (call % 2 == 0) {
      EXPECT_EQ(osc.drift, before) << call;
    } else {
      EXPECT_NE(osc.drift, before) << call;
    }
    for (float d : osc.drift) ASSERT_LE(std::fabs(d), 0.5f / 8.0f);
  }
}

// Zero, negative and NaN amounts all count as no drift: drift reads 0, drift_tick stays at 1 and
// lane 3's walk state is unchanged, so the next call with amount 1 takes the pending step.
TEST(OscillatorDrift, NoAmountSilencesTheOutputAndPausesTheRhythm) {
  for (float off : {0.0f, -1.0f, std::nanf("")}) {
    PolyOscillator osc = PolyOscillator::make_default();
    osc.advance_drift(1.0f);
    osc.advance_drift(1.0f);  // stepped
    osc.advance_drift(1.0f);  // tick 1
    ASSERT_NE(osc.drift, all(0.0f));
    const auto walk = osc.drift_lanes;
    osc.advance_drift(off);
    EXPECT_EQ(osc.drift, all(0.0f)) << off;
    EXPECT_EQ(osc.drift_tick, 1) << off;
    EXPECT_EQ(osc.drift_lanes[3].state, walk[3].state);
    // The rhythm resumes where it stopped: the next call steps.
    osc.advance_drift(1.0f);
    EXPECT_NE(osc.drift_lanes[3].state, walk[3].state) << off;
    EXPECT_NE(osc.drift, all(0.0f)) << off;
  }
}

// With a step of 0.5 the walk reaches ±1 within 4000 calls. The test needs both bounds reached
// exactly but never passed, and drift kept within amount / 8 = 0.25.
TEST(OscillatorDrift, WalkStopsAtItsBounds) {
  PolyOscillator osc = PolyOscillator::make_default();
  for (auto& lane : osc.drift_lanes) lane.step = 0.5f;  // a fast walk reaches the bounds quickly
  bool high = false, low = false;
  for (int call = 0; call < 4000; ++call) {
    osc.advance_drift(2.0f);
    for (const DriftLane& lane : osc.drift_lanes) {
      ASSERT_LE(std::fabs(lane.value), 1.0f);
      high |= lane.value == 1.0f;
      low |= lane.value == -1.0f;
    }
    for (float d : osc.drift) ASSERT_LE(std::fabs(d), 0.25f);
  }
  EXPECT_TRUE(high);
  EXPECT_TRUE(low);
}

}  // namespace
}  // namespace korvo
