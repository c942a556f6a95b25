/*
 * Tests the editor state against a real bridge. The fixture builds a four-parameter table, a
 * two-group faceplate and both bridge ends, and keeps the audio end in a link whose inactive sync
 * plays the audio side. The cases cover startup pages and which edits a flush sends. They also
 * cover pulling host changes, how long the model log is kept, and whole-set value loads. Further
 * cases cover saving and restoring state keys with bad input, preset place text, the modified
 * flag, gain matching from meters and preset store roots.
 */
#include "mosswork/editor_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "mosswork-bridge/link.h"

namespace mosswork {
namespace {

// Parameters P0 to P3 have ids equal to their index, range 0 to 10 and defaults 1 to 4, so
// parameter i defaults to i + 1.
std::vector<ParamSpec> small_table() {
  std::vector<ParamSpec> rows(4);
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    rows[i].name = std::to_string(i);
    rows[i].name.insert(rows[i].name.begin(), 'P');
    rows[i].id = i;
    rows[i].min = 0.0f;
    rows[i].max = 10.0f;
    rows[i].default_value = 1.0f + static_cast<float>(i);
  }
  return rows;
}

// Group "main" has three pages and "side" has two; the page-restore cases depend on these counts.
Faceplate two_groups() {
  return Faceplate{1060.0f, 586.0f,
                   {{"main", std::vector<SkinFrame>(3), {10, 88, 1040, 488}}, {"side", std::vector<SkinFrame>(2), {}}}};
}

// The host's side of the link, which these tests do not look at.
struct IgnoredEdits final : EditSink {
  void param_value(std::uint32_t, float) noexcept override {}
  void gesture_begin(std::uint32_t) noexcept override {}
  void gesture_end(std::uint32_t) noexcept override {}
};

struct Fixture {
  std::vector<ParamSpec> table = small_table();
  std::unique_ptr<EditorState> editor;
  std::optional<Link> link;

  Fixture() {
    const std::vector<float> defaults = Model::default_values(table);
    // Both bridge ends start from the table's default values.
    BridgeEndpoints ends = new_bridge(defaults, table.size(), 64, 0);
    editor = std::make_unique<EditorState>(table, two_groups(), std::move(ends.gui));
    // The editor holds the GUI end, and the link holds the audio end.
    link.emplace(new_link(std::move(ends.audio)));
  }
  // Runs the audio side's inactive sync, the host's events ignored.
  void sync() {
    IgnoredEdits host;
    sync_link_inactive(*link, table, host);
  }
};

TEST(EditorState, ConstructionShowsPageZeroOfEveryGroupAndTellsTheAudioSide) {
  Fixture f;
  EXPECT_EQ(f.editor->current_page(0), 0);
  EXPECT_EQ(f.editor->current_page(1), 0);
  f.sync();
  // Pages reach the audio side as settings 0 and 1 only after a sync; with two groups there is no
  // setting 2.
  EXPECT_EQ(f.link->setting(0), std::optional<std::uint16_t>(0));
  EXPECT_EQ(f.link->setting(1), std::optional<std::uint16_t>(0));
  EXPECT_FALSE(f.link->setting(2).has_value());
  EXPECT_EQ(f.editor->design_width(), 1060.0f);
  EXPECT_EQ(f.editor->design_height(), 586.0f);
}

TEST(EditorState, FlushSendsEditorEditsButNeverHostValues) {
  Fixture f;
  ModelHandle gui = f.editor->model().handle(Origin::gui);
  gui.begin_gesture(2);
  gui.set_value(2, 7.5f);
  gui.end_gesture(2);
  f.editor->model().apply_update(1, 9.0f);  // from the host: stays on this side
  EXPECT_FALSE(f.editor->edits_waiting());
  f.editor->flush();
  // take_edits_waiting reports that this flush sent edits and clears the flag, as the next check
  // shows.
  EXPECT_TRUE(f.editor->take_edits_waiting());
  EXPECT_FALSE(f.editor->edits_waiting());
  EXPECT_EQ(f.editor->bridge().mirror().gui_value(2), 7.5f);
  // Parameter 1 keeps its default 2 on the mirror and on the audio side, so the host's 9 was never
  // sent back.
  EXPECT_EQ(f.editor->bridge().mirror().gui_value(1), 2.0f);
  f.sync();
  EXPECT_EQ(f.link->audio().current_value(2), 7.5f);
  EXPECT_EQ(f.link->audio().current_value(1), 2.0f);
  // Nothing new: a second flush sends nothing.
  f.editor->flush();
  EXPECT_FALSE(f.editor->edits_waiting());
}

TEST(EditorState, PullHostChangesAppliesEachAndSendsNothingBack) {
  Fixture f;
  f.link->audio().set_host_value(3, 6.0f);
  f.link->audio().set_host_value(0, 0.5f);
  // The result counts the changes applied: two host values now, and zero once both have been
  // taken.
  EXPECT_EQ(f.editor->pull_host_changes(), 2u);
  EXPECT_EQ(f.editor->model().value(3), 6.0f);
  EXPECT_EQ(f.editor->model().value(0), 0.5f);
  // Applying host values queues no edits back toward the audio side.
  EXPECT_FALSE(f.editor->edits_waiting());
  EXPECT_EQ(f.editor->pull_host_changes(), 0u);
}

TEST(EditorState, TheModelLogIsHeldOnlyWhileAViewReadsIt) {
  Fixture f;
  // The number of entries still held, from the log's base to its end.
  const auto kept = [&f] { return f.editor->model().log_end() - f.editor->model().log_base(); };
  const auto automate = [&f](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      f.link->audio().set_host_value(static_cast<std::uint32_t>(i % 4), static_cast<float>(i % 10));
      f.editor->pull_host_changes();
    }
  };
  // No window: host automation pulled for hours keeps nothing.
  automate(1000);
  EXPECT_EQ(kept(), 0u);
  // A view keeps what it has not read yet, and reading lets the next flush drop it.
  std::shared_ptr<LogCursor> view = f.editor->open_view_cursor();
  automate(10);
  // All ten events since the cursor opened are kept while they are unread.
  EXPECT_EQ(kept(), 10u);
  EXPECT_EQ(f.editor->model().events_since(*view).size(), 10u);
  automate(1);
  // After the read, only the one event pulled since then is still kept.
  EXPECT_EQ(kept(), 1u);
  // A closed view holds nothing back.
  view.reset();
  automate(1000);
  EXPECT_EQ(kept(), 0u);
}

