/*
 * Exercises Model through its GUI and host handles and through its own update, history and log
 * calls. Checks cover stored values, the event log, gestures, undo groups and the command queue.
 * Each ModelTest builds a five-row table, a Model over it and two handles. An edit passes from a
 * handle into the model, which clamps it and logs it with its origin. Completed GUI gestures that
 * changed a value become undo entries. Readers keep a LogCursor, pull events through read, and
 * trim_events drops only what every listed cursor has passed; the last tests cover two controller
 * helpers.
 */
#include "mosswork-model/model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mosswork-model/controller.h"

namespace mosswork {
namespace {

using Kind = ModelEventKind;

// Row indices into make_table, used both as Model indices and as the index field of expected
// events.
constexpr std::uint32_t level = 0;   // continuous 0..1, default 0.5
constexpr std::uint32_t mode = 1;    // stepped, 4 labels, default 1.4 (stored as 1)
constexpr std::uint32_t pan = 2;     // continuous -1..1, default 0
constexpr std::uint32_t glide = 3;   // skewed 0..0.5 about 0.1, default 0
constexpr std::uint32_t gain = 4;    // continuous 0..1, default 2 (stored as 1)

// Gives the rows ids 100 + index, so an id never equals its index and values_by_id must map
// between them. Fields left unset keep ParamSpec's own defaults, which the start values show to be
// max 1 and default 0. Mode's default 1.4 is rounded to 1 and gain's default 2 is clamped to 1, so
// the starting state already depends on clamping.
std::vector<ParamSpec> make_table() {
  std::vector<ParamSpec> rows(5);
  for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i].id = 100 + i;
  rows[level].name = "Level";
  rows[level].default_value = 0.5f;
  rows[mode].name = "Mode";
  rows[mode].kind = ParamKind::stepped;
  rows[mode].labels = {"A", "B", "C", "D"};
  rows[mode].max = 3;
  rows[mode].default_value = 1.4f;
  rows[pan].name = "Pan";
  rows[pan].min = -1;
  rows[pan].taper = Taper::bipolar_linear;
  rows[glide].name = "Glide";
  rows[glide].taper = Taper::skewed;
  rows[glide].mid = 0.1f;
  rows[glide].max = 0.5f;
  rows[gain].name = "Gain";
  rows[gain].default_value = 2.0f;
  return rows;
}

// Compares bit patterns, since == treats -0.0 and 0.0 as equal and could not see the sign change
// the tests check.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Reads every new event for one reader.
std::vector<ModelEvent> read(const Model& model, LogCursor& cursor) {
  // events_since returns the unread events as two runs, because the log is a ring and a read can
  // span its wrap; joining them gives one ordered list. The tests show the cursor ends at the log
  // end, so an immediate second read is empty.
  const EventRuns runs = model.events_since(cursor);
  std::vector<ModelEvent> out(runs.first.begin(), runs.first.end());
  out.insert(out.end(), runs.second.begin(), runs.second.end());
  return out;
}

// Builders for expected events in kind, origin, index, value order; gesture markers are built with
// value 0.
ModelEvent value_event(Origin o, std::uint32_t i, float v) { return {Kind::value, o, i, v}; }
ModelEvent begin_event(Origin o, std::uint32_t i) { return {Kind::gesture_begin, o, i, 0.0f}; }
ModelEvent end_event(Origin o, std::uint32_t i) { return {Kind::gesture_end, o, i, 0.0f}; }

// Each test gets a fresh model; gui and host stamp their edits with Origin::gui or Origin::host,
// and cursor is the default reader starting at 0.
class ModelTest : public ::testing::Test {
 protected:
  std::vector<ParamSpec> table = make_table();
  // Must stay below table: members are built in declaration order and model reads table here; the
  // handles come from model, so they must follow it.
  Model model{table};
  ModelHandle gui = model.handle(Origin::gui);
  ModelHandle host = model.handle(Origin::host);
  LogCursor cursor = 0;

