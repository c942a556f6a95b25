// The arpeggiator played through the test host: its modes on the host's tempo
// grid, with gate and swing, from a song position before beat 0 too.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;

// A stretch of output louder than the threshold (a tenth of the plain sine's level, so
// the layer high-pass's short tail after a note is not counted), ended by at least
// `gap` quieter frames.
struct Heard {
  std::size_t onset = 0;
  std::size_t end = 0;  // one past the last loud frame
  int key = 0;          // nearest key to its pitch
};

std::vector<Heard> notes_heard(const Take& take, float threshold = 0.03f, std::size_t gap = 240) {
  std::vector<Heard> heard;
  std::size_t i = 0;
  const std::size_t n = take.left.size();
  while ((i = first_above(take, i, threshold)) < n) {
    Heard h;
    h.onset = i;
    std::size_t quiet = 0;
    std::size_t last = i;
    for (; i < n && quiet < gap; ++i) {
      if (std::fabs(take.left[i]) > threshold || std::fabs(take.right[i]) > threshold) {
        last = i;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    h.end = last + 1;
    const std::size_t margin = std::min<std::size_t>(120, (h.end - h.onset) / 4);
    const std::span<const float> body(take.left.data() + h.onset + margin, h.end - h.onset - 2 * margin);
    h.key = static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hz(body) / 440.0)));
    heard.push_back(h);
  }
  return heard;
}

struct ArpCase {
  std::string name;
  int mode = 0;     // 0 Up, 1 Down, 2 Up/Down, 3 Random, 4 Played
  int octaves = 0;  // choice index: 0 one octave
  int rate = 3;     // choice index: 3 "1/16"
  double step = 0.25;  // the rate's step in beats
  double gate = 50.0;  // percent
  double swing = 0.0;  // percent
  double tempo = 120.0;
  double start_beat = 0.0;
  std::vector<int> pressed;   // in this order, all at frame 0
  std::vector<int> expected;  // keys of the steps; empty for Random
  std::size_t steps = 8;
  std::uint32_t block = 256;
};

class Arpeggiator : public PluginTest {
 protected:
  void TearDown() override {
    if (instance_) {
      plugin().stop_processing();
      plugin().deactivate();
    }
    PluginTest::TearDown();
  }

  // Plays the case on a fresh instance and checks each step's onset, length and key.
  void check(const ArpCase& c) {
    SCOPED_TRACE(c.name);
    instance_ = Instance::create(*module_, host_);
    ASSERT_TRUE(instance_ && instance_->init());
    ASSERT_TRUE(plugin().activate(RATE, 1, 4096));
    ASSERT_TRUE(plugin().start_processing());

    Score score;
    plain_sine(score);
    score.param(0, arp(0, 0), 1.0);
    score.param(0, arp(0, 2), c.mode);
    score.param(0, arp(0, 3), c.octaves);
    score.param(0, arp(0, 4), c.rate);
    score.param(0, arp(0, 5), c.gate);
    score.param(0, arp(0, 6), c.swing);
    for (const int key : c.pressed) score.note_on(0, static_cast<std::int16_t>(key), 0.9);

    // Step k starts at beat (k + swing for odd k) x step on the host's grid; the first
    // step is the first grid point at or after the key press.
    const double frames_per_beat = RATE * 60.0 / c.tempo;
    const auto first = static_cast<std::int64_t>(std::ceil(c.start_beat / c.step - 1e-9));
    auto beat_of = [&](std::int64_t k) {
      return (static_cast<double>(k) + ((k & 1) != 0 ? c.swing / 100.0 : 0.0)) * c.step;
    };
    auto frame_of = [&](double beat) { return (beat - c.start_beat) * frames_per_beat; };
    const double end_beat = beat_of(first + static_cast<std::int64_t>(c.steps)) - 0.01;
    const Take take = play(plugin().plugin(), score, static_cast<std::size_t>(frame_of(end_beat)), c.block,
                           Song{c.tempo, c.start_beat});

    const std::vector<Heard> heard = notes_heard(take);
    ASSERT_EQ(heard.size(), c.steps);
    std::vector<int> keys;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      const std::int64_t k = first + static_cast<std::int64_t>(i);
      const double onset = frame_of(beat_of(k));
      const double length = (beat_of(k + 1) - beat_of(k)) * c.gate / 100.0 * frames_per_beat;
      // A note is heard within 32 frames of its step (the attack and the layer's
      // filters take about 9) and for its gate's share of the step (the 1 ms release
      // adds about 20 frames above the threshold).
      EXPECT_GE(static_cast<double>(heard[i].onset), onset) << "step " << k;
      EXPECT_LT(static_cast<double>(heard[i].onset), onset + 32.0) << "step " << k;
      EXPECT_NEAR(static_cast<double>(heard[i].end - heard[i].onset), length + 16.0, 32.0) << "step " << k;
      keys.push_back(heard[i].key);
    }
    if (!c.expected.empty()) {
      EXPECT_EQ(keys, c.expected);
    } else {
      // Random: only held keys, never the same one twice in a row, and all of them in time.
      const std::set<int> held(c.pressed.begin(), c.pressed.end());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(held.contains(keys[i])) << keys[i];
        if (i > 0) {
          EXPECT_NE(keys[i], keys[i - 1]) << "step " << i;
        }
      }
      EXPECT_EQ(std::set<int>(keys.begin(), keys.end()), held);
    }
  }
};

