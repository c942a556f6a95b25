/*
 * Drives a Link end to end. A GUI endpoint from new_bridge queues edits in the edit ring,
 * sync_link or sync_link_inactive drains them, and recording fakes capture engine calls and host
 * events. The fixture's parameter ids differ from the indexes, so any event that carried an index
 * instead of an id would fail. The cases cover event order, gesture bookkeeping, ring overflow and
 * the resync pass, replace_all, remembered settings, refused input, host-change polling, inactive
 * syncing, allocation-free syncing, moving a Link, and the ring's full and empty tests at every
 * counter position.
 */
#include "mosswork-bridge/link.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "fixtures.h"
#include "support/testing/alloc_guard.h"

namespace mosswork {
namespace {

using namespace bridge_testing;

class LinkTest : public ::testing::Test {
 protected:
  // The ring capacity of 1024 is what the overflow tests fill. Members start in declaration order,
  // so endpoints exists before gui binds to its GUI side and before link takes the audio side.
  LinkTest()
      : table(make_table()),
        endpoints(new_bridge(defaults_of(table), PARAMS, 1024, 0)),
        gui(*endpoints.gui),
        link(new_link(std::move(endpoints.audio))) {}

  void sync() { sync_link(link, table, out, engine); }

  // The last value event per parameter index.
  std::map<std::uint32_t, double> last_values() const {
    // Later events overwrite earlier ones, leaving each parameter's final host value.
    std::map<std::uint32_t, double> last;
    for (const Event& e : out.events)
      if (e.type == Sent::value) last[index_of_id(e.id)] = e.value;
    return last;
  }

  std::vector<ParamSpec> table;
  BridgeEndpoints endpoints;
  GuiBridge& gui;
  Link link;
  RecordingEngine engine;
  RecordingOutput out;
};

TEST_F(LinkTest, EditsBecomeEngineCallsAndHostEventsInOrder) {
  gui.send(EditMessage::gesture_begin(4));
  gui.send(EditMessage::value_edit(4, 0.25f));
  gui.send(EditMessage::value_edit(4, 0.75f));
  gui.send(EditMessage::gesture_end(4));
  sync();

  ASSERT_EQ(out.events.size(), 4u);
  const std::uint32_t id = table[4].id;
  EXPECT_EQ(out.events[0].type, Sent::gesture_begin);
  EXPECT_EQ(out.events[0].id, id);
  EXPECT_EQ(out.events[1].type, Sent::value);
  EXPECT_EQ(out.events[1].value, 0.25);
  EXPECT_EQ(out.events[2].value, 0.75);
  EXPECT_EQ(out.events[3].type, Sent::gesture_end);
  EXPECT_EQ(out.events[3].id, id);

  using P = std::pair<std::uint32_t, float>;
  // The engine gets every queued value, not only the newest, and never the gesture messages.
  EXPECT_EQ(engine.params, (std::vector<P>{{4, 0.25f}, {4, 0.75f}}));
  EXPECT_EQ(link.audio().current_value(4), 0.75f);
  EXPECT_FALSE(link.gesture_open(4));

  out.clear();
  sync();
  // Each message is applied exactly once: after the drain, a second sync has nothing to emit.
  EXPECT_TRUE(out.events.empty()) << "a drained ring gives nothing twice";
}

TEST_F(LinkTest, GesturesOpenOnceAndCloseOnlyWhenOpen) {
  gui.send(EditMessage::gesture_end(9));    // end without begin: nothing
  gui.send(EditMessage::gesture_begin(9));  // opens
  gui.send(EditMessage::gesture_begin(9));  // already open: nothing
  sync();
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].type, Sent::gesture_begin);
  EXPECT_TRUE(link.gesture_open(9));

  out.clear();
  gui.send(EditMessage::gesture_end(9));
  gui.send(EditMessage::gesture_end(9));
  sync();
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].type, Sent::gesture_end);
  EXPECT_TRUE(engine.params.empty());
}