  // A complete GUI edit of one parameter.
  void gui_edit(std::uint32_t index, float value) {
    // Begin, set, end as one gesture, the form the undo tests need, since a bare GUI set_value
    // makes no undo entry.
    gui.begin_gesture(index);
    gui.set_value(index, value);
    gui.end_gesture(index);
  }
};

TEST_F(ModelTest, StartsAtClampedRoundedDefaultsWithAnEmptyLog) {
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(Model::default_values(table), std::vector<float>(model.values().begin(), model.values().end()));
  EXPECT_TRUE(model.events_since(cursor).empty());
  EXPECT_EQ(model.log_end(), 0u);
  EXPECT_EQ(model.undo_count(), 0u);
  EXPECT_FALSE(model.any_gesture_open());
  // Pan runs -1..1, so its stored 0 sits at (0 - (-1)) / (1 - (-1)) = 0.5.
  EXPECT_EQ(model.normalized_value(pan), 0.5f);
}

TEST_F(ModelTest, SetValueLogsOnlyRealChanges) {
  gui.set_value(level, 0.5f);  // already stored
  EXPECT_TRUE(read(model, cursor).empty());

  gui.set_value(mode, 0.5f);   // rounds half away from zero: 1, already stored
  gui.set_value(mode, 2.5f);   // 3
  gui.set_value(level, 7.0f);  // limited to 1
  host.set_value(pan, -0.25f);
  EXPECT_THAT(read(model, cursor),
              ::testing::ElementsAre(value_event(Origin::gui, mode, 3.0f), value_event(Origin::gui, level, 1.0f),
                                     value_event(Origin::host, pan, -0.25f)));

  // -0.0 over 0.0 is a change of bit pattern, so it is stored and logged.
  host.set_value(pan, 0.0f);
  // Drains the 0.0 event so the next read holds only the -0.0 write.
  read(model, cursor);
  gui.set_value(pan, -0.0f);
  EXPECT_EQ(bits(model.value(pan)), bits(-0.0f));
  EXPECT_THAT(read(model, cursor), ::testing::ElementsAre(value_event(Origin::gui, pan, -0.0f)));
}

TEST_F(ModelTest, NonFiniteValuesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each bad value goes through both GUI setters, a host setter and the model's direct update;
  // -nan makes sure a NaN with its sign bit set is refused too.
  for (float bad : {nan, -nan, inf, -inf}) {
    gui.set_value(level, bad);
    gui.set_normalized(level, bad);
    host.set_value(mode, bad);
    model.apply_update(pan, bad);
  }
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(read(model, cursor).empty());

  // set_all skips them too, changing only the finite entries.
  const std::vector<float> values{nan, 3.0f, inf, 0.0f, 1.0f};
  gui.set_all(values);
  // Only mode's finite 3 differs from what is stored; the finite 0 and 1 for glide and gain equal
  // their current values, so they change nothing.
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 3.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ModelTest, SetNormalizedGoesThroughTheTaper) {
  gui.set_normalized(glide, 0.5f);
  // Glide runs 0..0.5 skewed about mid 0.1, and normalized 0.5 lands on that mid value.
  EXPECT_FLOAT_EQ(model.value(glide), 0.1f);
  gui.set_normalized(mode, 0.5f);  // 1.5 rounds to 2
  EXPECT_EQ(model.value(mode), 2.0f);
  gui.set_normalized(pan, 2.0f);  // t limited to 1
  EXPECT_EQ(model.value(pan), 1.0f);
}

TEST_F(ModelTest, GestureLogsBeginValuesEndAndOneUndoEntry) {
  gui.begin_gesture(level);
  EXPECT_EQ(model.gesture(level).owner, static_cast<std::uint8_t>(Origin::gui));
  gui.set_value(level, 0.6f);
  gui.set_value(level, 0.7f);
  gui.end_gesture(level);
  EXPECT_EQ(model.gesture(level).owner, Gesture::idle);
  EXPECT_THAT(read(model, cursor),
              ::testing::ElementsAre(begin_event(Origin::gui, level), value_event(Origin::gui, level, 0.6f),
                                     value_event(Origin::gui, level, 0.7f), end_event(Origin::gui, level)));
  // The whole gesture, both values included, counts as a single undo entry.
  EXPECT_EQ(model.undo_count(), 1u);

  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.value(level), 0.5f);
  // Undo logs the restore as its own begin, value, end with Origin::history, so readers see it as
  // they see any other gesture.
  EXPECT_THAT(read(model, cursor), ::testing::ElementsAre(begin_event(Origin::history, level),
                                                          value_event(Origin::history, level, 0.5f),
                                                          end_event(Origin::history, level)));
  ASSERT_TRUE(model.redo());
  EXPECT_EQ(model.value(level), 0.7f);
  // After the one redo the redo stack is empty.
  EXPECT_FALSE(model.redo());
}

