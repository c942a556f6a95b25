/*
 * Drives the telemetry bank from both ends: a Block of channel buffers and a FakeSource go through
 * publish_telemetry on the writer, and the reader's takes and reads are checked against what was
 * written. Peaks and peak pairs are maxima of magnitudes that a take answers and then zeroes. The
 * scope is a ring with a running counter, read oldest sample first and reported as changed only
 * when the counter moved. Frames sit in two slots picked by the parity of the sequence word.
 * Writer and reader of one Telemetry share a single Words bank, so some tests write or inspect raw
 * words at tw offsets.
 */
#include "mosswork-bridge/telemetry.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "support/testing/alloc_guard.h"

namespace mosswork {
namespace {

namespace tw = telemetry_words;

// Stands in for the engine's read-outs.
class FakeSource : public TelemetrySource {
 public:
  std::vector<float> scope;                         // handed out in chunks of at most 256
  std::array<std::array<float, 2>, 4> pairs{};      // handed out by take_meters
  float meter_word = 0.0f;
  int drains = 0;

  // Passes the queued samples to write_scope in pieces of at most 256 (1000 samples go as 256,
  // 256, 256, 232). It then clears them, so the next publish sees an empty scope and falls back to
  // the output mix.
  void drain_scope(TelemetryWriter& writer) noexcept override {
    ++drains;
    std::span<const float> rest(scope);
    while (!rest.empty()) {
      const std::size_t chunk = std::min<std::size_t>(rest.size(), 256);
      writer.write_scope(rest.first(chunk));
      rest = rest.subspan(chunk);
    }
    scope.clear();
  }
  // Hands all four pairs over with their signs; the reader answers magnitudes. Zeroing afterwards
  // means a second publish adds nothing above zero.
  void take_meters(TelemetryWriter& writer) noexcept override {
    for (std::uint32_t k = 0; k < 4; ++k) writer.max_peak_pair(k, pairs[k][0], pairs[k][1]);
    pairs = {};
  }
  // Only meter slot 0 is fed from the source; the other meters come from direct write_meter calls.
  void take_meter_word(TelemetryWriter& writer) noexcept override {
    writer.write_meter(0, meter_word);
    meter_word = 0.0f;
  }
};

// Pointers are taken once in the constructor, so a channel may be overwritten in place with the
// same length but never grown, or its pointer would dangle.
struct Block {
  std::vector<std::vector<float>> channels;
  std::vector<const float*> pointers;

  Block(std::size_t count, std::size_t frames) : channels(count, std::vector<float>(frames, 0.0f)) {
    for (auto& c : channels) pointers.push_back(c.data());
  }
  // The frame count comes from channel 0, since all channels have one length. An empty Block
  // passes 0 channels and 0 frames, which publishes only what the source gives.
  void publish(TelemetryWriter& writer, TelemetrySource& source) {
    publish_telemetry(writer, source, pointers.data(), static_cast<std::uint32_t>(channels.size()),
                      static_cast<std::uint32_t>(channels.empty() ? 0 : channels[0].size()));
  }
};

// The bank is two times the frame size plus a fixed part, so a frame of 3 gives 4134 words. 65536
// is still accepted, as the death test below refuses only 65537.
TEST(Telemetry, BankLayoutForAFrameSize) {
  for (std::uint32_t n : {0u, 3u, 65536u}) {
    Telemetry t = new_telemetry(n);
    const Words& words = *t.writer.words();
    EXPECT_EQ(words.len(), 2 * std::size_t{n} + 4128);
    EXPECT_EQ(words.load(tw::FRAME_SIZE), n);
    EXPECT_EQ(words.load(tw::FRAME_SEQUENCE), 0u);
    EXPECT_EQ(t.writer.words(), t.reader.words()) << "writer and reader share one bank";
  }
}

// The threadsafe style starts the child from a fresh run of the test binary. The expected message
// must carry the refused size.
TEST(TelemetryDeathTest, OversizedFrameIsRefusedWithItsSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(new_telemetry(65537), "a frame of 65537 words is over MAX_FRAME");
}

// Peaks are magnitudes: -0.5 on channel 0 reads as 0.5. After the take, the values reset but the
// count of 2 stays.
TEST(Telemetry, PeaksAreTakenOnceThenReset) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  Block stereo(2, 64);
  stereo.channels[0][10] = -0.5f;
  stereo.channels[1][63] = 0.8f;
  stereo.channels[1][20] = -0.3f;
  stereo.publish(t.writer, source);

