// The arpeggiator on its own: pattern order by mode and octaves, the step grid
// with swing and gate, how a pattern starts with the host stopped or playing
// (also from a negative beat position), host jumps, rate changes, Hold and
// switching off.

#include "engine/synth/arp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvo {
namespace {

struct Sent {
  double beat;
  EventKind kind;
  int key;
};

struct Recorder {
  std::vector<Sent> events;
  double now = 0.0;
  EventSink sink() {
    return EventSink{this, [](void* c, const EngineEvent& e) {
                       auto* r = static_cast<Recorder*>(c);
                       r->events.push_back({r->now, e.kind, e.b2});
                     }};
  }
  std::vector<int> ons() const {
    std::vector<int> k;
    for (const Sent& s : events) {
      if (s.kind == EventKind::note_on) k.push_back(s.key);
    }
    return k;
  }
  std::vector<double> on_beats() const {
    std::vector<double> b;
    for (const Sent& s : events) {
      if (s.kind == EventKind::note_on) b.push_back(s.beat);
    }
    return b;
  }
};

// An arpeggiator switched on with the given mode, octaves (1..4), rate index, gate and swing in percent.
Arp make_arp(Recorder& rec, ArpMode mode, int octaves, int rate = 3, float gate = 50.0f, float swing = 0.0f) {
  Arp a;
  a.set_param(0, 1.0f, 0.0, rec.sink());
  a.set_param(2, static_cast<float>(mode), 0.0, rec.sink());
  a.set_param(3, static_cast<float>(octaves - 1), 0.0, rec.sink());
  a.set_param(4, static_cast<float>(rate), 0.0, rec.sink());
  a.set_param(5, gate, 0.0, rec.sink());
  a.set_param(6, swing, 0.0, rec.sink());
  return a;
}

// Ticks through beats [from, to) in fine steps, as sub-block starts would.
void run(Arp& a, Recorder& rec, double from, double to, double dt = 1.0 / 64.0) {
  for (double x = from; x < to; x += dt) {
    rec.now = x;
    a.tick(x, rec.sink());
  }
}

TEST(Arp, PlaysEachModeInItsOrder) {
  const struct {
    ArpMode mode;
    int octaves;
    std::vector<int> pressed;
    std::vector<int> expected;
  } cases[] = {
      {ArpMode::Up, 2, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 60, 64}},
      {ArpMode::Down, 2, {60, 64, 67}, {79, 76, 72, 67, 64, 60, 79}},
      {ArpMode::UpDown, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67, 64}},
      {ArpMode::Played, 1, {67, 60, 64}, {67, 60, 64, 67, 60}},
      {ArpMode::Up, 1, {67, 60, 64}, {60, 64, 67, 60}},
      // Key 132 lies above the keyboard: its position is passed over within the same step.
      {ArpMode::Up, 2, {120}, {120, 120, 120, 120}},
      {ArpMode::Random, 1, {62}, {62, 62, 62, 62}},
  };
  for (const auto& c : cases) {
    Recorder rec;
    Arp a = make_arp(rec, c.mode, c.octaves);
    for (int k : c.pressed) a.note_on(0, static_cast<std::uint8_t>(k), 0.8f, 0.0, false);
    run(a, rec, 0.0, 0.25 * static_cast<double>(c.expected.size()) - 0.01);
    EXPECT_EQ(rec.ons(), c.expected) << static_cast<int>(c.mode);
  }
}

TEST(Arp, RandomNeverRepeatsAnIndex) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Random, 2);
  for (int k : {60, 64, 67}) a.note_on(0, static_cast<std::uint8_t>(k), 0.8f, 0.0, false);
  run(a, rec, 0.0, 50.0);
  const std::vector<int> keys = rec.ons();
  ASSERT_GE(keys.size(), 190u);
  std::vector<int> seen;
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_NE(keys[i], keys[i - 1]);
  for (int k : {60, 64, 67, 72, 76, 79}) EXPECT_NE(std::count(keys.begin(), keys.end(), k), 0) << k;

  // Two positions alternate.
  Recorder two;
  Arp b = make_arp(two, ArpMode::Random, 1);
  b.note_on(0, 60, 0.8f, 0.0, false);
  b.note_on(0, 62, 0.8f, 0.0, false);
  run(b, two, 0.0, 5.0);
  const std::vector<int> k2 = two.ons();
  for (std::size_t i = 1; i < k2.size(); ++i) EXPECT_NE(k2[i], k2[i - 1]);
}