TEST_F(ModelTest, OnlyGuiGesturesThatChangeTheValueAreUndoable) {
  // Ends at its start value.
  gui.begin_gesture(level);
  gui.set_value(level, 0.9f);
  gui.set_value(level, 0.5f);
  gui.end_gesture(level);
  // A host gesture.
  host.begin_gesture(pan);
  host.set_value(pan, 0.3f);
  host.end_gesture(pan);
  // A GUI value without a gesture.
  gui.set_value(gain, 0.2f);
  // None of the three made an entry: the first ended on its start value 0.5, the second came from
  // the host and the third had no gesture.
  EXPECT_EQ(model.undo_count(), 0u);
  EXPECT_FALSE(model.undo());
}

TEST_F(ModelTest, AnOpenGestureKeepsItsOwnerAndOneEndClosesIt) {
  gui.begin_gesture(level);
  gui.set_value(level, 0.8f);
  host.begin_gesture(level);  // already open: nothing happens
  gui.begin_gesture(level);
  EXPECT_EQ(model.gesture(level).owner, static_cast<std::uint8_t>(Origin::gui));
  // start is the value taken at the first begin, and it is what undo later restores.
  EXPECT_EQ(model.gesture(level).start, 0.5f);

  EXPECT_FALSE(model.undo());  // refused while a gesture is open
  host.end_gesture(level);     // any end closes it; the GUI owner makes it undoable
  EXPECT_FALSE(model.any_gesture_open());
  gui.end_gesture(level);  // already idle: no event
  EXPECT_THAT(read(model, cursor),
              ::testing::ElementsAre(begin_event(Origin::gui, level), value_event(Origin::gui, level, 0.8f),
                                     end_event(Origin::host, level)));
  // The host's end still made the GUI-owned gesture undoable, so undo returns level to its start
  // 0.5.
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.value(level), 0.5f);
}

TEST_F(ModelTest, GroupUndoRestoresInReverseOrderAndRedoReplaysForward) {
  model.begin_group();
  model.begin_group();  // groups do not nest
  gui_edit(level, 0.1f);
  gui_edit(mode, 3.0f);
  gui_edit(pan, -1.0f);
  model.end_group();
  EXPECT_FALSE(model.group_open());
  EXPECT_EQ(model.undo_count(), 1u);
  // Drains the nine events of the three edits, three each, so the next read holds only what undo
  // logs.
  read(model, cursor);

  ASSERT_TRUE(model.undo());
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 1.0f, 0.0f, 0.0f, 1.0f));
  const auto undo_events = read(model, cursor);
  // Undo restores the group's members newest first (pan, mode, level), each as its own history
  // gesture.
  EXPECT_THAT(undo_events,
              ::testing::ElementsAre(begin_event(Origin::history, pan), value_event(Origin::history, pan, 0.0f),
                                     end_event(Origin::history, pan), begin_event(Origin::history, mode),
                                     value_event(Origin::history, mode, 1.0f), end_event(Origin::history, mode),
                                     begin_event(Origin::history, level), value_event(Origin::history, level, 0.5f),
                                     end_event(Origin::history, level)));
  EXPECT_EQ(model.undo_count(), 0u);
  EXPECT_EQ(model.redo_count(), 1u);

  ASSERT_TRUE(model.redo());
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.1f, 3.0f, -1.0f, 0.0f, 1.0f));
  std::vector<std::uint32_t> order;
  // Redo replays in the original order; only value events are collected to check that order.
  for (const ModelEvent& e : read(model, cursor)) {
    EXPECT_EQ(e.origin, Origin::history);
    if (e.kind == Kind::value) order.push_back(e.index);
  }
  EXPECT_THAT(order, ::testing::ElementsAre(level, mode, pan));
  // History edits add no undo entries of their own.
  EXPECT_EQ(model.undo_count(), 1u);
  EXPECT_EQ(model.redo_count(), 0u);
}

