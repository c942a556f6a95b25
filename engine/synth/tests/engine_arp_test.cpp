// The arpeggiator through the whole engine: its patterns on the tempo grid, block-size
// independence, swing and gate, a count-in, a stopped or beat-less host, huge tempos,
// wildcard note-offs and chokes, and Layer 2 switched off.

#include "engine/synth/tests/engine_harness.h"
#include "engine/synth/tests/engine_patch.h"

#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvo {
namespace {

using namespace korvo::testing;
using mosswork::testing::peak;

// ---- arpeggiator ----------------------------------------------------------------------

struct Onset {
  std::size_t frame;
  int key;
};

// Renders frame by frame and records when a gated voice appears (onset) and when a key's gate closes.
struct ArpProbe {
  std::vector<Onset> ons, offs;
  void run(Player& p, std::size_t frames) {
    std::array<bool, 32> gated{};
    for (std::size_t i = 0; i < frames; ++i) {
      p.render(1, 1);
      const Layer& l = p.engine->layer(0);
      for (std::size_t v = 0; v < 32; ++v) {
        const bool g = l.active(v) && l.gate(v);
        if (g && !gated[v]) ons.push_back({p.rendered - 1, l.key(v)});
        if (!g && gated[v]) offs.push_back({p.rendered - 1, l.key(v)});
        gated[v] = g;
      }
    }
  }
};

void arp_patch(Player& p, float mode, float gate, float swing) {
  sine_patch(p, 0);
  arp(p, 0, 0, 1.0f);  // on
  arp(p, 0, 2, mode);
  arp(p, 0, 4, 3.0f);  // 1/16: 6000 frames at 120 beats per minute
  arp(p, 0, 5, gate);
  arp(p, 0, 6, swing);
}

TEST(Engine, ArpeggiatorPlaysItsPatternOnTheTempoGrid) {
  Player p;
  arp_patch(p, 0.0f, 50.0f, 0.0f);
  p.play(120.0, 0.0);
  for (int k : {67, 60, 64}) p.note_on(0, static_cast<std::uint8_t>(k));
  ArpProbe probe;
  probe.run(p, 36001);
  ASSERT_GE(probe.ons.size(), 6u);
  const int keys[] = {60, 64, 67, 60, 64, 67};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(probe.ons[i].frame, 6000 * i) << i;
    EXPECT_EQ(probe.ons[i].key, keys[i]) << i;
    EXPECT_EQ(probe.offs[i].frame, 6000 * i + 3000) << i;  // gate 50 %
  }
  // The same run with host blocks of 512 sounds each note's pitch in its step.
  Player s;
  arp_patch(s, 0.0f, 50.0f, 0.0f);
  s.play(120.0, 0.0);
  for (int k : {67, 60, 64}) s.note_on(0, static_cast<std::uint8_t>(k));
  s.render(36000, 512);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(hz_of(mix(s, 6000 * i + 300, 6000 * i + 2900)), key_hz(keys[i]), 1.0) << i;
  }
}

TEST(Engine, ArpeggiatorOnsetsDoNotDependOnTheHostBlockSize) {
  std::vector<float> first;
  for (std::size_t block : {512u, 1u, 100u}) {
    Player p;
    arp_patch(p, 2.0f, 40.0f, 30.0f);
    p.play(133.0, 0.37);
    for (int k : {60, 63, 67}) p.note_on(0, static_cast<std::uint8_t>(k));
    p.render(48000, block);
    // Onsets: frames where the output leaves silence after a gap of silence.
    std::vector<float> env(p.left.size());
    for (std::size_t i = 0; i < env.size(); ++i) env[i] = std::fabs(p.left[i]) > 1e-5f ? 1.0f : 0.0f;
    if (first.empty()) {
      first = env;
    } else {
      std::size_t differ = 0;
      for (std::size_t i = 0; i < env.size(); ++i) differ += env[i] != first[i];
      EXPECT_LT(differ, 40u) << block;
    }
  }
}

TEST(Engine, ArpeggiatorSwingAndGate) {
  Player p;
  arp_patch(p, 0.0f, 50.0f, 50.0f);
  p.play(120.0, 0.0);
  p.note_on(0, 60);
  p.note_on(0, 64);
  ArpProbe probe;
  probe.run(p, 24001);
  ASSERT_GE(probe.ons.size(), 4u);
  const std::size_t on[] = {0, 9000, 12000, 21000};
  const std::size_t len[] = {4500, 1500, 4500, 1500};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(probe.ons[i].frame, on[i]) << i;
    EXPECT_EQ(probe.offs[i].frame - probe.ons[i].frame, len[i]) << i;
  }
}