  Peaks first = t.reader.take_peaks();
  EXPECT_EQ(first.count, 2u);
  EXPECT_EQ(first.values[0], 0.5f);
  EXPECT_EQ(first.values[1], 0.8f);
  Peaks second = t.reader.take_peaks();
  EXPECT_EQ(second.count, 2u);
  EXPECT_EQ(second.values[0], 0.0f);
  EXPECT_EQ(second.values[1], 0.0f);

  // Two blocks before a take: the larger peak of each channel survives.
  stereo.channels[0][10] = 0.9f;
  stereo.channels[1][63] = 0.1f;
  // This clears the earlier -0.3, so channel 1 gives 0.1 in the first block and 0.4 (from -0.4) in
  // the second.
  stereo.channels[1][20] = 0.0f;
  stereo.publish(t.writer, source);
  stereo.channels[0][10] = 0.2f;
  stereo.channels[1][63] = -0.4f;
  stereo.publish(t.writer, source);
  Peaks both = t.reader.take_peaks();
  EXPECT_EQ(both.values[0], 0.9f);
  EXPECT_EQ(both.values[1], 0.4f);
}

// NaN is passed over, not kept. Channel 0 yields 0.25, and channel 1, which has only -NaN, yields
// 0. In pair 1, NaN becomes 0 and -0.5 becomes 0.5.
TEST(Telemetry, ANanSampleNeverSticksAsAPeak) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  Block stereo(2, 8);
  stereo.channels[0][0] = std::numeric_limits<float>::quiet_NaN();
  stereo.channels[0][1] = 0.25f;
  stereo.channels[1][0] = -std::numeric_limits<float>::quiet_NaN();
  source.pairs[1] = {std::numeric_limits<float>::quiet_NaN(), -0.5f};
  stereo.publish(t.writer, source);
  Peaks p = t.reader.take_peaks();
  EXPECT_EQ(p.values[0], 0.25f);
  EXPECT_EQ(p.values[1], 0.0f);
  auto pair = t.reader.take_peak_pair(1);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first, 0.0f);
  EXPECT_EQ(pair->second, 0.5f);
}

// The count is capped at two. With 6 channels the count is 2 with values 0.1 and 0.2, and channels
// 3 to 6 are ignored. With 1 channel, values[1] stays 0.
TEST(Telemetry, ChannelCountFollowsTheLastBlock) {
  struct Case {
    std::size_t channels;
    std::uint32_t count;
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{6, 2}}) {
    Telemetry t = new_telemetry(0);
    FakeSource source;
    Block block(c.channels, 4);
    for (std::size_t ch = 0; ch < c.channels; ++ch) block.channels[ch][1] = 0.1f * static_cast<float>(ch + 1);
    block.publish(t.writer, source);
    Peaks p = t.reader.take_peaks();
    EXPECT_EQ(p.count, c.count) << c.channels << " channels";
    EXPECT_EQ(p.values[0], 0.1f);
    EXPECT_EQ(p.values[1], c.count == 2 ? 0.2f : 0.0f);
  }
  // A block with no output channel leaves count and peaks alone.
  Telemetry t = new_telemetry(0);
  FakeSource source;
  Block none(0, 0);
  none.publish(t.writer, source);
  EXPECT_EQ(t.reader.take_peaks().count, 0u);
}