TEST_F(ModelTest, EmptyGroupLeavesHistoryAlone) {
  gui_edit(level, 0.2f);
  // Leaves one redo entry, which the empty group below must not clear.
  ASSERT_TRUE(model.undo());
  model.begin_group();
  model.end_group();
  model.end_group();  // nothing open: nothing happens
  EXPECT_EQ(model.undo_count(), 0u);
  EXPECT_EQ(model.redo_count(), 1u);  // an empty group is not pushed, so redo survives
  ASSERT_TRUE(model.redo());
  EXPECT_EQ(model.value(level), 0.2f);
}

TEST_F(ModelTest, NewEditAfterUndoEmptiesRedo) {
  gui_edit(level, 0.2f);
  gui_edit(level, 0.3f);
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.redo_count(), 1u);
  gui_edit(pan, 0.4f);
  // The new edit discards the redo entry, so level keeps 0.2 from its first edit.
  EXPECT_EQ(model.redo_count(), 0u);
  EXPECT_FALSE(model.redo());
  EXPECT_EQ(model.value(level), 0.2f);
}

TEST_F(ModelTest, TheHundredAndFirstGroupDropsTheOldest) {
  // i / 128 for i up to 101 is exact in float, so plain equality holds; the 101 completed GUI
  // gestures overflow history_depth, and the oldest entry is dropped.
  for (int i = 1; i <= 101; ++i) gui_edit(level, static_cast<float>(i) / 128.0f);
  EXPECT_EQ(model.undo_count(), Model::history_depth);
  int undone = 0;
  while (model.undo()) ++undone;
  EXPECT_EQ(undone, 100);
  // The first edit (0.5 -> 1/128) can no longer be undone.
  EXPECT_EQ(model.value(level), 1.0f / 128.0f);
  // All 100 undone entries sit on the redo stack and replay back to the last value 101/128.
  EXPECT_EQ(model.redo_count(), 100u);
  int redone = 0;
  while (model.redo()) ++redone;
  EXPECT_EQ(redone, 100);
  EXPECT_EQ(model.value(level), 101.0f / 128.0f);
}

TEST_F(ModelTest, ResetToDefaultIsAnUndoableGesture) {
  gui_edit(mode, 3.0f);
  gui.reset_to_default(mode);
  EXPECT_EQ(model.value(mode), 1.0f);  // the default 1.4, rounded
  // One entry from gui_edit and one from the reset.
  EXPECT_EQ(model.undo_count(), 2u);
  ASSERT_TRUE(model.undo());
  EXPECT_EQ(model.value(mode), 3.0f);

  // With a gesture already open, the reset ends it.
  gui.begin_gesture(level);
  gui.set_value(level, 0.9f);
  gui.reset_to_default(level);
  EXPECT_FALSE(model.any_gesture_open());
  // Whatever was set mid-gesture, the reset leaves level at its default 0.5.
  EXPECT_EQ(model.value(level), 0.5f);
}

TEST_F(ModelTest, SetAllIsOneGroupOfTheChangedParameters) {
  read(model, cursor);
  const std::vector<float> values{0.5f, 2.0f, -0.5f, 0.0f, 0.25f, 9.0f /* beyond the table: ignored */};
  gui.set_all(values);
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 2.0f, -0.5f, 0.0f, 0.25f));
  EXPECT_EQ(model.undo_count(), 1u);
  std::vector<std::uint32_t> touched;
  for (const ModelEvent& e : read(model, cursor)) {
    if (e.kind == Kind::gesture_begin) touched.push_back(e.index);
  }
  // Level 0.5 and glide 0 already match, so only mode, pan and gain get gestures, all inside the
  // one undo group.
  EXPECT_THAT(touched, ::testing::ElementsAre(mode, pan, gain));
  ASSERT_TRUE(model.undo());
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ModelTest, WholeSetUpdateStartsFromDefaultsAndClearsHistory) {
  gui_edit(level, 0.1f);
  gui_edit(pan, 0.5f);
  // Leaves level at 0.1 and pan back at 0, with one redo entry that the update must clear.
  ASSERT_TRUE(model.undo());
  gui.begin_gesture(glide);  // stays open across the update
  read(model, cursor);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<std::uint32_t, float>> pairs{
      {mode, 2.0f}, {level, nan}, {glide, 0.3f}, {395, 0.9f}, {mode, 3.0f}, {gain, std::numeric_limits<float>::infinity()}};
  // Traced: level goes 0.1 to its default 0.5 and is logged; mode's two pairs give one event with
  // the later 3; id 395 is outside the table; gain's infinity falls back to default 2, clamped to
  // 1, equal to the stored 1, so no event. Events come out in index order with Origin::host.
  model.apply_update(pairs);
  // level: NaN means default (0.5); mode: later pair wins; gain: default clamped.
  EXPECT_THAT(model.values(), ::testing::ElementsAre(0.5f, 3.0f, 0.0f, 0.3f, 1.0f));
  EXPECT_THAT(read(model, cursor), ::testing::ElementsAre(value_event(Origin::host, level, 0.5f),
                                                          value_event(Origin::host, mode, 3.0f),
                                                          value_event(Origin::host, glide, 0.3f)));
  EXPECT_EQ(model.undo_count(), 0u);
  EXPECT_EQ(model.redo_count(), 0u);
  // The open gesture now starts from the loaded value, so ending it records nothing.
  EXPECT_EQ(model.gesture(glide).start, 0.3f);
  gui.end_gesture(glide);
  EXPECT_EQ(model.undo_count(), 0u);
}