TEST(EditorState, ApplyValuesTakesTheWholeSetAndReplacesTheAudioSide) {
  Fixture f;
  // This GUI edit to parameter 0 must be overwritten by its default in the whole-set load.
  f.editor->model().handle(Origin::gui).set_value(0, 8.0f);
  const std::pair<std::uint32_t, float> entries[] = {
      {1, 4.0f}, {2, std::numeric_limits<float>::quiet_NaN()}, {3, 12.0f}, {99, 1.0f}};
  f.editor->apply_values(entries);
  EXPECT_EQ(f.editor->model().value(0), 1.0f);   // not in the set: default
  EXPECT_EQ(f.editor->model().value(1), 4.0f);
  EXPECT_EQ(f.editor->model().value(2), 3.0f);   // NaN ignored: default
  EXPECT_EQ(f.editor->model().value(3), 10.0f);  // limited to the range
  // The load leaves edits waiting and adds nothing to the undo history.
  EXPECT_TRUE(f.editor->edits_waiting());
  EXPECT_EQ(f.editor->model().undo_count(), 0u);
  // No sync runs first, so apply_values must already have replaced every audio-side value.
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f.link->audio().current_value(i), f.editor->model().value(i));
}

TEST(EditorState, StateKeysRoundTripAndRestoreIgnoresWhatDoesNotFit) {
  Fixture f;
  // A fresh state saves one page key per group, each at page 0, and no preset keys.
  EXPECT_EQ(f.editor->save_state_keys(), (std::vector<EditorKey>{{"page.main", "0"}, {"page.side", "0"}}));

  static const FactoryPreset factory[] = {{"Bass", "Deep", "# mosswork preset\n"}};
  f.editor->set_presets(std::make_unique<MemoryPresetStore>(), factory);
  // "+2" is taken as page 2 of main. "2" is refused for side, whose pages are 0 and 1.
  // page.nowhere and other are dropped.
  const std::vector<EditorKey> keys{{"page.main", "+2"},          {"page.side", "2"},  // side has 2 pages
                                    {"page.nowhere", "1"},        {"preset.name", "Deep"},
                                    {"preset.comment", "low end"}, {"preset.place", "factory:Bass"},
                                    {"preset.modified", "1"},     {"other", "x"}};
  f.editor->restore_state_keys(keys);
  EXPECT_EQ(f.editor->current_page(0), 2);
  EXPECT_EQ(f.editor->current_page(1), 0);
  // Page keys are saved in group order, followed by the preset keys.
  EXPECT_EQ(f.editor->save_state_keys(),
            (std::vector<EditorKey>{{"page.main", "2"},
                                    {"page.side", "0"},
                                    {"preset.name", "Deep"},
                                    {"preset.comment", "low end"},
                                    {"preset.place", "factory:Bass"},
                                    {"preset.modified", "1"}}));
  f.sync();
  // The restored page reaches the audio side on the next sync.
  EXPECT_EQ(f.link->setting(0), std::optional<std::uint16_t>(2));

  // Restoring clears the preset status first; pages stay unless named.
  const std::vector<EditorKey> second{{"preset.place", "factory:Lead"}, {"preset.modified", "yes"},
                                      {"page.main", "65536"}, {"page.side", "1x"}, {"page.side", ""}};
  // None of these values is restored: 65536, "1x" and "" as pages, "yes" as the flag, and a
  // factory name not in the list. Only the unchanged pages are saved.
  f.editor->restore_state_keys(second);
  EXPECT_EQ(f.editor->save_state_keys(), (std::vector<EditorKey>{{"page.main", "2"}, {"page.side", "0"}}));

  const std::vector<EditorKey> user{{"preset.place", "user:"}, {"page.side", "1"}};
  f.editor->restore_state_keys(user);
  // "user:" with nothing after the colon restores a user place with no name.
  EXPECT_EQ(f.editor->preset_status().place, PresetPlace::user(std::nullopt));
  EXPECT_EQ(f.editor->current_page(1), 1);

  // Outside data: a later unusable place clears an earlier one; values that are not
  // UTF-8 or are huge are not restored, so the next save writes sound text only.
  const std::string huge(EditorState::MAX_KEY_VALUE_BYTES + 1, 'a');
  const std::vector<EditorKey> hostile{{"preset.place", "user:Pads"}, {"preset.place", "elsewhere"},
                                       {"preset.name", "Pad\xff\xfe"},  {"preset.comment", huge},
                                       {"page.", "1"},                  {"page.main", "\xc3"}};
  f.editor->restore_state_keys(hostile);
  // page.main keeps 2 and page.side keeps the 1 restored above; the empty group name in "page."
  // matches no group.
  EXPECT_EQ(f.editor->save_state_keys(), (std::vector<EditorKey>{{"page.main", "2"}, {"page.side", "1"}}));
}

