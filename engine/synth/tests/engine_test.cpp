// The engine end to end, judged by its sound: note timing and pitch, release
// and freeing of voices, unison and stealing, mono/legato, split and layering,
// sustain, bend, pressure and wheel, meters and scope, block-size independence, the mono fold,
// the limiter, non-finite input and the allocation-free render.

#include "engine/synth/tests/engine_harness.h"
#include "engine/synth/tests/engine_patch.h"

#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvo {
namespace {

using namespace korvo::testing;
using mosswork::testing::AllocationGuard;
using mosswork::testing::dominant_frequency;
using mosswork::testing::peak;
using mosswork::testing::rms;
using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;
using mosswork::testing::zero_crossing_frequency;

TEST(Engine, NoteSoundsFromItsFrameAndNotBefore) {
  for (std::size_t block : {1u, 32u, 100u, 128u, 512u}) {
    Player p;
    p.note_on(64, 69);
    p.render(4096, block);
    for (std::size_t i = 0; i < 64; ++i) {
      ASSERT_EQ(p.left[i], 0.0f) << block << " " << i;
      ASSERT_EQ(p.right[i], 0.0f) << block << " " << i;
    }
    EXPECT_GT(peak(p.slice(p.left, 64, 64 + 32)), 1e-4) << block;
    EXPECT_GT(peak(p.slice(p.left, 64, 4096)), 0.05) << block;
  }
}

TEST(Engine, DefaultPatchPlaysThePitchItsKeyImplies) {
  // Osc 1 at the key, osc 2 an octave below: the note's fundamental is half the key's frequency.
  Player p;
  for (int k : {57, 69}) {
    const std::size_t at = p.rendered;
    p.note_on(at, static_cast<std::uint8_t>(k));
    p.note_off(at + 24000, static_cast<std::uint8_t>(k));
    p.render(48000, 256);
    const std::vector<float> x = mix(p, at + 4000, at + 4000 + 16384);
    const double f0 = key_hz(k) / 2.0;
    const double a0 = tone_amplitude(x, f0 / RATE);
    const double a1 = tone_amplitude(x, 2.0 * f0 / RATE);
    EXPECT_GT(a0, 0.01) << k;
    EXPECT_GT(a1, 0.01) << k;
    // Nothing between the harmonics.
    EXPECT_LT(tone_amplitude(x, 1.5 * f0 / RATE), 0.01 * std::max(a0, a1)) << k;
    EXPECT_LT(tone_amplitude(x, 1.25 * f0 / RATE), 0.01 * std::max(a0, a1)) << k;
  }
  // A single sine per note shows the key's pitch itself.
  Player s;
  sine_patch(s, 0);
  for (int k : {45, 60, 69, 81, 96}) {
    const std::size_t at = s.rendered;
    s.note_on(at, static_cast<std::uint8_t>(k));
    s.note_off(at + 12000, static_cast<std::uint8_t>(k));
    s.render(36000, 128);
    EXPECT_NEAR(hz_of(mix(s, at + 2000, at + 12000)), key_hz(k), key_hz(k) * 2e-4) << k;
  }
}

TEST(Engine, PitchHoldsAtOtherSampleRates) {
  for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
    Player p(rate);
    sine_patch(p, 0);
    p.note_on(0, 69);
    const std::size_t n = static_cast<std::size_t>(rate);
    p.render(n, 256);
    const std::vector<float> x = mix(p, n / 4, n);
    EXPECT_NEAR(zero_crossing_frequency(x) * rate, 440.0, 0.1) << rate;
    EXPECT_GT(rms(x), 0.05) << rate;
  }
}

TEST(Engine, NoteOffReleasesAndTheVoicesFree) {
  Player p;
  for (int k : {60, 64, 67, 72}) p.note_on(100, static_cast<std::uint8_t>(k));
  for (int k : {60, 64, 67, 72}) p.note_off(24000, static_cast<std::uint8_t>(k));
  p.render(24000, 128);
  EXPECT_EQ(p.engine->layer(0).active_count(), 4u);
  const double held = rms(mix(p, 12000, 24000));
  p.render(4800, 128);  // 100 ms into the 0.3 s release
  const double releasing = rms(mix(p, 24000 + 3600, 24000 + 4800));
  EXPECT_LT(releasing, 0.6 * held);
  EXPECT_GT(releasing, 0.05 * held);
  p.render(48000, 128);
  EXPECT_EQ(p.engine->layer(0).active_count(), 0u);
  EXPECT_TRUE(p.engine->layer(0).is_silent());
  // Once the output stage has seen 128 silent frames and the high-pass settles, the output is exactly 0.
  for (std::size_t i = p.left.size() - 4800; i < p.left.size(); ++i) ASSERT_EQ(p.left[i], 0.0f);
}