TEST_F(ModelTest, SingleUpdateLeavesHistoryAlone) {
  gui_edit(level, 0.1f);
  // A single update logs a host value event but keeps the GUI edit's undo entry.
  model.apply_update(pan, 0.75f);
  model.apply_update(395, 0.75f);  // beyond the table: ignored
  EXPECT_EQ(model.value(pan), 0.75f);
  EXPECT_EQ(model.undo_count(), 1u);
  LogCursor c = 0;
  // A fresh cursor reads the whole log, so its last event is the update's.
  const auto events = read(model, c);
  EXPECT_EQ(events.back(), value_event(Origin::host, pan, 0.75f));
}

TEST_F(ModelTest, TwoReadersEachSeeEveryEventOnceInOrder) {
  LogCursor view = 0;
  LogCursor flush = 0;
  std::vector<ModelEvent> seen_by_view;
  std::vector<ModelEvent> seen_by_flush;
  std::vector<ModelEvent> expected;
  // The readers catch up at different intervals, every 7th and every 31st step, and a trim follows
  // each step, so log slots are reused and wrap while neither reader may lose or repeat an event.
  for (int i = 0; i < 500; ++i) {
    const float v = static_cast<float>(i + 1) / 1000.0f;
    gui.set_value(level, v);
    expected.push_back(value_event(Origin::gui, level, v));
    if (i % 7 == 0) {
      auto got = read(model, view);
      seen_by_view.insert(seen_by_view.end(), got.begin(), got.end());
    }
    if (i % 31 == 0) {
      auto got = read(model, flush);
      seen_by_flush.insert(seen_by_flush.end(), got.begin(), got.end());
    }
    // Trimming to what both have read makes the ring wrap around.
    const LogCursor cursors[] = {view, flush};
    model.trim_events(cursors);
  }
  for (LogCursor* c : {&view, &flush}) {
    // The final reads drain whatever each reader still had pending.
    auto got = read(model, *c);
    (c == &view ? seen_by_view : seen_by_flush).insert((c == &view ? seen_by_view : seen_by_flush).end(), got.begin(),
                                                       got.end());
  }
  EXPECT_EQ(seen_by_view, expected);
  EXPECT_EQ(seen_by_flush, expected);
  EXPECT_EQ(view, 500u);
  EXPECT_EQ(flush, 500u);
  EXPECT_TRUE(read(model, view).empty());
}

TEST_F(ModelTest, ReadsSplitAcrossTheRingBoundaryStayInOrder) {
  // Fill part of the ring, trim, then append past its end: a read spans the wrap.
  for (int i = 0; i < 60; ++i) gui.set_value(level, static_cast<float>(i + 1) / 64.0f);
  LogCursor c = 50;
  const LogCursor keep[] = {c};
  // The base moves to 50; after 20 more events the log holds 50..79, 30 events, which no longer
  // fit in one run of the 64-event ring.
  model.trim_events(keep);
  for (int i = 0; i < 20; ++i) gui.set_value(pan, static_cast<float>(i + 1) / 32.0f);
  const EventRuns runs = model.events_since(c);
  ASSERT_EQ(runs.size(), 30u);
  EXPECT_FALSE(runs.second.empty());  // the 64-event ring has wrapped
  // Event 50 holds 51/64; the ten level events 50..59 come first, then the twenty pan events in
  // order.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(runs[i].value, static_cast<float>(51 + i) / 64.0f);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(runs[10 + i].value, static_cast<float>(i + 1) / 32.0f);
}