TEST_F(LinkTest, OverflowKeepsTheNewestValueResendsAllAndClosesGestures) {
  // 1024 messages fill the ring: a gesture on parameter 7, then values that
  // walk over every parameter; the 1025th (parameter 7's newest value) is dropped.
  gui.send(EditMessage::gesture_begin(7));
  std::vector<float> newest(PARAMS);
  for (std::size_t i = 0; i < PARAMS; ++i) newest[i] = table[i].default_value;
  // The gesture plus 1023 values make exactly 1024 messages. k runs 0..1022 over index k % 395, so
  // parameter 7 receives 7.5, 402.5 and 797.5 before -42 is dropped.
  for (std::uint32_t k = 0; k < 1023; ++k) {
    const std::uint32_t index = k % PARAMS;
    newest[index] = static_cast<float>(k) + 0.5f;
    gui.send(EditMessage::value_edit(index, newest[index]));
  }
  EXPECT_EQ(gui.overflow_count(), 0u);
  gui.send(EditMessage::value_edit(7, -42.0f));
  newest[7] = -42.0f;
  EXPECT_EQ(gui.overflow_count(), 1u);
  EXPECT_EQ(gui.mirror().gui_value(7), -42.0f) << "the dropped value is in the GUI mirror";

  sync();

  for (std::uint32_t i = 0; i < PARAMS; ++i) {
    // Comparing bit patterns checks exact values, including the sign of zero.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(engine.values[i]), std::bit_cast<std::uint32_t>(newest[i])) << i;
    EXPECT_EQ(link.audio().current_value(i), newest[i]) << i;
  }
  const auto last = last_values();
  ASSERT_EQ(last.size(), PARAMS);
  for (const auto& [index, value] : last) EXPECT_EQ(value, static_cast<double>(newest[index])) << index;

  // 1023 drained values, then every value resent, then the open gesture closed.
  EXPECT_EQ(out.count(Sent::value), 1023u + PARAMS);
  EXPECT_EQ(out.count(Sent::gesture_begin), 1u);
  EXPECT_EQ(out.count(Sent::gesture_end), 1u);
  // The gesture end is emitted after the mirror pass, the last step of the sync.
  EXPECT_EQ(out.events.back().type, Sent::gesture_end);
  EXPECT_EQ(out.events.back().id, table[7].id);
  EXPECT_FALSE(link.gesture_open(7));

  // The ring works again after the overflow.
  out.clear();
  gui.send(EditMessage::value_edit(3, 1.0f));
  sync();
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].value, 1.0);
}

TEST_F(LinkTest, ReplaceAllWinsOverOlderQueuedEditsWithoutHostValueEvents) {
  gui.send(EditMessage::gesture_begin(5));
  // The queued 1.0 for parameter 5 is applied during the drain, then the replaced pass overwrites
  // it with loaded[5] = -5.
  gui.send(EditMessage::value_edit(5, 1.0f));
  std::vector<float> loaded(PARAMS, 0.0f);
  for (std::size_t i = 0; i < PARAMS; ++i) loaded[i] = -static_cast<float>(i);
  gui.replace_all(loaded);

  // Before any sync, activation reads the replaced values.
  for (std::uint32_t i = 0; i < PARAMS; ++i) ASSERT_EQ(link.audio().current_value(i), loaded[i]) << i;

  sync();
  for (std::uint32_t i = 0; i < PARAMS; ++i) {
    EXPECT_EQ(engine.values[i], loaded[i]) << i;
    EXPECT_EQ(link.audio().current_value(i), loaded[i]) << i;
  }
  // Only the queued edit reached the host; the open gesture was closed.
  EXPECT_EQ(out.count(Sent::value), 1u);
  EXPECT_EQ(out.count(Sent::gesture_end), 1u);
  EXPECT_FALSE(link.gesture_open(5));

  // A replacement with fewer values keeps the rest; non-finite values are refused.
  engine.params.clear();
  gui.replace_all(std::vector<float>{9.0f, std::numeric_limits<float>::quiet_NaN()});
  sync();
  EXPECT_EQ(engine.values[0], 9.0f);
  // Index 1's NaN is refused, so it keeps -1 from the previous replacement; index 2, past the two
  // given values, keeps -2.
  EXPECT_EQ(engine.values[1], -1.0f);
  EXPECT_EQ(engine.values[2], -2.0f);
  EXPECT_EQ(engine.params.size(), PARAMS) << "the replaced pass applies every parameter";

  gui.replace_all({});  // an empty list still asks for the pass
  engine.params.clear();
  sync();
  EXPECT_EQ(engine.params.size(), PARAMS);
}