TEST(Arp, SwingDelaysOddStepsAndGateSetsTheNoteLength) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1, 3, 50.0f, 50.0f);  // 1/16, gate 50 %, swing 50 %
  a.note_on(0, 60, 1.0f, 0.0, false);
  a.note_on(0, 64, 1.0f, 0.0, false);
  const double dt = 1.0 / 4096.0;
  run(a, rec, 0.0, 1.0, dt);
  const std::vector<double> on = rec.on_beats();
  ASSERT_GE(on.size(), 4u);
  const double want[] = {0.0, 0.375, 0.5, 0.875};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(on[i], want[i], dt) << i;
  // Note lengths: even steps 0.1875 beat, odd steps 0.0625 beat.
  std::vector<double> lengths;
  double last_on = 0.0;
  for (const Sent& s : rec.events) {
    if (s.kind == EventKind::note_on) last_on = s.beat;
    if (s.kind == EventKind::note_off) lengths.push_back(s.beat - last_on);
  }
  ASSERT_GE(lengths.size(), 2u);
  EXPECT_NEAR(lengths[0], 0.1875, dt);
  EXPECT_NEAR(lengths[1], 0.0625, dt);
}

TEST(Arp, FullGateTouchesTheNextNoteAndOverlapsDifferentKeys) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1, 3, 100.0f);
  a.note_on(0, 60, 1.0f, 0.0, false);
  a.note_on(0, 64, 1.0f, 0.0, false);
  run(a, rec, 0.0, 0.3);
  // Step 1 at 0.25: the new note on comes first, then the old note's off, at the same beat.
  ASSERT_GE(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[1].kind, EventKind::note_on);
  EXPECT_EQ(rec.events[1].key, 64);
  EXPECT_EQ(rec.events[2].kind, EventKind::note_off);
  EXPECT_EQ(rec.events[2].key, 60);
  EXPECT_DOUBLE_EQ(rec.events[1].beat, rec.events[2].beat);

  // The same key again: its off comes first.
  Recorder one;
  Arp b = make_arp(one, ArpMode::Up, 1, 3, 100.0f);
  b.note_on(0, 60, 1.0f, 0.0, false);
  run(b, one, 0.0, 0.3);
  ASSERT_GE(one.events.size(), 3u);
  EXPECT_EQ(one.events[1].kind, EventKind::note_off);
  EXPECT_EQ(one.events[2].kind, EventKind::note_on);
}

TEST(Arp, StartsAtOnceWhenStoppedAndOnTheGridWhenPlaying) {
  {
    Recorder rec;
    Arp a = make_arp(rec, ArpMode::Up, 1);
    a.note_on(0, 60, 1.0f, 3.1, false);
    EXPECT_DOUBLE_EQ(a.next_event_time(), 3.1);
  }
  {
    Recorder rec;
    Arp a = make_arp(rec, ArpMode::Up, 1);
    a.note_on(0, 60, 1.0f, 3.1, true);
    EXPECT_DOUBLE_EQ(a.next_event_time(), 3.25);
  }
}

TEST(Arp, CountInFromANegativeBeatStaysOnTheGrid) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1, 3, 50.0f, 50.0f);
  a.resync(-2.1);
  a.note_on(0, 60, 1.0f, -2.1, true);
  a.note_on(0, 64, 1.0f, -2.1, true);
  // Grid of 1/16 with swing: -2.0 (even step -8), -1.625 (odd step -7, swung), -1.5, ...
  EXPECT_EQ(a.next_step(), -8);
  EXPECT_DOUBLE_EQ(a.next_event_time(), -2.0);
  const double dt = 1.0 / 4096.0;
  run(a, rec, -2.1, 0.6, dt);
  const std::vector<double> on = rec.on_beats();
  const double want[] = {-2.0, -1.625, -1.5, -1.125, -1.0, -0.625, -0.5, -0.125, 0.0, 0.375, 0.5};
  ASSERT_GE(on.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_NEAR(on[i], want[i], dt) << i;
}

