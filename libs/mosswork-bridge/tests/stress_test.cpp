// Two threads on one bridge, as the editor and the audio thread use it. Run
// under ThreadSanitizer too (it is a concurrency test).
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "mosswork-bridge/bridge.h"
#include "mosswork-bridge/link.h"
#include "mosswork-bridge/telemetry.h"

namespace mosswork {
namespace {

using namespace bridge_testing;

constexpr std::uint32_t MESSAGES = 1'000'000;

// Checks the host's view of gestures as edits arrive: never a second begin
// without an end, never an end without a begin. Counts without storing.
class GestureChecker : public EditSink {
 public:
  explicit GestureChecker(const std::vector<ParamSpec>& table) : open_(table.size(), 0) {}

  std::size_t begins = 0, ends = 0, values = 0, double_begins = 0, stray_ends = 0, unknown = 0;

  std::size_t still_open() const {
    std::size_t n = 0;
    for (auto o : open_) n += o;
    return n;
  }

  void param_value(std::uint32_t id, float) noexcept override {
    if (known(id)) ++values;
  }
  void gesture_begin(std::uint32_t id) noexcept override {
    if (!known(id)) return;
    ++begins;
    if (open_[index_of_id(id)]) ++double_begins;
    open_[index_of_id(id)] = 1;
  }
  void gesture_end(std::uint32_t id) noexcept override {
    if (!known(id)) return;
    ++ends;
    if (!open_[index_of_id(id)]) ++stray_ends;
    open_[index_of_id(id)] = 0;
  }

 private:
  bool known(std::uint32_t id) noexcept {
    if (index_of_id(id) < open_.size()) return true;
    ++unknown;
    return false;
  }