TEST_F(LinkTest, SettingsAreRememberedForSlotsZeroToSevenAndReplayedInOrder) {
  gui.send(EditMessage::setting(5, 2));
  gui.send(EditMessage::setting(9, 1));  // reaches the engine, not remembered
  gui.send(EditMessage::setting(0, 1));
  gui.send(EditMessage::setting(5, 3));  // newest wins
  sync();
  using S = RecordingEngine::Setting;
  // Every setting reaches the engine in queue order, including slot 9 and both writes to slot 5.
  EXPECT_EQ(engine.settings, (std::vector<S>{{5, 2}, {9, 1}, {0, 1}, {5, 3}}));
  EXPECT_TRUE(out.events.empty()) << "settings are not host events";

  RecordingEngine fresh;
  replay_settings(link, fresh);
  // Replay goes in slot order, keeps only slots 0 to 7, and gives each slot its newest value.
  EXPECT_EQ(fresh.settings, (std::vector<S>{{0, 1}, {5, 3}}));
  EXPECT_EQ(link.setting(5), std::optional<std::uint16_t>(3));
  EXPECT_FALSE(link.setting(9));

  // The setting value travels in the low 16 bits of the index.
  EditMessage wide = EditMessage::setting(1, 0);
  // Only the low 16 bits, 0x0007, reach the engine as the value; the upper 0x0003 is dropped.
  wide.index = 0x0003'0007u;
  gui.send(wide);
  sync();
  EXPECT_EQ(engine.settings.back(), (S{1, 7}));
}

TEST_F(LinkTest, PresetStartDoesNothing) {
  gui.send(EditMessage::value_edit(1, 3.0f));
  gui.send(EditMessage::preset_start());
  gui.send(EditMessage::value_edit(2, 4.0f));
  sync();
  // The preset start, between the two value edits, adds no engine call and no host event.
  EXPECT_EQ(engine.params.size(), 2u);
  EXPECT_TRUE(engine.settings.empty());
  EXPECT_EQ(out.events.size(), 2u);
}

TEST_F(LinkTest, InvalidIndexesAndValuesNeverReachTheAudioSide) {
  // Refused by send: not a parameter, or not a finite value.
  gui.send(EditMessage::value_edit(395, 1.0f));
  gui.send(EditMessage::gesture_begin(395));
  gui.send(EditMessage::gesture_end(0xFFFF'FFFFu));
  gui.send(EditMessage::value_edit(3, std::numeric_limits<float>::infinity()));
  gui.send(EditMessage::value_edit(3, std::numeric_limits<float>::quiet_NaN()));
  sync();
  EXPECT_TRUE(out.events.empty());
  EXPECT_TRUE(engine.params.empty());
  // Refused values never reach the GUI mirror either.
  EXPECT_EQ(gui.mirror().gui_value(3), table[3].default_value);

  // A table shorter than the bridge: indexes past the table are ignored on
  // the audio side (they have no id), also by the resync pass.
  const std::span<const ParamSpec> short_table(table.data(), 10);
  gui.send(EditMessage::gesture_begin(12));
  gui.send(EditMessage::value_edit(12, 5.0f));
  gui.send(EditMessage::value_edit(2, 5.0f));
  // With ten rows, index 12 has no host id, so neither its gesture nor its value produces
  // anything.
  sync_link(link, short_table, out, engine);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].id, table[2].id);
  EXPECT_FALSE(link.gesture_open(12));
}