// The counter adds up samples written: 3 mono + 2 stereo means + 3 engine samples = 8. The third
// block's mix adds none.
TEST(Telemetry, ScopeTakesTheOutputMixWhenTheEngineGivesNone) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  std::array<float, SCOPE_LEN> scope{};

  Block mono(1, 3);
  mono.channels[0] = {0.5f, -0.25f, 1.0f};
  mono.publish(t.writer, source);
  EXPECT_TRUE(t.reader.read_scope(scope));
  EXPECT_EQ(scope[SCOPE_LEN - 3], 0.5f) << "mono is not averaged";
  EXPECT_EQ(scope[SCOPE_LEN - 2], -0.25f);
  EXPECT_EQ(scope[SCOPE_LEN - 1], 1.0f);

  Block stereo(2, 2);
  stereo.channels[0] = {0.5f, 1.0f};
  stereo.channels[1] = {0.25f, -1.0f};
  stereo.publish(t.writer, source);
  EXPECT_TRUE(t.reader.read_scope(scope));
  // Each slot is the mean of both channels: (0.5 + 0.25) / 2 = 0.375, and (1.0 + -1.0) / 2 = 0.
  EXPECT_EQ(scope[SCOPE_LEN - 2], 0.375f) << "stereo is the mean of both channels";
  EXPECT_EQ(scope[SCOPE_LEN - 1], 0.0f);

  // The engine's own scope samples replace the mix for that block.
  source.scope = {7.0f, 8.0f, 9.0f};
  stereo.publish(t.writer, source);
  EXPECT_TRUE(t.reader.read_scope(scope));
  EXPECT_EQ(scope[SCOPE_LEN - 3], 7.0f);
  EXPECT_EQ(scope[SCOPE_LEN - 1], 9.0f);
  // The 0.0 here is the second block's last mean. If the third block's mix had been added, 9.0
  // would not be the newest sample.
  EXPECT_EQ(scope[SCOPE_LEN - 4], 0.0f) << "the output mix of that block is not added";
  EXPECT_EQ(t.writer.words()->load(tw::SCOPE_COUNTER), 8u);
}

// 5000 samples arrive in 256-sample pieces, and only the latest SCOPE_LEN (4096) stay, so the
// oldest one kept is sample 904.
TEST(Telemetry, ScopeRingWrapsAndReportsMovedOncePerChange) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  std::array<float, SCOPE_LEN> scope{};
  EXPECT_FALSE(t.reader.read_scope(scope)) << "nothing written yet";

  for (int i = 0; i < 5000; ++i) source.scope.push_back(static_cast<float>(i));
  Block none(0, 0);
  none.publish(t.writer, source);

  EXPECT_TRUE(t.reader.read_scope(scope));
  EXPECT_EQ(t.writer.words()->load(tw::SCOPE_COUNTER), 5000u);
  for (std::size_t d = 0; d < SCOPE_LEN; ++d) {
    ASSERT_EQ(scope[d], static_cast<float>(5000 - SCOPE_LEN + d)) << d;  // oldest (sample 904) first
  }
  // Ring position of the oldest sample is 5000 mod 4096.
  EXPECT_EQ(std::bit_cast<float>(t.writer.words()->load(tw::SCOPE + 904)), 904.0f);
  // read_scope answers true only when the counter differs from the value seen at the previous
  // read.
  EXPECT_FALSE(t.reader.read_scope(scope)) << "unchanged since the previous read";

  source.scope = {-1.0f};
  none.publish(t.writer, source);
  EXPECT_TRUE(t.reader.read_scope(scope));
  EXPECT_EQ(scope[SCOPE_LEN - 1], -1.0f);
  // One more sample pushes out 904, so the oldest becomes 905.
  EXPECT_EQ(scope[0], 905.0f);
  EXPECT_FALSE(t.reader.read_scope(scope));
}