TEST(Arp, HostJumpReanchorsAndEndsALongNote) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1, 0, 100.0f);  // 1/4, full gate: a note lasts a beat
  a.note_on(0, 60, 1.0f, 4.0, true);
  run(a, rec, 4.0, 4.5);
  ASSERT_TRUE(a.sounding());
  EXPECT_DOUBLE_EQ(a.off_time(), 5.0);
  // The host jumps back: the note would end more than a step later, so it ends at the next tick.
  a.resync(0.3);
  EXPECT_DOUBLE_EQ(a.off_time(), 0.3);
  EXPECT_DOUBLE_EQ(a.time(a.next_step()), 1.0);
  rec.events.clear();
  run(a, rec, 0.3, 1.01);
  ASSERT_GE(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0].kind, EventKind::note_off);
  EXPECT_DOUBLE_EQ(rec.events[0].beat, 0.3);
  EXPECT_EQ(rec.events[1].kind, EventKind::note_on);
  EXPECT_NEAR(rec.events[1].beat, 1.0, 1.0 / 64.0);
}

TEST(Arp, RateChangeReanchorsOnlyWhenTheRateDiffers) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1);
  a.note_on(0, 60, 1.0f, 0.0, false);
  run(a, rec, 0.0, 0.6);
  const std::int64_t before = a.next_step();
  a.set_param(4, 3.0f, 0.6, rec.sink());  // the same 1/16
  EXPECT_EQ(a.next_step(), before);
  a.set_param(4, 1.0f, 0.6, rec.sink());  // 1/8 from beat 0.6: next grid point 1.0
  EXPECT_DOUBLE_EQ(a.step(), 0.5);
  EXPECT_DOUBLE_EQ(a.time(a.next_step()), 1.0);
}

TEST(Arp, HoldKeepsThePatternUntilANewChord) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1);
  a.set_param(1, 1.0f, 0.0, rec.sink());
  a.note_on(0, 60, 1.0f, 0.0, false);
  a.note_on(0, 64, 1.0f, 0.0, false);
  EXPECT_TRUE(a.release_key(0, 60));
  EXPECT_TRUE(a.release_key(0, 64));
  EXPECT_FALSE(a.release_key(0, 65));
  run(a, rec, 0.0, 0.99);
  EXPECT_EQ(rec.ons(), (std::vector<int>{60, 64, 60, 64}));
  // A new key replaces the latched chord.
  a.note_on(0, 70, 1.0f, 1.0, false);
  rec.events.clear();
  run(a, rec, 1.0, 1.99);
  EXPECT_EQ(rec.ons(), (std::vector<int>{70, 70, 70, 70}));
  // Hold off drops what is no longer held: the pattern stops after its last note.
  a.release_key(0, 70);
  a.set_param(1, 0.0f, 2.0, rec.sink());
  EXPECT_EQ(a.count(), 0u);
  EXPECT_FALSE(a.running());
}

TEST(Arp, SwitchingOffEndsTheSoundingNoteAndForgetsTheKeys) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1);
  a.note_on(0, 60, 1.0f, 0.0, false);
  run(a, rec, 0.0, 0.05);
  ASSERT_TRUE(a.sounding());
  rec.events.clear();
  a.set_param(0, 0.0f, 0.05, rec.sink());
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].kind, EventKind::note_off);
  EXPECT_EQ(rec.events[0].key, 60);
  EXPECT_FALSE(a.busy());
  EXPECT_EQ(a.count(), 0u);
}

TEST(Arp, MissedStepsAreSkippedNotReplayed) {
  Recorder rec;
  Arp a = make_arp(rec, ArpMode::Up, 1);
  a.note_on(0, 60, 1.0f, 0.0, false);
  a.note_on(0, 64, 1.0f, 0.0, false);
  rec.now = 10.1;
  a.tick(10.1, rec.sink());
  // One note for the whole gap, then the grid goes on from 10.25.
  EXPECT_EQ(rec.ons().size(), 1u);
  EXPECT_DOUBLE_EQ(a.time(a.next_step()), 10.25);
}

TEST(Arp, TheStepIndexStaysInsideItsTypeAtTheFarEndOfTheGrid) {
  for (const double far : {1e300, -1e300}) {
    Recorder rec;
    Arp a = make_arp(rec, ArpMode::Up, 1);
    a.note_on(0, 60, 1.0f, 0.0, false);
    a.note_on(0, 64, 1.0f, 0.0, false);
    for (const double x : {0.0, 1e18, far, 2 * far, 4 * far, std::numeric_limits<double>::infinity()}) {
      rec.now = x;
      a.tick(x, rec.sink());
    }
    a.resync(far);
    a.tick(far, rec.sink());
    EXPECT_GE(rec.ons().size(), 2u) << far;
    EXPECT_LE(a.next_step(), std::numeric_limits<std::int64_t>::max());
  }
}

}  // namespace
}  // namespace korvo