TEST_F(LinkTest, HostChangesArePolledInIndexOrderOnce) {
  AudioEndpoint& audio = link.audio();
  audio.set_host_value(70, 0.7f);
  audio.set_host_value(3, 0.3f);
  audio.set_host_value(3, 0.35f);
  audio.set_host_value(395, 1.0f);                                      // not a parameter
  audio.set_host_value(4, std::numeric_limits<float>::quiet_NaN());    // refused
  std::vector<std::pair<std::uint32_t, float>> seen;
  gui.poll_host_changes([&](std::uint32_t i, float v) { seen.emplace_back(i, v); });
  using P = std::pair<std::uint32_t, float>;
  // Results come in index order, 3 before 70, even though 70 was set first. Index 3 reports only
  // its newest value.
  EXPECT_EQ(seen, (std::vector<P>{{3, 0.35f}, {70, 0.7f}}));
  EXPECT_EQ(audio.current_value(3), 0.35f);
  EXPECT_EQ(gui.mirror().host_value(70), 0.7f);
  EXPECT_EQ(audio.current_value(4), table[4].default_value);

  seen.clear();
  gui.poll_host_changes([&](std::uint32_t i, float v) { seen.emplace_back(i, v); });
  EXPECT_TRUE(seen.empty());

  // Index 394, the highest parameter, checks the top end of the change tracking.
  audio.set_host_value(394, 2.0f);  // the last word's last used bit
  gui.poll_host_changes([&](std::uint32_t i, float v) { seen.emplace_back(i, v); });
  EXPECT_EQ(seen, (std::vector<P>{{394, 2.0f}}));
}

TEST_F(LinkTest, InactiveSyncEmitsEventsAndRemembersSettingsWithoutAnEngine) {
  gui.send(EditMessage::gesture_begin(2));
  gui.send(EditMessage::value_edit(2, 6.0f));
  gui.send(EditMessage::gesture_end(2));
  gui.send(EditMessage::setting(3, 4));
  // Slot 8 is outside the remembered range, and with no engine it has nowhere to go.
  gui.send(EditMessage::setting(8, 1));  // ignored while inactive
  sync_link_inactive(link, table, out);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[1].value, 6.0);
  EXPECT_EQ(link.audio().current_value(2), 6.0f);
  EXPECT_EQ(link.setting(3), std::optional<std::uint16_t>(4));

  // Resync while inactive: every value as an event, open gestures closed.
  gui.send(EditMessage::gesture_begin(11));
  // The gesture and the first 1022 values fill the 1024-slot ring; the remaining 78 are dropped
  // and raise the resync. The mirror still holds 1099.
  for (int k = 0; k < 1100; ++k) gui.send(EditMessage::value_edit(11, static_cast<float>(k)));
  out.clear();
  sync_link_inactive(link, table, out);
  EXPECT_EQ(out.count(Sent::value), 1023u + PARAMS);
  EXPECT_EQ(out.events.back().type, Sent::gesture_end);
  EXPECT_EQ(link.audio().current_value(11), 1099.0f);

  // Replaced while inactive: values only, no events.
  out.clear();
  // A replacement while inactive only copies values: no host events.
  gui.replace_all(std::vector<float>(PARAMS, 0.125f));
  sync_link_inactive(link, table, out);
  EXPECT_TRUE(out.events.empty());
  EXPECT_EQ(link.audio().current_value(200), 0.125f);

  // Then activation: replay the remembered settings.
  replay_settings(link, engine);
  EXPECT_EQ(engine.settings, (std::vector<RecordingEngine::Setting>{{3, 4}}));
}