TEST(Engine, UnisonStacksDetunedVoicesAtTheSameLoudness) {
  auto render = [](float width_index) {
    Player p;
    sine_patch(p, 0);
    set(p, 0, ParamId::stack_width, width_index);
    set(p, 0, ParamId::unison_detune, 12.0f);
    p.note_on(0, 69);
    p.render(48000 * 3, 256);
    return mix(p, 24000, 24000 + 96000);
  };
  const std::vector<float> one = render(0.0f);
  const std::vector<float> eight = render(3.0f);
  const double outer = 440.0 * std::pow(2.0, 12.0 / 1200.0);
  const double main_one = tone_amplitude(one, 440.0 / RATE);
  EXPECT_LT(tone_amplitude(one, outer / RATE), 0.01 * main_one);
  EXPECT_GT(tone_amplitude(eight, outer / RATE), 0.1 * tone_amplitude(eight, 440.0 / RATE));
  EXPECT_NEAR(to_db(rms(eight) / rms(one)), 0.0, 2.0);
}

TEST(Engine, StealingLeavesNoStuckVoices) {
  Player p;
  const int chords[9][4] = {{48, 52, 55, 59}, {50, 53, 57, 60}, {52, 55, 59, 62}, {53, 57, 60, 64}, {55, 59, 62, 65},
                            {57, 60, 64, 67}, {59, 62, 65, 69}, {60, 64, 67, 71}, {62, 65, 69, 72}};
  std::size_t t = 0;
  for (const auto& c : chords) {
    for (int k : c) p.note_on(t, static_cast<std::uint8_t>(k));
    t += 2400;
  }
  // 36 notes on 32 voices: the oldest stacks are stolen.
  for (const auto& c : chords) {
    for (int k : c) p.note_off(t, static_cast<std::uint8_t>(k));
  }
  p.render(t, 100);
  EXPECT_EQ(p.engine->layer(0).active_count(), 32u);
  p.render(96000, 100);
  EXPECT_EQ(p.engine->layer(0).active_count(), 0u);
  EXPECT_EQ(peak(p.slice(p.left, p.left.size() - 4800, p.left.size())), 0.0);
}

// Solo mode: a fast attack to full level, then a low sustain, so a restarted
// envelope is heard as a new peak while a legato change is not.
struct Solo {
  explicit Solo(bool legato) {
    sine_patch(p, 0);
    set(p, 0, ParamId::voice_mode, 1.0f);
    set(p, 0, ParamId::legato, legato ? 1.0f : 0.0f);
    set(p, 0, ParamId::env2_attack, 0.002f);
    set(p, 0, ParamId::env2_decay, 0.03f);
    set(p, 0, ParamId::env2_sustain, 0.2f);
    p.note_on(0, 60);
    p.note_on(24000, 67);
    p.note_off(48000, 67);
    p.note_off(72000, 60);
    p.render(96000, 256);
  }
  Player p;
};

TEST(Engine, MonoLegatoGlidesWithoutANewAttack) {
  Solo legato(true), plain(false);
  for (Solo* s : {&legato, &plain}) {
    EXPECT_NEAR(hz_of(mix(s->p, 12000, 23000)), key_hz(60), 0.2);
    EXPECT_NEAR(hz_of(mix(s->p, 30000, 47000)), key_hz(67), 0.2);
    // Releasing the newer key returns to the older one still held.
    EXPECT_NEAR(hz_of(mix(s->p, 54000, 71000)), key_hz(60), 0.2);
  }
  const double sustain = peak(mix(legato.p, 18000, 23000));
  // Legato: the level stays at the sustain; a restart climbs back to the attack peak.
  EXPECT_LT(peak(mix(legato.p, 24000, 26400)), 1.3 * sustain);
  EXPECT_GT(peak(mix(plain.p, 24000, 26400)), 2.5 * sustain);
  EXPECT_LT(peak(mix(legato.p, 48000, 50400)), 1.3 * sustain);
  EXPECT_GT(peak(mix(plain.p, 48000, 50400)), 2.5 * sustain);
  // After the last key, the solo layer falls silent.
  EXPECT_LT(peak(mix(legato.p, 90000, 96000)), 1e-3);
}