  std::vector<std::uint8_t> open_;
};

TEST(BridgeStress, EngineEndsOnTheEditorsValuesAndEveryGestureCloses) {
  const auto table = make_table();
  BridgeEndpoints ep = new_bridge(defaults_of(table), PARAMS, 1024, 0);
  GuiBridge& gui = *ep.gui;
  Link link = new_link(std::move(ep.audio));
  RecordingEngine engine;
  for (std::size_t i = 0; i < PARAMS; ++i) engine.values[i] = table[i].default_value;
  GestureChecker host(table);

  // Rounds: the editor sends its share while the audio thread syncs at random
  // intervals; then both stop, the next process call's sync runs, and the
  // engine must hold exactly the editor's values. Each round end is a check.
  constexpr std::uint32_t ROUNDS = 20;
  std::size_t syncs = 0;
  std::mt19937 rng(11);
  std::vector<std::uint8_t> open(PARAMS, 0);
  for (std::uint32_t round = 0; round < ROUNDS; ++round) {
    std::atomic<bool> done{false};
    std::atomic<bool> running{false};
    std::thread audio([&, round] {
      std::minstd_rand pace(7 + round);
      while (!done.load(std::memory_order_acquire)) {
        sync_link(link, table, host, engine);
        ++syncs;
        running.store(true, std::memory_order_release);
        // Random intervals; now and then a long pause so the ring overflows.
        const std::uint32_t r = pace() % 1000;
        const std::uint32_t spins = r < 3 ? 2'000 : r % 8;
        for (std::uint32_t s = 0; s < spins; ++s) std::this_thread::yield();
      }
    });

    // Thread start-up can be slow (wine): send only once the audio side runs.
    while (!running.load(std::memory_order_acquire)) std::this_thread::yield();
    for (std::uint32_t k = 0; k < MESSAGES / ROUNDS; ++k) {
      // The editor pauses now and then as well, so syncs interleave with sends.
      if (rng() % 512 == 0) std::this_thread::yield();
      const std::uint32_t index = rng() % PARAMS;
      const std::uint32_t pick = rng() % 10;
      if (pick < 7) {
        const auto bits = static_cast<std::uint32_t>(rng() & 0x3FFF'FFFFu);  // finite, positive
        gui.send(EditMessage::value_edit(index, std::bit_cast<float>(bits)));
      } else if (pick < 9) {
        gui.send(EditMessage::gesture_begin(index));
        open[index] = 1;
      } else {
        gui.send(EditMessage::gesture_end(index));
        open[index] = 0;
      }
    }
    for (std::uint32_t i = 0; i < PARAMS; ++i) {
      if (open[i]) gui.send(EditMessage::gesture_end(i));
      open[i] = 0;
    }
    done.store(true, std::memory_order_release);
    audio.join();
    sync_link(link, table, host, engine);  // what the next process call would do

    for (std::uint32_t i = 0; i < PARAMS; ++i) {
      const std::uint32_t want = std::bit_cast<std::uint32_t>(gui.mirror().gui_value(i));
      ASSERT_EQ(std::bit_cast<std::uint32_t>(engine.values[i]), want) << "round " << round << ", parameter " << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(link.audio().current_value(i)), want)
          << "round " << round << ", parameter " << i;
    }
    ASSERT_EQ(host.still_open(), 0u) << "round " << round;
  }

  EXPECT_GT(gui.overflow_count(), 0u) << "the pauses must force overflows";
  EXPECT_GT(syncs, 100u);
  std::cout << syncs << " syncs, " << gui.overflow_count() << " overflows, "
            << host.begins + host.ends + host.values << " host events\n";
  EXPECT_EQ(host.still_open(), 0u);
  EXPECT_EQ(host.begins, host.ends);
  EXPECT_EQ(host.double_begins, 0u);
  EXPECT_EQ(host.stray_ends, 0u);
  EXPECT_EQ(host.unknown, 0u);
  EXPECT_GT(host.begins, 0u);
  for (std::uint32_t i = 0; i < PARAMS; ++i) EXPECT_FALSE(link.gesture_open(i));
}

TEST(BridgeStress, EveryHostChangeReachesTheEditor) {
  const auto table = make_table();
  BridgeEndpoints ep = new_bridge(defaults_of(table), PARAMS, 1024, 0);
  GuiBridge& gui = *ep.gui;
  AudioEndpoint& audio = *ep.audio;
  std::atomic<bool> done{false};
  std::vector<float> last_set(PARAMS, 0.0f);
  for (std::size_t i = 0; i < PARAMS; ++i) last_set[i] = table[i].default_value;

  std::thread audio_thread([&] {
    std::minstd_rand rng(3);
    for (std::uint32_t k = 1; k <= MESSAGES / 4; ++k) {
      const std::uint32_t index = rng() % PARAMS;
      audio.set_host_value(index, static_cast<float>(k));
      last_set[index] = static_cast<float>(k);
    }
    done.store(true, std::memory_order_release);
  });

  std::vector<float> seen(PARAMS);
  for (std::size_t i = 0; i < PARAMS; ++i) seen[i] = table[i].default_value;
  std::vector<float> previous(PARAMS, 0.0f);
  std::size_t reports = 0;
  bool ordered = true;
  auto collect = [&](std::uint32_t i, float v) {
    ++reports;
    // Values only rise in this test; a value may be reported twice when its
    // bit was set again after the previous poll had already read it.
    if (v < previous[i]) ordered = false;
    previous[i] = v;
    seen[i] = v;
  };
  while (!done.load(std::memory_order_acquire)) gui.poll_host_changes(collect);
  audio_thread.join();
  gui.poll_host_changes(collect);

  EXPECT_TRUE(ordered);
  EXPECT_GT(reports, 0u);
  for (std::uint32_t i = 0; i < PARAMS; ++i) ASSERT_EQ(seen[i], last_set[i]) << i;
}

TEST(BridgeStress, TelemetryPeaksAreNeverLostAndFramesNeverTear) {
  constexpr std::uint32_t FRAME = 64;
  Telemetry t = new_telemetry(FRAME);
  Words& words = *t.writer.words();
  std::atomic<bool> done{false};
  constexpr std::uint32_t BLOCKS = 20'000;

  // Each block raises channel 0's peak to a new height, which the editor must
  // eventually take; frames are published whole with every word = sequence.
  std::thread writer([&] {
    for (std::uint32_t b = 1; b <= BLOCKS; ++b) {
      const float peak = static_cast<float>(b);
      t.writer.max_peak_pair(0, peak, 0.0f);
      t.writer.write_meter(b % 16, peak);
      const float s = static_cast<float>(b);
      t.writer.write_scope(std::span<const float>(&s, 1));
      const std::size_t slot = telemetry_words::FRAME_SLOTS + (b % 2) * (FRAME + 1);
      words.store(slot, FRAME);
      for (std::uint32_t k = 0; k < FRAME; ++k) words.store(slot + 1 + k, std::bit_cast<std::uint32_t>(s));
      words.store(telemetry_words::FRAME_SEQUENCE, b);
    }
    done.store(true, std::memory_order_release);
  });

  float highest = 0.0f;
  std::size_t frames = 0, torn = 0;
  std::vector<float> scope(SCOPE_LEN);
  auto take = [&] {
    if (auto pair = t.reader.take_peak_pair(0)) highest = std::max(highest, pair->first);
    if (t.reader.read_frame()) {
      ++frames;
      const auto f = t.reader.frame();
      if (f.size() != FRAME) ++torn;
      for (float v : f)
        if (v != f[0]) ++torn;
    }
    t.reader.read_scope(std::span<float, SCOPE_LEN>(scope.data(), SCOPE_LEN));
    (void)t.reader.read_meters();
  };
  while (!done.load(std::memory_order_acquire)) take();
  writer.join();
  take();

  EXPECT_EQ(highest, static_cast<float>(BLOCKS));
  EXPECT_GT(frames, 0u);
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(scope[SCOPE_LEN - 1], static_cast<float>(BLOCKS));
}

}  // namespace
}  // namespace mosswork