TEST_F(Arpeggiator, ModesPlayTheirOrderOnTheTempoGrid) {
  ArpCase up{.name = "Up", .pressed = {64, 60, 67}, .expected = {60, 64, 67, 60, 64, 67, 60, 64}};
  check(up);
  ArpCase down{.name = "Down, 2 octaves", .mode = 1, .octaves = 1, .pressed = {60, 64, 67},
               .expected = {79, 76, 72, 67, 64, 60, 79, 76}};
  check(down);
  ArpCase up_down{.name = "Up/Down", .mode = 2, .pressed = {60, 64, 67},
                  .expected = {60, 64, 67, 64, 60, 64, 67, 64}};
  check(up_down);
  ArpCase played{.name = "Played", .mode = 4, .pressed = {67, 60, 64}, .expected = {67, 60, 64, 67, 60, 64, 67, 60}};
  check(played);
  ArpCase random{.name = "Random", .mode = 3, .pressed = {60, 64, 67}, .steps = 12};
  check(random);
  // Another tempo and rate: 1/8T at 150 bpm is a third of a beat, 0.1333 s.
  ArpCase triplets{.name = "1/8T at 150 bpm", .rate = 2, .step = 1.0 / 3.0, .tempo = 150.0, .pressed = {60, 72},
                   .expected = {60, 72, 60, 72, 60, 72}, .steps = 6};
  check(triplets);
}

TEST_F(Arpeggiator, GateAndSwingShapeTheSteps) {
  // Swing 50 % puts odd steps an eighth of a beat late; gate 50 % then gives even
  // steps 0.1875 beat and odd ones 0.0625 beat.
  ArpCase swung{.name = "swing 50, gate 50", .gate = 50.0, .swing = 50.0, .pressed = {60, 64},
                .expected = {60, 64, 60, 64, 60, 64, 60, 64}};
  check(swung);
  ArpCase short_gate{.name = "gate 20", .gate = 20.0, .pressed = {60, 64}, .expected = {60, 64, 60, 64, 60, 64, 60, 64}};
  check(short_gate);
  ArpCase long_gate{.name = "gate 90, swing 20", .gate = 90.0, .swing = 20.0, .pressed = {60, 64},
                    .expected = {60, 64, 60, 64, 60, 64, 60, 64}};
  check(long_gate);
}

TEST_F(Arpeggiator, ACountInBeforeBeatZeroPlaysOnTheSameGrid) {
  // The song starts at beat -1.1: the pattern waits for the grid point at -1.0 and
  // steps through beat 0 without a break; odd steps (-3, -1, 1 ...) swing.
  for (const std::uint32_t block : {64u, 512u}) {
    ArpCase count_in{.name = "from beat -1.1, block " + std::to_string(block), .gate = 75.0, .swing = 25.0,
                     .start_beat = -1.1, .pressed = {60, 64, 67}, .expected = {60, 64, 67, 60, 64, 67, 60, 64},
                     .block = block};
    check(count_in);
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