TEST(Engine, SplitAndLayerRouteByKey) {
  auto setup = [](bool layer2, bool split) {
    auto p = std::make_unique<Player>();
    sine_patch(*p, 0);
    sine_patch(*p, 1);
    set(*p, 1, ParamId::osc1_octave, 1.0f);  // layer 2 sounds an octave up
    p->set(LAYER2, layer2 ? 1.0f : 0.0f);
    p->set(SPLIT, split ? 1.0f : 0.0f);
    p->set(SPLIT_POINT, 60.0f);
    return p;
  };
  const struct {
    bool layer2, split;
    int key;
    double low, high;  // expected tone at the key (layer 1) and an octave up (layer 2); 0: absent
  } cases[] = {
      {true, true, 60, 1.0, 0.0},   // at the split point: layer 1
      {true, true, 59, 0.0, 1.0},   // below: layer 2
      {true, false, 60, 1.0, 1.0},  // layered
      {false, true, 59, 1.0, 0.0},  // Layer 2 off: split does nothing
  };
  for (const auto& c : cases) {
    auto p = setup(c.layer2, c.split);
    p->note_on(0, static_cast<std::uint8_t>(c.key));
    p->render(24000, 128);
    const std::vector<float> x = mix(*p, 6000, 24000);
    const double lo = tone_amplitude(x, key_hz(c.key) / RATE);
    const double hi = tone_amplitude(x, 2.0 * key_hz(c.key) / RATE);
    const double top = std::max(lo, hi);
    ASSERT_GT(top, 0.02);
    EXPECT_EQ(lo > 0.3 * top, c.low > 0.0) << c.key << " " << c.layer2 << c.split;
    EXPECT_EQ(hi > 0.3 * top, c.high > 0.0) << c.key << " " << c.layer2 << c.split;
  }
}

TEST(Engine, SustainPedalHoldsReleasedNotesUntilLifted) {
  Player p;
  p.event(0, EngineEvent::midi(0xB0, 64, 127));
  p.note_on(100, 60);
  p.note_off(4800, 60);
  p.render(48000, 128);
  const double held = rms(mix(p, 36000, 48000));
  EXPECT_GT(held, 0.02);
  EXPECT_EQ(p.engine->layer(0).active_count(), 1u);
  // A note off on another channel does not release the pedal-held key.
  p.event(48000, EngineEvent::note_off(1, 60));
  // Pressing the same key again under the pedal ends the old note first.
  p.note_on(48000, 60);
  p.render(100, 100);
  EXPECT_EQ(p.engine->layer(0).active_count(), 2u);
  EXPECT_FALSE(p.engine->layer(0).gate(0));
  p.note_off(60000, 60);
  p.event(72000, EngineEvent::midi(0xB0, 64, 0));
  p.render(72000 - 48100, 128);
  EXPECT_NEAR(to_db(rms(mix(p, 60000, 72000)) / held), 0.0, 1.5);
  p.render(48000, 128);
  EXPECT_EQ(p.engine->layer(0).active_count(), 0u);
  EXPECT_LT(peak(mix(p, 110000, 120000)), 1e-4);
}

TEST(Engine, BendPressureAndWheelMoveThePitch) {
  const struct {
    const char* name;
    ModSource source;
    EngineEvent event;
    double semitones;
  } cases[] = {
      {"bend +1, range 2", ModSource::None, EngineEvent::bend(0, 1.0f), 2.0},
      {"bend -0.5, range 2", ModSource::None, EngineEvent::bend(0, -0.5f), -1.0},
      {"channel pressure", ModSource::Aftertouch, EngineEvent::midi(0xD0, 127, 0), 12.0},
      {"pressure on another channel", ModSource::Aftertouch, EngineEvent::midi(0xD1, 127, 0), 0.0},
      {"poly pressure on the key", ModSource::Aftertouch, EngineEvent::midi(0xA0, 69, 127), 12.0},
      {"poly pressure on another key", ModSource::Aftertouch, EngineEvent::midi(0xA0, 70, 127), 0.0},
      {"mod wheel", ModSource::ModWheel, EngineEvent::midi(0xB0, 1, 127), 12.0},
      {"mod wheel at 1 counts as 0", ModSource::ModWheel, EngineEvent::midi(0xB0, 1, 1), 0.0},
  };
  for (const auto& c : cases) {
    Player p;
    sine_patch(p, 0);
    if (c.source != ModSource::None) slot(p, 0, 3, c.source, ModDest::Pitch, 1.0f);  // 1^3 x 12 semitones
    p.note_on(0, 69);
    p.event(24000, c.event);
    p.render(48000, 128);
    EXPECT_NEAR(hz_of(mix(p, 6000, 23000)), 440.0, 0.2) << c.name;
    EXPECT_NEAR(hz_of(mix(p, 36000, 48000)), key_hz(69.0 + c.semitones), 0.3) << c.name;
  }
}