// Index 16 for meters and index 4 for pairs are past the bounds (16 meters, 4 pairs), so they
// write nothing. Meters keep their sign, while pairs come back as magnitudes.
TEST(Telemetry, PeakPairsAndMeters) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  source.pairs = {{{0.1f, -0.2f}, {0.3f, 0.4f}, {-0.5f, 0.6f}, {0.7f, -0.8f}}};
  source.meter_word = -6.5f;
  Block none(0, 0);
  none.publish(t.writer, source);
  t.writer.write_meter(15, 2.0f);
  t.writer.write_meter(16, 99.0f);  // ignored
  t.writer.max_peak_pair(4, 5.0f, 5.0f);  // ignored

  auto meters = t.reader.read_meters();
  EXPECT_EQ(meters[0], -6.5f);
  EXPECT_EQ(meters[15], 2.0f);
  EXPECT_EQ(t.reader.read_meters(), meters) << "reading meters changes nothing";

  const std::array<std::pair<float, float>, 4> want = {{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}};
  for (std::uint32_t k = 0; k < 4; ++k) {
    auto pair = t.reader.take_peak_pair(k);
    ASSERT_TRUE(pair);
    EXPECT_EQ(*pair, want[k]) << k;
    EXPECT_EQ(t.reader.take_peak_pair(k), (std::pair{0.0f, 0.0f})) << "taken pairs reset";
  }
  EXPECT_FALSE(t.reader.take_peak_pair(4));
  // After the pairs are taken, every word is zero except meters 0 and 15, including the scope
  // counter and frame words.
  for (std::size_t w = 0; w < t.writer.words()->len(); ++w) {
    if (w == tw::METERS || w == tw::METERS + 15) continue;
    ASSERT_EQ(t.writer.words()->load(w), 0u) << "word " << w;
  }
}

// With frame size 0 and sequence 0, nothing counts as new.
TEST(Telemetry, ReadFrameWithoutFramesAnswersNothingNew) {
  Telemetry t = new_telemetry(0);
  EXPECT_FALSE(t.reader.read_frame());
  EXPECT_TRUE(t.reader.frame().empty());
}

TEST(Telemetry, ReadFrameFollowsTheSequenceThroughBothSlots) {
  Telemetry t = new_telemetry(4);
  Words& w = *t.writer.words();
  // Slots are 5 words apart: one length word plus a capacity of 4. Sequence 1 uses the odd slot,
  // sequence 2 the even one.
  auto publish = [&](std::uint32_t seq, std::vector<float> data) {
    const std::size_t slot = tw::FRAME_SLOTS + (seq % 2) * 5;
    w.store(slot, static_cast<std::uint32_t>(data.size()));
    for (std::size_t k = 0; k < data.size(); ++k) w.store(slot + 1 + k, std::bit_cast<std::uint32_t>(data[k]));
    w.store(tw::FRAME_SEQUENCE, seq);
  };
  publish(1, {1.0f, 2.0f});
  ASSERT_TRUE(t.reader.read_frame());
  EXPECT_EQ(std::vector<float>(t.reader.frame().begin(), t.reader.frame().end()), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_FALSE(t.reader.read_frame()) << "same sequence";

  publish(2, {3.0f, 4.0f, 5.0f, 6.0f});
  ASSERT_TRUE(t.reader.read_frame());
  EXPECT_EQ(std::vector<float>(t.reader.frame().begin(), t.reader.frame().end()),
            (std::vector<float>{3.0f, 4.0f, 5.0f, 6.0f}));

  // A length word beyond the capacity is cut to the capacity.
  w.store(tw::FRAME_SLOTS + 5, 1000);
  // Sequence 3 picks the odd slot again, whose length word now says 1000.
  w.store(tw::FRAME_SEQUENCE, 3);
  ASSERT_TRUE(t.reader.read_frame());
  EXPECT_EQ(t.reader.frame().size(), 4u);
}

// The Block vectors and the 1000 queued samples are built before the guard, so the count covers
// only publish and the writer calls.
TEST(Telemetry, AudioSideNeverAllocates) {
  Telemetry t = new_telemetry(0);
  FakeSource source;
  source.scope.assign(1000, 0.5f);
  Block stereo(2, 256);
  stereo.channels[0][3] = 0.75f;
  mosswork::testing::AllocationGuard guard;
  stereo.publish(t.writer, source);
  t.writer.write_meter(3, 1.0f);
  t.writer.max_peak_pair(2, 0.5f, 0.5f);
  EXPECT_EQ(guard.allocations(), 0u);
}

}  // namespace
}  // namespace mosswork