TEST_F(ModelTest, TrimDropsWhatEveryReaderHasRead) {
  // Event n holds (n + 1) / 16.
  for (int i = 0; i < 12; ++i) gui.set_value(level, static_cast<float>(i + 1) / 16.0f);
  model.trim_events({});  // no readers: nothing happens
  EXPECT_EQ(model.log_base(), 0u);
  const LogCursor cursors[] = {10, 4};
  // The base follows the lower cursor, 4, so the slower reader still finds all its events.
  model.trim_events(cursors);
  EXPECT_EQ(model.log_base(), 4u);
  LogCursor behind = 2;  // below the base: reads from the first kept event
  // Events 4..11 remain, eight in all, the first holding 5/16, and the cursor ends at 12.
  const auto events = read(model, behind);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.front().value, 5.0f / 16.0f);
  EXPECT_EQ(behind, 12u);
  const LogCursor far[] = {1000};
  model.trim_events(far);  // never more than the log holds
  EXPECT_EQ(model.log_base(), 12u);
  EXPECT_EQ(model.log_end(), 12u);
}

TEST_F(ModelTest, ValueCopiesByRangeAndById) {
  // Ranges are half-open: (1, 3) gives indices 1 and 2, an end past the table stops at the fifth
  // row, and a reversed range is empty.
  EXPECT_EQ(model.values_in_range(1, 3), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(model.values_in_range(3, 99), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_TRUE(model.values_in_range(4, 2).empty());
  using Pairs = std::vector<std::pair<std::uint32_t, float>>;
  // Each pair holds the row's id, 100 + index, and its stored value.
  EXPECT_EQ(model.values_by_id(0, 2), (Pairs{{100, 0.5f}, {101, 1.0f}}));
}

TEST_F(ModelTest, CommandsQueueInOrderAndAreTakenWhole) {
  EXPECT_FALSE(model.has_commands());
  gui.queue_command({.code = static_cast<std::uint8_t>(EditorCommand::tab), .arg = 12});
  gui.queue_command({.code = static_cast<std::uint8_t>(EditorCommand::step_preset), .flag = 1});
  EXPECT_TRUE(model.has_commands());
  const auto commands = model.take_commands();
  ASSERT_EQ(commands.size(), 2u);
  // Codes are compared as numbers, so these checks pin EditorCommand::tab at 3 and step_preset at
  // 4.
  EXPECT_EQ(commands[0].code, 3u);
  EXPECT_EQ(commands[0].arg, 12u);
  EXPECT_EQ(commands[1].code, 4u);
  EXPECT_EQ(commands[1].flag, 1u);
  EXPECT_FALSE(model.has_commands());
  EXPECT_TRUE(model.take_commands().empty());
}

TEST(Controller, PageNamesUseTheGroupNameAndPageNumber) {
  const std::string_view names[] = {"main", "fx"};
  const std::uint16_t pages[] = {2, 65535};
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Each key is "page." plus the group name and each value the page number in decimal; 65535 is
  // the top of uint16_t.
  EXPECT_EQ(controller::page_names(names, pages), (Pairs{{"page.main", "2"}, {"page.fx", "65535"}}));
}

// A binding that records each call as id * 100 + event and always reports the input as handled.
struct RecordingBinding {
  int id;
  std::vector<int>* log;
  bool handle_input(int event) {
    log->push_back(id * 100 + event);
    return true;
  }
};

TEST(Controller, DispatchReachesTheBindingAtTheControlIndex) {
  std::vector<int> log;
  std::vector<RecordingBinding> bindings{{0, &log}, {1, &log}, {2, &log}};
  EXPECT_TRUE(controller::dispatch_to_binding(bindings, 2, 7));
  std::vector<std::unique_ptr<RecordingBinding>> boxed;
  boxed.push_back(std::make_unique<RecordingBinding>(RecordingBinding{5, &log}));
  controller::dispatch_to_binding(boxed, 0, 1);
  // 207 is binding 2 receiving event 7 and 501 is the boxed binding 5 receiving event 1, so
  // dispatch works on plain objects and on unique_ptr elements alike.
  EXPECT_THAT(log, ::testing::ElementsAre(207, 501));
}

}  // namespace
}  // namespace mosswork