TEST(Engine, Layer2ReceivesBendOnlyWhileOn) {
  Player p;
  p.event(0, EngineEvent::bend(0, 0.5f));
  p.render(32, 32);
  EXPECT_FLOAT_EQ(p.engine->layer(0).bend(), 0.5f);
  EXPECT_FLOAT_EQ(p.engine->layer(1).bend(), 0.0f);
  p.set(LAYER2, 1.0f);
  p.event(32, EngineEvent::bend(0, -0.25f));
  p.event(32, EngineEvent::midi(0xB0, 1, 2));
  p.render(32, 32);
  EXPECT_FLOAT_EQ(p.engine->layer(1).bend(), -0.25f);
  EXPECT_FLOAT_EQ(p.engine->layer(1).wheel(), 2.0f / 127.0f);
  // Note offs and pedal releases reach layer 2 even while it is off.
  p.note_on(64, 60);
  p.note_on(64, 62);
  p.event(64, EngineEvent::midi(0xB0, 64, 127));
  p.param(96, LAYER2, 0.0f);
  p.note_off(96, 60);
  p.note_off(96, 62);
  p.event(96, EngineEvent::midi(0xB0, 64, 0));
  p.render(64, 32);
  EXPECT_EQ(p.engine->layer(1).active_count(), 2u);
  for (std::size_t v = 0; v < 32; ++v) EXPECT_FALSE(p.engine->layer(1).gate(v)) << v;
}

// ---- host parameters -------------------------------------------------------------------

TEST(Engine, HostParametersLandWhereTheirIndexSays) {
  Player p;
  Engine& e = *p.engine;
  // Integer rows count from 0 on the host: Osc 1 Coarse host 0 is -7 semitones.
  e.apply_param(row(0, ParamId::osc1_coarse), 0.0f);
  EXPECT_FLOAT_EQ(e.layer(0).value(ParamId::osc1_coarse), -7.0f);
  // Values are held to their range.
  e.apply_param(row(1, ParamId::osc1_pw), 0.0f);
  EXPECT_FLOAT_EQ(e.layer(1).value(ParamId::osc1_pw), 0.05f);
  EXPECT_FLOAT_EQ(e.layer(0).value(ParamId::osc1_pw), 0.5f);
  // A global row reaches both layers; a slot depth row reaches its layer's value and slot.
  e.apply_param(row(0, ParamId::master_drift), 0.7f);
  EXPECT_FLOAT_EQ(e.layer(0).value(ParamId::master_drift), 0.7f);
  EXPECT_FLOAT_EQ(e.layer(1).value(ParamId::master_drift), 0.7f);
  e.apply_param(row(0, ParamId::matrix_slot0_depth), 0.5f);
  EXPECT_FLOAT_EQ(e.layer(0).slots()[0].depth, 0.5f);
  EXPECT_FLOAT_EQ(e.layer(1).slots()[0].depth, 1.0f);
  // Slot fields: layer 2's slot 3 source, curve 11 (row 3, column 2), an out-of-range source is none.
  e.apply_param(185 + 96 + 18 + 1, 4.0f);
  EXPECT_EQ(e.layer(1).slots()[3].source, 4);
  e.apply_param(185 + 96 + 18 + 1, 13.0f);
  EXPECT_EQ(e.layer(1).slots()[3].source, 0);
  e.apply_param(185 + 3, 11.0f);
  EXPECT_EQ(e.layer(0).slots()[0].curve_row, 3);
  EXPECT_EQ(e.layer(0).slots()[0].curve_col, 2);
  // Switches.
  e.apply_param(SPLIT_POINT, 200.0f);
  EXPECT_EQ(e.split_point(), 127);
  e.apply_param(SPLIT_POINT, -3.0f);
  EXPECT_EQ(e.split_point(), 0);
  e.apply_param(LAYER2, 1.0f);
  e.apply_param(SPLIT, 0.6f);
  e.apply_param(LFO2_LINK, 0.4f);
  EXPECT_TRUE(e.layer2_on());
  EXPECT_TRUE(e.split());
  EXPECT_FALSE(e.lfo2_link());
  // Arpeggiator rows: 381..387 layer 1, 388..394 layer 2.
  e.apply_param(388 + 4, 0.0f);
  EXPECT_DOUBLE_EQ(e.arp(1).step(), 1.0);
  EXPECT_DOUBLE_EQ(e.arp(0).step(), 0.25);
  e.apply_param(381 + 3, 3.0f);
  EXPECT_EQ(e.arp(0).octaves(), 4);
  // Indices beyond the table change nothing.
  e.apply_param(395, 1.0f);
  e.apply_param(0xFFFFFFFFu, 1.0f);
}