TEST(EditorState, EveryPlaceIsSavedAsItsTextAndRestoredAsThePlaceItNames) {
  static const FactoryPreset factory[] = {{"Bass", "Deep", "# mosswork preset\n"}};
  const struct {
    PresetPlace place;
    std::optional<std::string> text;
  } cases[] = {
      {{}, std::nullopt},
      {PresetPlace::factory("Bass"), "factory:Bass"},
      {PresetPlace::user(std::nullopt), "user:"},
      {PresetPlace::user("Pads"), "user:Pads"},
      {PresetPlace::user("a:b"), "user:a:b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("no place"));
    // Separate fixtures make the restore start from a fresh state instead of the one that saved.
    Fixture saved, restored;
    saved.editor->set_presets(std::make_unique<MemoryPresetStore>(), factory);
    restored.editor->set_presets(std::make_unique<MemoryPresetStore>(), factory);
    saved.editor->preset_status().place = c.place;
    const std::vector<EditorKey> keys = saved.editor->save_state_keys();
    const auto key = std::find_if(keys.begin(), keys.end(), [](const EditorKey& k) { return k.first == "preset.place"; });
    EXPECT_EQ(key == keys.end() ? std::nullopt : std::optional(key->second), c.text);
    restored.editor->restore_state_keys(keys);
    EXPECT_EQ(restored.editor->preset_status().place, c.place);
  }
}

TEST(EditorState, TheFirstValueEditAfterALoadMarksThePresetModifiedButLoadingEditsDoNot) {
  Fixture f;
  // Edits made while preset_loading is set count as the load itself and leave modified clear.
  f.editor->preset_loading = true;
  f.editor->set_param_value(0, 4.0f);
  EXPECT_FALSE(f.editor->preset_status().modified);
  f.editor->preset_loading = false;
  f.editor->begin_param(1);  // a gesture alone changes no value
  EXPECT_FALSE(f.editor->preset_status().modified);
  // The first real value change after loading sets modified.
  f.editor->set_param_normalized(1, 0.5f);
  EXPECT_TRUE(f.editor->preset_status().modified);
}

TEST(EditorState, MatchingGainNeedsAMeasurablePeak) {
  Fixture f;
  // Both peaks in this pair are too small to measure, so the gain stays at its default of 3.
  f.editor->live().peak_pairs[1] = {0.0005f, 0.0004f};
  f.editor->match_gain_to_meter(1, 2, -6.0f);
  EXPECT_EQ(f.editor->model().value(2), 3.0f);  // the default: nothing changed
  f.editor->live().peak_pairs[1] = {0.25f, 0.5f};
  f.editor->match_gain_to_meter(1, 2, 0.0f);  // 1 / 0.5
  EXPECT_FLOAT_EQ(f.editor->model().value(2), 2.0f);
  f.editor->match_gain_to_meter(4, 2, 0.0f);  // only four meters
  f.editor->match_gain_to_meter(1, 9, 0.0f);  // no such parameter
  // Neither out-of-range call changed the value set by the valid match.
  EXPECT_FLOAT_EQ(f.editor->model().value(2), 2.0f);
}

TEST(EditorState, PresetStoresHoldTheirPlace) {
  Fixture f;
  // The store the fixture starts with has no root folder.
  EXPECT_FALSE((*f.editor->preset_store()->try_borrow())->get()->root().has_value());
  f.editor->set_presets(std::make_unique<FolderPresetStore>(std::filesystem::path("/somewhere/Presets")), {});
  EXPECT_EQ((*f.editor->preset_store()->try_borrow())->get()->root(), std::filesystem::path("/somewhere/Presets"));
  // An empty factory list leaves no factory presets.
  EXPECT_TRUE(f.editor->factory_presets().empty());
}

}  // namespace
}  // namespace mosswork