TEST_F(LinkTest, AudioSideNeverAllocates) {
  // 1100 values overflow the ring and replace_all follows, so the guarded sync runs the drain, the
  // replaced pass and the resync pass.
  for (std::uint32_t k = 0; k < 1100; ++k) gui.send(EditMessage::value_edit(k % PARAMS, 1.0f));
  gui.send(EditMessage::setting(2, 1));
  gui.replace_all(std::vector<float>(PARAMS, 0.5f));
  {
    mosswork::testing::AllocationGuard guard;
    sync();
    link.audio().set_host_value(17, 0.25f);
    (void)link.audio().current_value(17);
    replay_settings(link, engine);
    EXPECT_EQ(guard.allocations(), 0u);
  }
  // More than PARAMS events show the guarded sync really ran the resync pass.
  EXPECT_GT(out.events.size(), PARAMS);
}

TEST(LinkMove, ALinkMovesBetweenOwnersWithItsState) {
  auto table = make_table();
  BridgeEndpoints ep = new_bridge(defaults_of(table), PARAMS, 16, 0);
  Link inactive = new_link(std::move(ep.audio));
  ep.gui->send(EditMessage::setting(1, 2));
  ep.gui->send(EditMessage::gesture_begin(0));
  RecordingOutput out;
  sync_link_inactive(inactive, table, out);
  // Gesture flags and remembered settings move with the Link.
  Link active = std::move(inactive);  // activation hands it to the processor
  EXPECT_TRUE(active.gesture_open(0));
  EXPECT_EQ(active.setting(1), std::optional<std::uint16_t>(2));
  ep.gui->send(EditMessage::gesture_end(0));
  RecordingEngine engine;
  sync_link(active, table, out, engine);
  EXPECT_FALSE(active.gesture_open(0));
  // Syncing after the GUI endpoint is gone must still run.
  ep.gui.reset();  // either endpoint may go first
  sync_link(active, table, out, engine);
}

}  // namespace
}  // namespace mosswork

namespace mosswork {
namespace {

using namespace bridge_testing;

TEST(EditRing, FullAndEmptyHoldAtEveryCounterPosition) {
  // With capacity 4 the counters run 0..7; start the fill at every position.
  constexpr std::size_t CAP = 4;
  const auto table = make_table(8);
  // Offsets 0 to 8 start the fill at every counter position 0..7 and once more after a full wrap.
  for (std::uint32_t offset = 0; offset < 2 * CAP + 1; ++offset) {
    BridgeEndpoints ep = new_bridge(defaults_of(table), table.size(), CAP, 0);
    Link link = new_link(std::move(ep.audio));
    RecordingEngine engine(table.size());
    RecordingOutput out;
    // Each send and sync advances both ring counters by one.
    for (std::uint32_t k = 0; k < offset; ++k) {
      ep.gui->send(EditMessage::value_edit(0, 1.0f));
      sync_link(link, table, out, engine);
    }
    out.clear();
    for (std::uint32_t k = 0; k < CAP; ++k) ep.gui->send(EditMessage::value_edit(k, 10.0f + k));
    EXPECT_EQ(ep.gui->overflow_count(), 0u) << "offset " << offset;
    ep.gui->send(EditMessage::value_edit(5, 99.0f));
    EXPECT_EQ(ep.gui->overflow_count(), 1u) << "offset " << offset;
    sync_link(link, table, out, engine);
    // The 4 drained values plus the resync of all 8 parameters give 12 value events.
    ASSERT_EQ(out.count(Sent::value), CAP + table.size()) << "offset " << offset;
    for (std::uint32_t k = 0; k < CAP; ++k) EXPECT_EQ(out.events[k].value, 10.0 + k) << "offset " << offset;
    // The dropped 99 still reaches the engine through the resync pass, which reads the GUI mirror.
    EXPECT_EQ(engine.values[5], 99.0f);
  }
}

TEST(EditRingDeathTest, AnUnrepresentableCapacityIsFatal) {
  // The threadsafe death-test style re-runs the test binary for the death check rather than
  // forking the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(new_bridge({}, 1, std::numeric_limits<std::size_t>::max() / 4, 0),
               "edit ring capacity is too large to allocate");
}

}  // namespace
}  // namespace mosswork