TEST(Engine, EnvelopeRowsReachTheVoices) {
  // A long attack on Env 2 (the amplitude) is heard: the note swells instead of starting at full level.
  Player slow, fast;
  set(slow, 0, ParamId::env2_attack, 0.5f);
  for (Player* p : {&slow, &fast}) {
    p->note_on(0, 60);
    p->render(48000, 128);
  }
  EXPECT_LT(rms(mix(slow, 960, 2400)), 0.3 * rms(mix(fast, 960, 2400)));
  EXPECT_NEAR(to_db(rms(mix(slow, 36000, 48000)) / rms(mix(fast, 36000, 48000))), 0.0, 1.0);
}

TEST(Engine, ZeroLengthBlockOnlyKeepsTheBooks) {
  Player p;
  p.note_on(0, 60);
  p.render(256, 128);
  const double beat = p.engine->beat_position();
  set(p, 0, ParamId::quality, 1.0f);
  std::span<float> none[2] = {{}, {}};
  p.engine->render_block(none);
  EXPECT_EQ(p.engine->output(0).factor(), 8u);
  EXPECT_EQ(p.engine->beat_position(), beat);
  EXPECT_EQ(p.engine->layer(0).active_count(), 1u);
}

TEST(Engine, Layer2StartsAtItsGainWithoutAFadeIn) {
  // Layer 2 switched on while a note of it plays: at full level at once, no 10 ms fade-in.
  Player p;
  sine_patch(p, 1);
  p.set(LAYER2, 1.0f);
  p.set(SPLIT, 1.0f);
  p.note_on(0, 40);  // below the split point: layer 2
  p.param(4800, LAYER2, 0.0f);
  p.param(9600, LAYER2, 1.0f);
  p.render(19200, 128);
  EXPECT_GT(rms(mix(p, 2400, 4800)), 0.05);
  EXPECT_EQ(peak(mix(p, 9000, 9600)), 0.0);  // off: nothing of layer 2
  // On again: the first 2 ms already carry about the level before (no gain ramp from 0).
  const double level = rms(mix(p, 14400, 19200));
  EXPECT_GT(rms(mix(p, 9600 + 24, 9600 + 120)), 0.5 * level);
}

// ---- meters and scope -------------------------------------------------------------------

TEST(Engine, MetersReportEachLayerOnceAndReset) {
  Player p;
  p.note_on(0, 60);
  p.render(4800, 128);
  std::array<std::pair<float, float>, 4> pairs{};
  p.engine->take_meters([&](std::uint32_t i, float l, float r) { pairs[i] = {l, r}; });
  EXPECT_GT(pairs[0].first, 0.05f);
  EXPECT_GT(pairs[0].second, 0.05f);
  EXPECT_EQ(pairs[1].first, 0.0f);  // layer 2 is off
  EXPECT_GT(pairs[2].first, 0.0f);  // entering the effects
  p.engine->take_meters([&](std::uint32_t i, float l, float r) { pairs[i] = {l, r}; });
  for (const auto& pr : pairs) {
    EXPECT_EQ(pr.first, 0.0f);
    EXPECT_EQ(pr.second, 0.0f);
  }
  // The dynamics unit reports its lowest gain once.
  set(p, 0, ParamId::dynamics_on, 1.0f);
  set(p, 0, ParamId::dynamics_threshold, -40.0f);
  p.render(4800, 128);
  float gain = 0.0f;
  p.engine->take_meter_word([&](std::uint32_t i, float v) {
    EXPECT_EQ(i, 0u);
    gain = v;
  });
  EXPECT_LT(gain, -1.0f);
  p.engine->take_meter_word([&](std::uint32_t, float v) { gain = v; });
  EXPECT_EQ(gain, 0.0f);
}

struct Drained {
  std::vector<float> samples;
  std::size_t calls = 0;
  void operator()(std::span<const float> s) {
    EXPECT_LE(s.size(), 256u);
    samples.insert(samples.end(), s.begin(), s.end());
    ++calls;
  }
};