TEST(Engine, ArpeggiatorPlaysThroughACountIn) {
  Player p;
  arp_patch(p, 0.0f, 50.0f, 0.0f);
  p.play(120.0, -2.0);  // two beats of pre-roll
  p.note_on(100, 60);   // between grid points: waits for beat -1.75
  ArpProbe probe;
  probe.run(p, 36001);
  ASSERT_GE(probe.ons.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(probe.ons[i].frame, 6000 * (i + 1)) << i;  // beat 0 at 24000
}

// Free running: the first step at the key itself, then one every 16th (6 000 frames at
// 120 BPM and 48 kHz).
void expect_steps_from_a_key_at_frame_1000(Player& p) {
  p.note_on(1000, 60);
  ArpProbe probe;
  probe.run(p, 14000);
  ASSERT_GE(probe.ons.size(), 3u);
  EXPECT_EQ(probe.ons[0].frame, 1000u);
  EXPECT_EQ(probe.ons[1].frame, 7000u);
  EXPECT_EQ(probe.ons[2].frame, 13000u);
}

TEST(Engine, ArpeggiatorStartsAtTheKeyWhileTheHostIsStopped) {
  Player p;
  arp_patch(p, 0.0f, 50.0f, 0.0f);
  p.stopped(120.0);
  expect_steps_from_a_key_at_frame_1000(p);
}

TEST(Engine, ArpeggiatorRunsFreeFromTheTempoWhenThePlayingHostGivesNoBeatPosition) {
  Player p;
  arp_patch(p, 0.0f, 50.0f, 0.0f);
  p.play_without_position(120.0);
  expect_steps_from_a_key_at_frame_1000(p);
  EXPECT_TRUE(p.engine->transport_playing());
}

TEST(Engine, ATransportWithoutATempoKeepsTheLastOne) {
  auto engine = init_engine(RATE);
  Transport t;
  t.tempo = 133.0;
  engine->apply_transport(t);
  engine->apply_transport(Transport{});
  EXPECT_EQ(engine->tempo(), 133.0f);
}

TEST(Engine, AnyFiniteHostTempoIsClampedToAMusicalRangeAndTheArpeggiatorPlaysOn) {
  const struct {
    double tempo;
    bool playing;
    float expected;
  } cases[] = {{1e300, false, 999.0f}, {1.7e308, true, 999.0f}, {1e-300, false, 1.0f}, {1e-300, true, 1.0f}};
  for (const auto& c : cases) {
    Player p;
    arp_patch(p, 0.0f, 50.0f, 0.0f);
    if (c.playing) {
      p.play(c.tempo, 0.0);
    } else {
      p.stopped(c.tempo);
    }
    p.note_on(0, 60);
    p.note_on(0, 64);
    ArpProbe probe;
    probe.run(p, 2000);
    p.render(20000, 256);
    EXPECT_EQ(p.engine->tempo(), c.expected) << c.tempo;
    EXPECT_GE(probe.ons.size(), 1u) << c.tempo;
    if (c.expected == 999.0f && !c.playing) {
      // Free-running 1/16 at 999 beats per minute: a step every 720.72 frames.
      ASSERT_GE(probe.ons.size(), 2u) << c.tempo;
      EXPECT_NEAR(static_cast<double>(probe.ons[1].frame - probe.ons[0].frame), 720.72, 1.0);
    }
  }
}

TEST(Engine, WildcardNoteOffsReleaseEveryMatchingNoteAndChokesSilenceAtOnce) {
  Player p;
  sine_patch(p, 0);
  p.note_on(0, 60, 1.0f, 0);
  p.note_on(0, 64, 1.0f, 1);
  p.note_on(0, 67, 1.0f, 1);
  p.render(2400, 256);
  const Layer& layer = p.engine->layer(0);
  auto voices = [&](auto&& keep) {
    std::size_t n = 0;
    for (std::size_t v = 0; v < 32; ++v) n += layer.active(v) && keep(v) ? 1 : 0;
    return n;
  };
  // Every key of channel 1 is released and sounds on in its release.
  p.engine->handle_event(EngineEvent::note_off(1, ANY_NOTE));
  EXPECT_EQ(voices([&](std::size_t v) { return layer.channel(v) == 1 && layer.gate(v); }), 0u);
  EXPECT_EQ(voices([&](std::size_t v) { return layer.channel(v) == 1; }), 2u);
  EXPECT_EQ(voices([&](std::size_t v) { return layer.channel(v) == 0 && layer.gate(v); }), 1u);
  // Key 60 on any channel is choked: gone without a release.
  p.engine->handle_event(EngineEvent::note_choke(ANY_NOTE, 60));
  EXPECT_EQ(voices([&](std::size_t v) { return layer.key(v) == 60; }), 0u);
  p.engine->handle_event(EngineEvent::note_choke(ANY_NOTE, ANY_NOTE));
  EXPECT_TRUE(layer.is_silent());
  p.render(960, 256);
  // What is left 10 ms on is the output stage's tail, not a 0.3 s release.
  EXPECT_LT(peak(p.slice(p.left, 2400 + 480, 2400 + 960)), 0.02);

  // A choke also empties the arpeggiator, even a held pattern.
  Player a;
  arp_patch(a, 0.0f, 50.0f, 0.0f);
  arp(a, 0, 1, 1.0f);  // Hold
  a.note_on(0, 60);
  a.render(1000, 100);
  ASSERT_TRUE(a.engine->arp(0).busy());
  a.engine->handle_event(EngineEvent::note_choke(0, 60));
  EXPECT_FALSE(a.engine->arp(0).busy());
  EXPECT_TRUE(a.engine->layer(0).is_silent());
}

TEST(Engine, Layer2OffStopsItsArpeggiator) {
  Player p;
  p.set(LAYER2, 1.0f);
  arp(p, 1, 0, 1.0f);
  p.note_on(0, 60);  // layered: layer 1 plays the voice, layer 2's arpeggiator takes the key
  p.render(1000, 100);
  ASSERT_TRUE(p.engine->arp(1).sounding());
  EXPECT_EQ(p.engine->layer(1).active_count(), 1u);
  p.set(LAYER2, 0.0f);
  p.render(100, 100);
  EXPECT_FALSE(p.engine->arp(1).busy());
  EXPECT_FALSE(p.engine->layer(1).gate(0));
}

}  // namespace
}  // namespace korvo
