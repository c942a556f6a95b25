/*
 * Tests the random patch steps and their draw helpers by running each step on a PatchBuilder over
 * default values. Each test checks both the parameter values a step writes and how many generator
 * steps it used. The draw count comes from stepping a copy of the starting xorshift state until it
 * equals the state after the call, so a test fixes exactly which draws a step makes. To force a
 * branch, a search over seeded states finds one whose next unit draw falls in a chosen range. Each
 * test keeps its own generator state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "product/random/draws.h"
#include "product/random/steps.h"
#include "product/random/tests/fixture.h"
#include "tarvik-dsp/sync.h"

namespace korvo {
namespace {

namespace hv = host_value;

// A builder over the defaults of layer `layer`, drawing from `rng`.
PatchBuilder builder(std::uint64_t& rng, std::uint64_t layer = 0) {
  // The builder holds rng so that its draws advance the caller's variable; the tests compare that
  // variable against its starting value to count draws.
  return PatchBuilder{layer, testing::default_values(), rng};
}

// How many steps separate two generator states (up to 64).
int steps_between(std::uint64_t from, std::uint64_t to) {
  // Counts 0 through 64 on a local copy, so the caller's state is untouched. It returns -1 when
  // `to` is never reached, which fails any expected count.
  for (int n = 0; n <= 64; ++n) {
    if (from == to) return n;
    mosswork::xorshift_step(from);
  }
  return -1;
}

// A state whose next unit draw lies in [low, high).
std::uint64_t state_with_unit(float low, float high) {
  // Seeds run 0, 1, 2 and so on without an upper bound, ending only when a seed's hashed state
  // gives a draw in range. The draw is taken from a copy, so the returned state still yields that
  // draw first.
  for (std::uint32_t seed = 0;; ++seed) {
    std::uint64_t state = mosswork::seed_hash(seed);
    std::uint64_t peek = state;
    const float u = random_draw::unit(peek);
    if (u >= low && u < high) return state;
  }
}

TEST(RandomSteps, DivisionValuesSelectTheirTempoDivision) {
  struct Case {
    ParamId rate;
    const char* label;
    float hz;
  };
  const Case cases[] = {
      {ParamId::lfo2_rate, "1/1", 0.01f},     {ParamId::lfo2_rate, "1/1.", 0.020774f},
      {ParamId::lfo2_rate, "1/2", 0.089656f}, {ParamId::lfo1_rate, "1/4", 0.803814f},
      {ParamId::lfo1_rate, "1/8", 5.65058f},  {ParamId::lfo1_rate, "1/8T", 9.2169f},
      {ParamId::lfo1_rate, "1/16", 11.7715f},
  };
  for (const Case& c : cases) {
    const float value = division_value(c.rate, c.label);
    // The tolerance scales with the rate: for 1/16 it is 11.7715 * 2e-5, about 0.000235 Hz.
    EXPECT_NEAR(value, c.hz, c.hz * 2e-5f) << c.label;
    // With sync on, the rate reads back as the same division.
    std::size_t expected = 0;
    while (tarvik::dsp::SYNC_DIVISIONS[expected].label != c.label) ++expected;
    // The expected index is the label's position in SYNC_DIVISIONS, found by the linear search
    // above.
    EXPECT_EQ(sync_division_index(param_def(c.rate), value), expected) << c.label;
  }
}

// The first route lands in slot 3, its depth is held to the unit range, and routes stop once
// next_slot reaches 16. Adding a route never draws from the generator.
TEST(RandomSteps, AddRouteFillsFromSlotFourAndDropsPastSixteen) {
  std::uint64_t rng = 1;
  PatchBuilder b = builder(rng, 1);
  add_route(b, ModSource::Lfo2, ModDest::Cutoff, ModCurve::Exp, ModSource::Velocity, 1.7f);
  const float slot4[] = {1, 4, 4, 1, 5, 0};  // On, LFO 2, Cutoff, Exp, Velocity, Lin
  // Compares the six fields of the first filled slot one at a time and tags any failure with the
  // field number.
  for (std::uint8_t f = 0; f < 6; ++f) EXPECT_EQ(b.values[185 + 96 + 18 + f], slot4[f]) << int(f);
  EXPECT_EQ(b.slot_depth(3), 1.0f);  // held to -1..1
  // Slot 3 is taken, so these 14 calls fill slots 4 through 15 and leave next_slot at 16. Each
  // -3.0 depth is held to -1.0.
  for (int i = 0; i < 14; ++i) add_route(b, ModSource::Env1, ModDest::Pan, ModCurve::Lin, ModSource::None, -3.0f);
  EXPECT_EQ(b.next_slot, 16u);
  EXPECT_EQ(b.slot_depth(15), -1.0f);
  const std::vector<float> full = b.values;
  add_route(b, ModSource::Env1, ModDest::Pitch, ModCurve::Lin, ModSource::None, 0.5f);
  // With next_slot at 16 the builder is full, so a further route leaves every value unchanged.
  EXPECT_EQ(b.values, full);
  EXPECT_EQ(rng, 1u);  // no draws
}

TEST(RandomSteps, RandomRouteCountFollowsCharacterAndLimit) {
  const RouteTemplate table[] = {
      {0.1f, 0.3f, ModCurve::Lin, ModDest::Cutoff, ModSource::Velocity, false},
      {0.2f, 0.4f, ModCurve::Lin, ModDest::Pan, ModSource::Lfo2, false},
      {0.3f, 0.5f, ModCurve::Bipolar, ModDest::Pitch, ModSource::NoteRnd, false},
  };
  struct Case {
    float x, u_low, u_high;
    std::uint64_t routes;
  };
  // Each case pairs a character x with a range for the count draw and the number of routes
  // expected. At x 0.3 the count splits between 0 and 1 depending on the draw. At 0.4 both ends of
  // the range give 1, and at 1.0 the count reaches the limit of 2.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0}, {0.3f, 0.0f, 0.33f, 0}, {0.3f, 0.34f, 1.0f, 1},
      {0.4f, 0.0f, 0.01f, 1}, {0.4f, 0.99f, 1.0f, 1}, {1.0f, 0.0f, 1.0f, 2},
  };
  for (const Case& c : cases) {
    // The chosen state makes the first draw, the count draw, fall inside the case's range.
    std::uint64_t rng = state_with_unit(c.u_low, c.u_high);
    const std::uint64_t start = rng;
    PatchBuilder b = builder(rng);
    add_random_routes(b, table, c.x, 2.0f);
    EXPECT_EQ(b.next_slot - FIRST_RECIPE_SLOT, c.routes) << c.x;
    // The count draw, then an index and a jitter per unipolar route.
    EXPECT_EQ(steps_between(start, rng), 1 + 2 * static_cast<int>(c.routes)) << c.x;
    for (std::uint64_t s = FIRST_RECIPE_SLOT; s < b.next_slot; ++s) {
      const float depth = b.slot_depth(s);
      const auto dest = static_cast<ModDest>(b.values[slot_row(0, s, SlotField::Dest)]);
      // Each template has its own destination, so the destination identifies which template made
      // the route.
      const RouteTemplate& t = dest == ModDest::Cutoff ? table[0] : (dest == ModDest::Pan ? table[1] : table[2]);
      EXPECT_GE(depth, t.min_depth);
      EXPECT_LE(depth, t.max_depth);
    }
    if (c.routes == 2) {  // a template is used once
      EXPECT_NE(b.values[slot_row(0, 3, SlotField::Dest)], b.values[slot_row(0, 4, SlotField::Dest)]);
    }
  }
  // A bipolar template draws its sign as well.
  const RouteTemplate bipolar[] = {{0.5f, 0.5f, ModCurve::Lin, ModDest::Pan, ModSource::Lfo1, true}};
  int negative = 0;
  // A single bipolar template at x 1.0 gives one route: count, index, jitter and sign, which is 4
  // steps.
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    std::uint64_t rng = mosswork::seed_hash(seed);
    const std::uint64_t start = rng;
    PatchBuilder b = builder(rng);
    add_random_routes(b, bipolar, 1.0f, 2.0f);
    ASSERT_EQ(steps_between(start, rng), 4);
    negative += b.slot_depth(3) < 0.0f;
  }
  // Between 60 and 140 negatives out of 200 checks that the sign varies, without tying the test to
  // particular seeds.
  EXPECT_GT(negative, 60);
  EXPECT_LT(negative, 140);
}

TEST(RandomSteps, HardSyncRaisesOsc1AndAddsTheSweep) {
  // (0, +7) is the second interval (weights 1, 2 of 9): a unit draw in [1/9, 3/9).
  std::uint64_t rng = state_with_unit(0.12f, 0.32f);
  const std::uint64_t start = rng;
  PatchBuilder b = builder(rng);
  b[ParamId::osc1_octave] = 3;  // -1 octave
  setup_hard_sync(b, 0.5f, false);
  EXPECT_EQ(b[ParamId::cross_mod_type], hv::XMOD_SYNC);
  EXPECT_EQ(b[ParamId::osc1_octave], 3.0f);
  // Osc 1 keeps its octave of 3 and takes coarse 14, while osc 2 takes the drawn +7 at the same
  // octave with no fine offset.
  EXPECT_EQ(b[ParamId::osc1_coarse], 14.0f);
  EXPECT_EQ(b[ParamId::osc2_octave], 3.0f);
  EXPECT_EQ(b[ParamId::osc2_coarse], 7.0f);
  EXPECT_EQ(b[ParamId::osc2_fine], 0.0f);
  EXPECT_GE(b[ParamId::osc1_level], 0.7f);
  EXPECT_LE(b[ParamId::osc2_level], 0.2f);
  // Interval, two levels, then the jitter of the Env 1 sweep (no chance draw at 0 octaves).
  EXPECT_EQ(steps_between(start, rng), 4);
  EXPECT_EQ(b.values[slot_row(0, 3, SlotField::Source)], static_cast<float>(ModSource::Env1));
  EXPECT_EQ(b.values[slot_row(0, 3, SlotField::Dest)], static_cast<float>(ModDest::CrossModSweep));
  // The sweep depth comes from the jitter draw and must lie within 0.12 to 0.4.
  EXPECT_GE(b.slot_depth(3), 0.12f);
  EXPECT_LE(b.slot_depth(3), 0.4f);
}

TEST(RandomSteps, VoicingAndGlideDrawOnlyWhatTheyUse) {
  // One-item weight tables force the voice choice, so only the other draws vary with the seed.
  const mosswork::WeightedItem one_voice[] = {{0, 1}};
  const mosswork::WeightedItem eight_voices[] = {{3, 1}};
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    std::uint64_t rng = mosswork::seed_hash(seed);
    std::uint64_t start = rng;
    PatchBuilder b = builder(rng);
    // Poly with one voice makes exactly one draw and leaves unison detune and spread at their
    // defaults.
    random_voicing(b, hv::POLY, one_voice, 0.5f);
    EXPECT_EQ(steps_between(start, rng), 1);
    EXPECT_EQ(b[ParamId::unison_detune], param_def(ParamId::unison_detune).default_value);
    EXPECT_EQ(b[ParamId::spread], param_def(ParamId::spread).default_value);

    start = rng;
    random_voicing(b, hv::SOLO, eight_voices, 0.5f);
    const int drawn = steps_between(start, rng);
    EXPECT_TRUE(drawn == 4 || drawn == 5) << drawn;  // width, detune, spread, distribution chance (+ kind)
    // Stack width takes the value of the only table item.
    EXPECT_EQ(b[ParamId::stack_width], 3.0f);
    EXPECT_GE(b[ParamId::unison_detune], 6.0f);
    EXPECT_LE(b[ParamId::unison_detune], 22.0f);

    // Solo (from above): the glide chance, maybe its time, then the legato decision.
    start = rng;
    const float glide_before = b[ParamId::portamento_time];
    random_glide(b, 0.5f, 0.02f, 0.1f, 0.5f);
    const bool glided = b[ParamId::portamento_time] != glide_before;
    // A glide adds its time draw to the chance draw and the legato draw, giving 3 steps; without a
    // glide there are 2.
    EXPECT_EQ(steps_between(start, rng), glided ? 3 : 2);
    if (glided) {
      EXPECT_GE(b[ParamId::portamento_time], 0.02f);
      EXPECT_LE(b[ParamId::portamento_time], 0.1f);
    }
  }
}

TEST(RandomDraws, LerpRoundsTheSpanAndJitterStaysInRange) {
  // In float, the span 0.6 - 0.2 is 0.40000004, so the sum is compared exactly against low plus
  // that span.
  EXPECT_EQ(random_draw::lerp(0.2f, 0.6f, 1.0f), 0.2f + 0.40000004f);
  EXPECT_EQ(random_draw::jitter_with(0.0f, 0.05f), 0.0f);
  // A draw of 0.99 with a 0.95 spread comes back held at 1.0.
  EXPECT_EQ(random_draw::jitter_with(0.99f, 0.95f), 1.0f);
  EXPECT_EQ(random_draw::log_lerp(140.0f, 900.0f, 0.0f), 140.0f);
  // At t = 1 the log interpolation reaches the top only to within 1e-3, while t = 0 returns the
  // bottom exactly.
  EXPECT_NEAR(random_draw::log_lerp(140.0f, 900.0f, 1.0f), 900.0f, 1e-3f);
  EXPECT_EQ(random_draw::exp2(3.0f), 8.0f);
}

}  // namespace
}  // namespace korvo