TEST(Engine, ScopeFollowsTheSelectedLayer) {
  Player p;
  p.note_on(0, 57);
  p.engine->apply_setting(0, 0);  // the Layer 1 page
  p.render(3000, 128);
  Drained d;
  p.engine->drain_scope(d);
  ASSERT_EQ(d.samples.size(), 3000u);
  // The scope shows the layer's waveform: its pitch and about its level before the master volume.
  const std::vector<float> tail(d.samples.begin() + 1000, d.samples.end());
  EXPECT_NEAR(dominant_frequency(tail) * RATE, key_hz(57), 5.0);
  EXPECT_GT(rms(tail), 0.05);
  // Nothing new: nothing sent.
  Drained none;
  p.engine->drain_scope(none);
  EXPECT_TRUE(none.samples.empty());

  // Layer 2 selected while it is off: one zero per rendered frame.
  p.engine->apply_setting(0, 1);
  p.render(700, 128);
  Drained zeros;
  p.engine->drain_scope(zeros);
  EXPECT_EQ(zeros.samples.size(), 700u);
  EXPECT_EQ(peak(zeros.samples), 0.0);

  // Off (another page): nothing, and the frame count is forgotten.
  p.engine->apply_setting(0, 2);
  p.render(500, 128);
  Drained off;
  p.engine->drain_scope(off);
  EXPECT_TRUE(off.samples.empty());
  p.engine->apply_setting(0, 1);
  p.render(10, 10);
  Drained after;
  p.engine->drain_scope(after);
  EXPECT_EQ(after.samples.size(), 10u);

  // Other slots are ignored.
  p.engine->apply_setting(3, 0);
  EXPECT_EQ(p.engine->scope().source(), 2);
}

TEST(Engine, ScopeKeepsTheNewest8192Samples) {
  Player p;
  p.note_on(0, 45);
  p.engine->apply_setting(0, 0);
  p.render(10000, 256);
  const ScopeRing& ring = p.engine->scope();
  ASSERT_EQ(ring.write_position(), 10000u);
  Drained d;
  p.engine->drain_scope(d);
  ASSERT_EQ(d.samples.size(), 8192u);
  EXPECT_EQ(d.calls, 32u);
  for (std::size_t i = 0; i < 8192; ++i) ASSERT_EQ(d.samples[i], ring.at(10000 - 8192 + i));
  // Changing the source clears the ring; reading starts again at position 0.
  p.engine->apply_setting(0, 1);
  EXPECT_EQ(ring.write_position(), 0u);
  p.engine->apply_setting(0, 0);
  p.render(100, 100);
  Drained again;
  p.engine->drain_scope(again);
  EXPECT_EQ(again.samples.size(), 100u);
}

// ---- rendering --------------------------------------------------------------------------

// A busy patch with the default vibrato, a chord with a late note, a release and a second layer.
std::vector<float> busy_render(std::size_t block) {
  Player p;
  p.set(LAYER2, 1.0f);
  p.set(LFO2_LINK, 1.0f);
  slot(p, 0, 4, ModSource::Lfo2, ModDest::Cutoff, 0.5f);
  set(p, 1, ParamId::cross_mod_type, 2.0f);  // FM: layer 2 at factor 4
  p.note_on(64, 60);
  p.note_on(64, 64);
  p.note_on(1000, 67);
  p.note_off(30000, 64);
  p.render(48000, block);
  return mix(p, 0, 48000);
}

TEST(Engine, OutputDoesNotDependOnTheHostBlockSize) {
  const std::vector<float> ref = busy_render(32);
  const double ref_rms = rms(ref);
  ASSERT_GT(ref_rms, 0.01);
  const struct {
    std::size_t block;
    double residual_db;  // difference to the 32-frame render, relative to its level
  } cases[] = {{512, -90.0}, {100, -60.0}, {1, -40.0}};
  for (const auto& c : cases) {
    const std::vector<float> x = busy_render(c.block);
    std::vector<float> diff(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) diff[i] = x[i] - ref[i];
    EXPECT_LT(to_db(rms(diff) / ref_rms), c.residual_db) << c.block;
    EXPECT_NEAR(to_db(rms(x) / ref_rms), 0.0, 0.05) << c.block;
  }
}

TEST(Engine, MonoOutputIsTheAverageOfTheStereoRender) {
  Player stereo, mono;
  for (Player* p : {&stereo, &mono}) {
    p->note_on(10, 60);
    p->note_on(10, 65);
    set(*p, 0, ParamId::layer_pan, -0.6f);
  }
  stereo.render(9600, 64);
  mono.render(9600, 64, true);
  for (std::size_t i = 0; i < 9600; ++i) ASSERT_EQ(mono.left[i], (stereo.left[i] + stereo.right[i]) * 0.5f) << i;
}

