// Voice allocation in a layer: unison stack positions, whole-stack stealing,
// the solo note stack with and without legato, unison gain, start phases, and
// the layer's LFO 2.

#include "engine/synth/layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace korvo {
namespace {

// Host rate for every layer here. At 48 kHz a 32-frame step lasts 1/1500 s, which is the divisor
// behind the LFO 2 increments below.
constexpr float RATE = 48000.0f;

// Each test gets a fresh Layer built from the default patch and the first layer's seeds, so no
// voice or LFO state carries from one test to the next.
struct LayerTest : ::testing::Test {
  std::unique_ptr<Layer> layer = std::make_unique<Layer>(RATE, default_patch(), LAYER1_SEEDS);

  // The index counts doublings, as the comments at the call sites show: 0 gives one voice a note,
  // 1 two, 2 four, 3 eight, 4 sixteen and 5 thirty-two.
  void width(int index) { layer->set_value(ParamId::stack_width, static_cast<float>(index)); }
  // Both values are written on every call, so turning solo off also clears legato.
  void solo(bool on, bool legato) {
    layer->set_value(ParamId::voice_mode, on ? 1.0f : 0.0f);
    layer->set_value(ParamId::legato, legato ? 1.0f : 0.0f);
  }
  // Collects the indices of active voices on `key`. With `gated` false, voices already in release
  // count too, which lets the stealing tests see what a note left behind.
  std::set<std::size_t> voices_of(std::uint8_t key, bool gated) const {
    std::set<std::size_t> v;
    for (std::size_t i = 0; i < LAYER_VOICES; ++i) {
      if (layer->active(i) && layer->key(i) == key && (!gated || layer->gate(i))) v.insert(i);
    }
    return v;
  }
};

TEST_F(LayerTest, StackPositionsSpreadTheVoices) {
  // Lin spaces four voices evenly from -1 to 1, in steps of 2/3.
  const auto lin = layer->stack_positions(4, StackDistrib::Lin);
  EXPECT_FLOAT_EQ(lin[0], -1.0f);
  EXPECT_NEAR(lin[1], -1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(lin[2], 1.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(lin[3], 1.0f);
  const auto geo = layer->stack_positions(4, StackDistrib::Geo);
  EXPECT_FLOAT_EQ(geo[0], -1.0f);
  EXPECT_NEAR(geo[1], -0.57735f, 1e-5f);
  EXPECT_NEAR(geo[2], 0.57735f, 1e-5f);
  EXPECT_FLOAT_EQ(geo[3], 1.0f);
  // A single voice sits at the centre under both Lin and Geo.
  EXPECT_EQ(layer->stack_positions(1, StackDistrib::Lin)[0], 0.0f);
  EXPECT_EQ(layer->stack_positions(1, StackDistrib::Geo)[0], 0.0f);
  // Rnd always draws, even for one voice: two draws differ and stay in [-1, 1).
  const float a = layer->stack_positions(1, StackDistrib::Rnd)[0];
  const float b = layer->stack_positions(1, StackDistrib::Rnd)[0];
  EXPECT_NE(a, b);
  // Thirty-two draws test the half-open range across a full layer's worth of positions.
  for (float x : layer->stack_positions(32, StackDistrib::Rnd)) {
    EXPECT_GE(x, -1.0f);
    EXPECT_LT(x, 1.0f);
  }
}

TEST_F(LayerTest, UnisonStackTakesWidthVoicesWithDetuneAndGain) {
  width(3);  // 8 voices
  // A detune of 12 should put the outermost voices at -12 and +12. lo and hi start at 0, so only
  // the two extremes are checked.
  layer->set_value(ParamId::unison_detune, 12.0f);
  layer->note_on(0, 69, 0.7f);
  const auto v = voices_of(69, true);
  EXPECT_EQ(v.size(), 8u);
  // The gain falls as one over the square root of the voice count: 1/sqrt(8) ≈ 0.354.
  EXPECT_FLOAT_EQ(layer->unison_gain(), 1.0f / std::sqrt(8.0f));
  float lo = 0.0f, hi = 0.0f;
  for (std::size_t i : v) {
    lo = std::min(lo, layer->detune(i));
    hi = std::max(hi, layer->detune(i));
    EXPECT_FLOAT_EQ(layer->velocity(i), 0.7f);
    // Every voice of the note shares the stack id of the lowest-indexed voice.
    EXPECT_EQ(layer->stack_id(i), layer->stack_id(*v.begin()));
  }
  EXPECT_FLOAT_EQ(lo, -12.0f);
  EXPECT_FLOAT_EQ(hi, 12.0f);
  width(0);
  layer->note_on(0, 70, 1.0f);
  // With one voice a note the gain is back at 1/sqrt(1) = 1.
  EXPECT_FLOAT_EQ(layer->unison_gain(), 1.0f);
}

TEST_F(LayerTest, NinthStackStealsAReleasedStackFirstThenTheOldestHeld) {
  width(2);  // 4 voices a note: 8 notes fill the layer
  for (int k = 0; k < 8; ++k) layer->note_on(0, static_cast<std::uint8_t>(60 + k), 1.0f);
  // Eight notes of 4 voices make 32, the whole layer, so the next note has to steal.
  EXPECT_EQ(layer->active_count(), 32u);
  layer->release(0, 65);  // a younger stack, released
  // Taken with gated false, these are the four released voices of key 65. The new note must land
  // on exactly these, even though older stacks are still held.
  const auto released = voices_of(65, false);
  layer->note_on(0, 80, 1.0f);
  EXPECT_EQ(voices_of(80, true), released);
  // Nothing released now: the oldest held stack (key 60) goes.
  const auto oldest = voices_of(60, true);
  layer->note_on(0, 81, 1.0f);
  EXPECT_EQ(voices_of(81, true), oldest);
  // The oldest stack is taken whole: no voice of key 60 remains, not even one in release.
  EXPECT_TRUE(voices_of(60, false).empty());
}

TEST_F(LayerTest, StealingABigStackRestartsOnlyWhatTheNoteNeeds) {
  width(3);  // 8
  // Four notes of 8 voices fill all 32 voices, and key 60 is the oldest.
  for (int k = 0; k < 4; ++k) layer->note_on(0, static_cast<std::uint8_t>(60 + k), 1.0f);
  const auto victim = voices_of(60, true);
  // Only the size of the next note changes; the stacks already held keep their 8 voices each.
  width(2);  // the next note needs 4
  layer->note_on(0, 90, 1.0f);
  const auto now = voices_of(90, true);
  EXPECT_EQ(now.size(), 4u);
  // The other four voices of the stolen stack sound on in their release.
  const auto rest = voices_of(60, false);
  EXPECT_EQ(rest.size(), 4u);
  for (std::size_t v : rest) {
    EXPECT_FALSE(layer->gate(v));
    // Every leftover voice must come from the stolen stack, not from a younger one.
    EXPECT_TRUE(victim.count(v));
  }
}

TEST_F(LayerTest, WideNoteTakesFreeVoicesAndStealsOnlyWhatItLacks) {
  width(3);  // three stacks of 8: 8 voices stay free
  for (int k : {40, 41, 42}) layer->note_on(0, static_cast<std::uint8_t>(k), 1.0f);
  width(4);  // 16: the 8 free ones and the oldest stack
  // The 16 voices come from the 8 free ones plus all 8 of key 40. Keys 41 and 42 keep their full
  // stacks.
  layer->note_on(0, 50, 1.0f);
  EXPECT_EQ(voices_of(50, true).size(), 16u);
  EXPECT_TRUE(voices_of(40, false).empty());
  EXPECT_EQ(voices_of(41, true).size(), 8u);
  EXPECT_EQ(voices_of(42, true).size(), 8u);
  // With 30 free voices a 32-voice note steals just the one stack it needs.
  layer->reset();
  width(1);
  // Two voices on key 43 leave 30 free. The 32-voice note needs 2 more, so it takes the stack of
  // key 43.
  layer->note_on(0, 43, 1.0f);
  width(5);
  layer->note_on(0, 51, 1.0f);
  EXPECT_EQ(voices_of(51, true).size(), 32u);
  // 1/sqrt(32) ≈ 0.177.
  EXPECT_FLOAT_EQ(layer->unison_gain(), 1.0f / std::sqrt(32.0f));
}

TEST_F(LayerTest, SoloLegatoMovesTheLanesWithoutRestarting) {
  solo(true, true);
  // Two voices, at indices 0 and 1, both follow the solo key.
  width(1);  // 2 voices
  layer->note_on(0, 60, 1.0f);
  const std::uint64_t order0 = layer->start_order(0);
  const std::uint32_t id = layer->stack_id(0);
  // A second key arrives while 60 is held. Both voices move to 67 and take the new velocity, but
  // the start order and stack id stay the same, so nothing restarts.
  layer->note_on(0, 67, 0.5f);
  EXPECT_EQ(layer->key(0), 67);
  EXPECT_EQ(layer->key(1), 67);
  EXPECT_FLOAT_EQ(layer->velocity(0), 0.5f);
  EXPECT_EQ(layer->start_order(0), order0);  // not restarted
  EXPECT_EQ(layer->stack_id(0), id);
  // Releasing the newest key returns to the older one, again without a restart.
  layer->release(0, 67);
  EXPECT_EQ(layer->key(0), 60);
  EXPECT_TRUE(layer->gate(0));
  EXPECT_EQ(layer->start_order(0), order0);
  // Releasing the last key closes the gates.
  layer->release(0, 60);
  EXPECT_FALSE(layer->gate(0));
  EXPECT_FALSE(layer->gate(1));
}

TEST_F(LayerTest, SoloWithoutLegatoRestartsOnEveryChange) {
  // Without legato, every key change raises voice 0's start order, including the return to key 60
  // when 64 is released.
  solo(true, false);
  layer->note_on(0, 60, 1.0f);
  const std::uint64_t first = layer->start_order(0);
  layer->note_on(0, 64, 1.0f);
  EXPECT_GT(layer->start_order(0), first);
  const std::uint64_t second = layer->start_order(0);
  layer->release(0, 64);
  EXPECT_EQ(layer->key(0), 60);
  EXPECT_GT(layer->start_order(0), second);
}

TEST_F(LayerTest, SoloNoteStackKeepsTheNewest32Keys) {
  solo(true, false);
  // Keys 30 to 62 are 33 presses. The stack holds 32, so the first key, 30, falls off.
  for (int k = 0; k < 33; ++k) layer->note_on(0, static_cast<std::uint8_t>(30 + k), 1.0f);
  const auto stack = layer->note_stack();
  ASSERT_EQ(stack.size(), 32u);
  EXPECT_EQ(stack.front(), 31);  // 30 was dropped
  EXPECT_EQ(stack.back(), 62);
  // Releasing a key that is not the newest only takes it off the stack.
  const std::uint64_t order = layer->start_order(0);
  // Key 40 sits in the middle of the stack. Releasing it leaves 31 keys, and voice 0 stays on 62
  // with its start order unchanged.
  layer->release(0, 40);
  EXPECT_EQ(layer->note_stack().size(), 31u);
  EXPECT_EQ(layer->key(0), 62);
  EXPECT_EQ(layer->start_order(0), order);
}

TEST_F(LayerTest, SwitchingToSoloReleasesEverySoundingNote) {
  layer->note_on(0, 60, 1.0f);
  layer->note_on(0, 64, 1.0f);
  solo(true, false);
  // After the switch, the first solo note leaves no gated voice on 60 or 64 and sounds on voice 0
  // alone.
  layer->note_on(0, 70, 1.0f);
  EXPECT_EQ(voices_of(60, true).size(), 0u);
  EXPECT_EQ(voices_of(64, true).size(), 0u);
  EXPECT_EQ(voices_of(70, true).size(), 1u);
  EXPECT_EQ(layer->key(0), 70);
}

TEST_F(LayerTest, StartPhasesAreGivenForStacksAndScaledByPhase) {
  width(2);
  // At stack phase 0 each of the four voices starts at phase 0, and the phase is still marked as
  // given.
  layer->set_value(ParamId::stack_phase, 0.0f);
  VoiceStarts s = layer->allocate_voices(0, 60, 1.0f, layer->voice_setup());
  ASSERT_EQ(s.count, 4u);
  for (const VoiceStart& v : s.view()) {
    EXPECT_TRUE(v.given);
    EXPECT_EQ(v.phase, 0.0f);
  }
  layer->set_value(ParamId::stack_phase, 1.0f);
  // At stack phase 1 the four voices get four distinct phases.
  s = layer->allocate_voices(0, 61, 1.0f, layer->voice_setup());
  std::set<float> phases;
  for (const VoiceStart& v : s.view()) phases.insert(v.phase);
  EXPECT_EQ(phases.size(), 4u);
  width(0);
  // A note with a single voice gets no given phase.
  s = layer->allocate_voices(0, 62, 1.0f, layer->voice_setup());
  ASSERT_EQ(s.count, 1u);
  EXPECT_FALSE(s.items[0].given);
}

TEST_F(LayerTest, PressureReachesTheMatchingActiveVoices) {
  layer->note_on(3, 60, 1.0f);
  layer->note_on(3, 64, 1.0f);
  // Key 60 now sounds on two channels, 3 and 4, while channel 3 also holds key 64.
  layer->note_on(4, 60, 1.0f);
  // Poly pressure reaches only the key-60 voice on channel 3; the key-60 voice on channel 4 stays
  // at 0.
  layer->set_poly_pressure(3, 60, 0.5f);
  for (std::size_t v : voices_of(60, true)) EXPECT_FLOAT_EQ(layer->pressure(v), layer->channel(v) == 3 ? 0.5f : 0.0f);
  // A channel pressure of 2.0 reads back as 1.0 on both channel-3 voices, keys 60 and 64, so the
  // value is held to 1. Channel 4 stays at 0.
  layer->set_channel_pressure(3, 2.0f);
  for (std::size_t v = 0; v < LAYER_VOICES; ++v) {
    if (!layer->active(v)) continue;
    EXPECT_FLOAT_EQ(layer->pressure(v), layer->channel(v) == 3 ? 1.0f : 0.0f);
  }
}

TEST_F(LayerTest, VelocityIsHeldToItsRange) {
  // 1.7 is out of range, and the voice keeps 1.0.
  layer->note_on(0, 60, 1.7f);
  EXPECT_FLOAT_EQ(layer->velocity(*voices_of(60, true).begin()), 1.0f);
}

// ---- LFO 2 ---------------------------------------------------------------------------

struct Lfo2Test : LayerTest {
  // Each buffer holds up to 128 host frames at factor 2.
  std::array<float, 256> l{}, r{};
  // Renders `frames` host frames at oversampling factor 2, so each buffer gets frames × 2 samples.
  // `link` and `linked` hand over a leader's LFO 2 phase.
  void step(std::size_t frames = 32, bool link = false, float linked = 0.0f) {
    layer->render_voices(std::span<float>(l.data(), frames * 2), std::span<float>(r.data(), frames * 2),
                         frames * 2, link, linked, 2);
  }
};

TEST_F(Lfo2Test, SyncedRateFollowsTheTempo) {
  // With sync on, the knob position picks the division; find the 1-beat division's position.
  layer->set_value(ParamId::lfo2_sync, 1.0f);
  layer->set_tempo(120.0f);
  bool found = false;
  // Steps the rate knob in 1/17 increments until the synced rate reads 2 Hz, one beat at 120 BPM
  // (60 / 120 = 0.5 s).
  for (float p = 0.0f; p <= 1.0f && !found; p += 1.0f / 17.0f) {
    layer->set_value(ParamId::lfo2_rate, value_at_position(param_def(ParamId::lfo2_rate), p));
    if (std::fabs(synced_rate(layer->values(), ParamId::lfo2_rate, ParamId::lfo2_sync, 120.0f) - 2.0f) < 1e-4f) {
      found = true;
    }
  }
  ASSERT_TRUE(found);
  step();
  // At 2 Hz each 32-frame step adds 2/1500 of a cycle.
  EXPECT_NEAR(layer->lfo2().increment, 2.0f / 1500.0f, 1e-7f);
  // One full cycle takes 0.5 s = 750 steps of 32 frames.
  float prev = layer->lfo2().phase;
  int wraps = 0;
  // 1500 steps make 1 s, which is two cycles. A wrap shows up as the phase dropping below its
  // previous value.
  for (int i = 0; i < 1500; ++i) {
    step();
    if (layer->lfo2().phase < prev) ++wraps;
    prev = layer->lfo2().phase;
  }
  EXPECT_EQ(wraps, 2);
}

TEST_F(Lfo2Test, FreeRateIsHeldTo40HzAnd0001Hz) {
  // 50 Hz is above the ceiling, so the increment is 40/1500.
  layer->set_value(ParamId::lfo2_rate, 50.0f);
  step();
  EXPECT_NEAR(layer->lfo2().increment, 40.0f / 1500.0f, 1e-7f);
  // 0.0005 Hz is below the floor, so the increment is 0.001/1500.
  layer->set_value(ParamId::lfo2_rate, 0.0005f);
  step();
  EXPECT_NEAR(layer->lfo2().increment, 0.001f / 1500.0f, 1e-10f);
}

TEST_F(Lfo2Test, ShortSubBlocksAdvanceByTheirLength) {
  layer->set_value(ParamId::lfo2_rate, 3.0f);
  // Thirty-two renders of one frame each (2 samples at factor 2) are compared with one 64-sample
  // render on a fresh layer with the same seeds and rate. The phases must match, so LFO 2 advances
  // by the frames rendered, not by the number of calls.
  for (int i = 0; i < 32; ++i) step(1);
  const float by_frames = layer->lfo2().phase;
  auto other = std::make_unique<Layer>(RATE, default_patch(), LAYER1_SEEDS);
  other->set_value(ParamId::lfo2_rate, 3.0f);
  std::array<float, 64> a{}, b{};
  other->render_voices(a, b, 64, false, 0.0f, 2);
  EXPECT_NEAR(by_frames, other->lfo2().phase, 1e-6f);
}

TEST_F(Lfo2Test, ShapesTakeTheirValuesAtKeyPhases) {
  layer->set_value(ParamId::lfo2_rate, 1.0f);
  const struct {
    int shape;
    float phase, value;
  } cases[] = {{0, 0.25f, 1.0f}, {0, 0.75f, -1.0f}, {1, 0.5f, 1.0f}, {2, 0.75f, 0.5f}, {3, 0.75f, -0.5f},
               {4, 0.25f, 1.0f}, {4, 0.75f, -1.0f}};
  for (const auto& c : cases) {
    layer->set_value(ParamId::lfo2_shape, static_cast<float>(c.shape));
    layer->lfo2().increment = 0.0f;
    // One step later LFO 2 sits at c.phase. For example, 0.25 − 1/1500 ≈ 0.24933 steps to 0.25,
    // where shape 0 must read 1.
    layer->lfo2().phase = c.phase - 1.0f / 1500.0f;  // the step adds one 1 Hz increment
    step();
    EXPECT_NEAR(layer->lfo2_value(), c.value, 1e-3f) << c.shape << " " << c.phase;
  }
}

TEST_F(Lfo2Test, LinkedLayerDrawsItsOwnHeldValueWhenTheLeaderWraps) {
  auto leader = std::make_unique<Layer>(RATE, default_patch(), LAYER1_SEEDS);
  // The patch is the same but the seeds differ, so the follower's held draws must not equal the
  // leader's.
  auto follower = std::make_unique<Layer>(RATE, default_patch(), LAYER2_SEEDS);
  for (Layer* x : {leader.get(), follower.get()}) {
    x->set_value(ParamId::lfo2_shape, 5.0f);  // S&H
    x->set_value(ParamId::lfo2_rate, 7.0f);
  }
  follower->set_value(ParamId::lfo2_rate, 0.5f);  // ignored while linked
  std::array<float, 64> a{}, b{};
  int changes = 0, wraps = 0;
  float held = follower->lfo2().held;
  float prev_phase = leader->lfo2().phase;
  // 3000 blocks of 32 frames at 48 kHz last 2 s. At 7 Hz that is about 14 cycles, hence the check
  // wraps > 10.
  for (int i = 0; i < 3000; ++i) {
    leader->render_voices(a, b, 64, false, 0.0f, 2);
    // The follower receives the leader's phase after the leader has stepped. It must copy that
    // phase exactly rather than run at its own 0.5 Hz.
    follower->render_voices(a, b, 64, true, leader->lfo2().phase, 2);
    EXPECT_EQ(follower->lfo2().phase, leader->lfo2().phase);
    if (leader->lfo2().phase < prev_phase) {
      ++wraps;
      EXPECT_NE(follower->lfo2().held, held);
      EXPECT_NE(follower->lfo2().held, leader->lfo2().held);
    }
    if (follower->lfo2().held != held) ++changes;
    held = follower->lfo2().held;
    prev_phase = leader->lfo2().phase;
  }
  EXPECT_GT(wraps, 10);
  // The follower's held value changes at each leader wrap and never between wraps.
  EXPECT_EQ(changes, wraps);
}

TEST_F(Lfo2Test, BlockSettingsCarryTheCrossModChoice) {
  BlockSettings s;
  const struct {
    int choice;
    float fm;
    int sync, ring;
  } cases[] = {{0, 0.0f, 0, 0}, {1, 0.0f, 1, 0}, {2, 0.37f, 0, 0}, {3, 0.0f, 0, 1}, {4, 0.0f, 0, 2}};
  // The amount is set once. Only choice 2 carries it into fm_amount; choice 1 sets sync, and
  // choices 3 and 4 set ring to 1 and 2.
  layer->set_value(ParamId::cross_mod_amount, 0.37f);
  for (const auto& c : cases) {
    layer->set_value(ParamId::cross_mod_type, static_cast<float>(c.choice));
    layer->fill_block_settings(s, 2, 0.0f);
    EXPECT_EQ(static_cast<int>(s.cross_mod), c.choice);
    EXPECT_FLOAT_EQ(s.fm_amount, c.fm);
    EXPECT_EQ(s.sync, c.sync);
    EXPECT_EQ(s.ring, c.ring);
  }
  // Glide: the full time for one voice a note, 15 % for stacks.
  layer->set_value(ParamId::portamento_time, 0.2f);
  layer->fill_block_settings(s, 2, 0.0f);
  EXPECT_FLOAT_EQ(s.glide, 0.2f);
  // Width index 1 means two voices a note, so the glide becomes 0.2 × 0.15 = 0.03 s.
  layer->set_value(ParamId::stack_width, 1.0f);
  layer->fill_block_settings(s, 2, 0.0f);
  EXPECT_FLOAT_EQ(s.glide, 0.2f * 0.15f);
}

}  // namespace
}  // namespace korvo