TEST(Engine, ChannelsOfDifferentLengthsRenderTheShorter) {
  Player p;
  p.note_on(0, 60);
  std::vector<float> l(100, 7.0f), r(60, 7.0f);
  std::span<float> ch[2] = {l, r};
  p.engine->render_block(ch);
  EXPECT_EQ(l[99], 7.0f);  // untouched beyond the shorter channel
  EXPECT_NE(l[59], 7.0f);
  Drained d;
  p.engine->drain_scope(d);       // the source is off: the frame count is dropped
  p.engine->apply_setting(0, 1);  // layer 2 (off): zeros per frame rendered
  p.engine->render_block(ch);
  p.engine->drain_scope(d);
  EXPECT_EQ(d.samples.size(), 60u);
  // No channel: nothing happens.
  p.engine->render_block({});
}

TEST(Engine, PanAndMuteShapeTheLayer) {
  Player p;
  set(p, 0, ParamId::layer_pan, -1.0f);
  p.note_on(0, 60);
  p.render(24000, 128);
  EXPECT_GT(rms(p.slice(p.left, 12000, 24000)), 0.05);
  EXPECT_LT(to_db(peak(p.slice(p.right, 12000, 24000))), -100.0);
  // Mute fades to exactly nothing within a few tens of milliseconds.
  p.param(24000, row(0, ParamId::layer_mute), 1.0f);
  p.render(24000, 128);
  const double just_after = peak(p.slice(p.left, 24000, 24000 + 48));
  EXPECT_GT(just_after, 0.02);  // a fade, not a cut
  EXPECT_LT(to_db(peak(p.slice(p.left, 36000, 48000))), -100.0);
}

TEST(Engine, LimiterHoldsThePeaksAndCrossfadesWhenSwitched) {
  struct Peaks {
    double all, steady;
  };
  auto loud = [](bool limiter, std::size_t switch_at = 0) {
    Player p;
    set(p, 0, ParamId::master_volume, 1.0f);
    set(p, 0, ParamId::limiter_on, limiter ? 1.0f : 0.0f);
    if (switch_at > 0) p.param(switch_at, row(0, ParamId::limiter_on), 1.0f);
    for (int k : {48, 52, 55, 60, 64, 67, 72, 76}) p.note_on(0, static_cast<std::uint8_t>(k));
    p.render(48000, 128);
    return std::make_pair(Peaks{std::max(peak(p.left), peak(p.right)),
                                std::max(peak(p.slice(p.left, 36000, 48000)), peak(p.slice(p.right, 36000, 48000)))},
                          p.left);
  };
  const auto [off, dry] = loud(false);
  const auto [on, limited] = loud(true);
  EXPECT_GT(off.steady, 1.3);
  EXPECT_LE(on.all, 1.0);
  const double dry_rms = rms(std::vector<float>(dry.begin() + 36000, dry.end()));
  const double limited_rms = rms(std::vector<float>(limited.begin() + 36000, limited.end()));
  EXPECT_LT(limited_rms, 0.75 * dry_rms);
  // Switched on mid-note: the limited signal fades in over about 10 ms instead of jumping.
  const auto [fade, faded] = loud(false, 24000);
  EXPECT_LE(fade.steady, 1.0);
  auto level = [&](std::size_t from, std::size_t to) {
    return rms(std::vector<float>(faded.begin() + static_cast<std::ptrdiff_t>(from),
                                  faded.begin() + static_cast<std::ptrdiff_t>(to)));
  };
  const double before = level(23000, 24000);
  const double first = level(24000, 24048);   // the first millisecond is still almost dry
  const double mid = level(24000 + 192, 24000 + 288);  // around 5 ms: partly limited
  const double after = level(24000 + 4800, 24000 + 9600);
  EXPECT_LT(after, 0.75 * before);
  EXPECT_GT(first, 0.8 * before);
  EXPECT_GT(mid, after);
  EXPECT_LT(mid, before);
}

TEST(Engine, QualitySwitchRestartsTheOutputWithoutAClick) {
  Player p;
  sine_patch(p, 0);
  p.note_on(0, 57);
  p.param(12000, row(0, ParamId::quality), 1.0f);
  p.render(24000, 100);
  EXPECT_EQ(p.engine->output(0).factor(), 8u);
  // The largest sample-to-sample step before the switch, and around it (a restart without the
  // fade would drop the output to the empty filters' zero at once).
  auto largest_step = [&](std::size_t from, std::size_t to) {
    float worst = 0.0f;
    for (std::size_t i = from + 1; i < to; ++i) worst = std::max(worst, std::fabs(p.left[i] - p.left[i - 1]));
    return worst;
  };
  const float normal = largest_step(6000, 12000);
  EXPECT_GT(normal, 0.001f);
  EXPECT_LT(largest_step(12000, 12600), 2.0f * normal);
  // Afterwards the layer sounds as before.
  EXPECT_NEAR(to_db(rms(p.slice(p.left, 18000, 24000)) / rms(p.slice(p.left, 6000, 12000))), 0.0, 0.5);
}

TEST(Engine, NonFiniteInputNeverEntersTheSound) {
  Player p, q;
  for (Player* x : {&p, &q}) x->note_on(0, 60);
  p.set(row(0, ParamId::cutoff), std::nanf(""));
  p.set(row(0, ParamId::resonance), INFINITY);
  p.set(185 + 6 * 0 + 0, std::nanf(""));  // a slot field
  p.set(377, std::nanf(""));
  p.event(100, EngineEvent::bend(0, std::nanf("")));
  q.event(100, EngineEvent{});  // the same cut of the block
  p.render(9600, 128);
  q.render(9600, 128);
  EXPECT_EQ(p.left, q.left);
  // A velocity that is not a number counts as 0.
  Player v;
  v.note_on(0, 60, std::nanf(""));
  v.render(128, 128);
  EXPECT_EQ(v.engine->layer(0).velocity(0), 0.0f);
}

TEST(Engine, AfterResetTheLimiterStartsAtItsSwitchWithoutAFade) {
  Player p;
  set(p, 0, ParamId::master_volume, 1.0f);
  set(p, 0, ParamId::limiter_on, 1.0f);
  for (int k : {48, 52, 55, 60, 64, 67, 72, 76}) p.note_on(0, static_cast<std::uint8_t>(k));
  p.render(9600, 128);
  p.engine->reset();
  for (int k : {48, 52, 55, 60, 64, 67, 72, 76}) p.note_on(9600, static_cast<std::uint8_t>(k));
  p.render(9600, 128);
  // Limited from the first frame: never beyond full scale, also during the new attacks.
  EXPECT_LE(std::max(peak(p.left), peak(p.right)), 1.0);
  EXPECT_GT(peak(p.slice(p.left, 9600, 19200)), 0.5);
}

TEST(Engine, ResetSilencesAndKeepsTheValues) {
  Player p;
  set(p, 0, ParamId::cutoff, 2000.0f);
  p.note_on(0, 60);
  p.render(4800, 128);
  p.engine->reset();
  EXPECT_TRUE(p.engine->layer(0).is_silent());
  EXPECT_FLOAT_EQ(p.engine->layer(0).value(ParamId::cutoff), 2000.0f);
  p.render(256, 128);
  EXPECT_EQ(peak(p.slice(p.left, 4800, 5056)), 0.0);
}

TEST(Engine, RendersWithoutAllocating) {
  Player p;
  p.set(LAYER2, 1.0f);
  for (ParamId id : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                     ParamId::dynamics_on, ParamId::limiter_on}) {
    set(p, 0, id, 1.0f);
  }
  set(p, 0, ParamId::quality, 1.0f);
  arp(p, 0, 0, 1.0f);
  arp(p, 1, 0, 1.0f);
  p.play(128.0, 0.0);
  p.engine->apply_setting(0, 0);
  p.render(256, 256);  // warm up the harness's own buffers
  p.left.reserve(48000);
  p.right.reserve(48000);
  p.timeline.reserve(64);
  for (int k : {60, 64, 67, 71}) p.note_on(300, static_cast<std::uint8_t>(k));
  p.note_on(400, 40);
  p.note_off(9000, 64);
  p.event(500, EngineEvent::midi(0xB0, 64, 127));
  p.event(700, EngineEvent::bend(0, 0.3f));
  p.param(800, row(0, ParamId::cutoff), 3000.0f);
  p.param(900, 383, 3.0f);
  std::vector<float> scope;
  scope.reserve(20000);
  mosswork::testing::AllocationGuard guard;
  p.render(20000, 333);
  p.render(2000, 1, true);
  p.engine->drain_scope([&](std::span<const float> s) { scope.insert(scope.end(), s.begin(), s.end()); });
  p.engine->take_meters([](std::uint32_t, float, float) {});
  p.engine->take_meter_word([](std::uint32_t, float) {});
  p.engine->reset();
  EXPECT_EQ(guard.allocations(), 0u);
  EXPECT_GT(rms(p.slice(p.left, 1000, 20000)), 0.01);
}

}  // namespace
}  // namespace korvo
