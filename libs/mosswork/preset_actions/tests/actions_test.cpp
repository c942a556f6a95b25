/*
 * Tests the preset actions against an editor fixture whose store lives in memory or in a scratch
 * folder. It covers stepping through built-in and user presets, Quick Save, Save As and its plan,
 * export file names and text import. Presets installs two built-in presets and saves user presets
 * straight into the store. Its shown() reads the preset name and the saved place key, so each step
 * can be checked as one string.
 */
#include "mosswork/preset_actions/actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/preset_actions/save_as.h"
#include "mosswork/editor/editor_view.h"
#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/testing/store_fixture.h"

namespace mosswork {
namespace {

using testing::EditorFixture;
namespace fs = std::filesystem;

// Two built-in presets (the second with a text that does not read) over any store.
struct Presets : EditorFixture {
  std::vector<std::string> texts;
  std::vector<FactoryPreset> factory;

  explicit Presets(bool broken_second = false) {
    texts.push_back(write_preset(Preset{.name = "Sub", .params = {{11, 10.0f}}}, table));
    texts.push_back(broken_second ? "name = Lead\nwhat\n"
                                  : write_preset(Preset{.name = "Lead", .params = {{11, 90.0f}}}, table));
    // Each entry is the built-in place key, the listed name and the text. The second is listed as
    // Saw Lead though its text names Lead, and the walk shows the listed name.
    factory = {{"Bass", "Sub", texts[0]}, {"Lead", "Saw Lead", texts[1]}};
    state().set_presets(std::make_unique<MemoryPresetStore>(), factory);
    state().product = ProductInfo{"korvo-7b", "0.1.4"};
  }
  // Assumes a store is set and can be borrowed; the three dereferences unwrap the cell's borrow
  // down to the store.
  PresetStore& store() { return ***state().preset_store()->try_borrow(); }
  void save_user(const std::optional<std::string>& folder, const std::string& name, float cutoff,
                 const std::string& name_line = "") {
    // Writes straight into the store, bypassing the editor, with parameter id 11 set to cutoff.
    // name_line lets the file's name line differ from the name it is saved under.
    ASSERT_TRUE(store()
                    .save(PresetRef{name, folder},
                          write_preset(Preset{.name = name_line.empty() ? name : name_line, .params = {{11, cutoff}}},
                                       table))
                    .has_value());
  }
  // The name and the place as the saved keys spell it.
  std::string shown() const {
    // Reads (none) when no place key is saved, as for an unsaved sound.
    std::string place = "(none)";
    for (const auto& [key, value] : editor->save_state_keys())
      if (key == "preset.place") place = value;
    return editor->preset_status().name.value_or("(none)") + " @ " + place;
  }
};

TEST(StepPreset, WalksBuiltInThenUserPresetsAndWrapsBothWays) {
  Presets f;
  f.save_user(std::nullopt, "Root One", 1.0f);
  f.save_user("Pads", "Wide", 2.0f, "Name line differs");
  // The walk takes the built-ins in listed order, then the root's user presets, then each
  // folder's, and after Wide wraps to Sub. Wide shows the name it was saved under, not its name
  // line.
  const std::vector<std::string> forward = {"Sub @ factory:Bass", "Saw Lead @ factory:Lead", "Root One @ user:",
                                            "Wide @ user:Pads", "Sub @ factory:Bass"};
  for (const std::string& expected : forward) {
    EXPECT_EQ(step_preset(f.state(), true), std::nullopt);
    EXPECT_EQ(f.shown(), expected);
  }
  // Index 1 holds id 11, so 10 is Sub's value.
  EXPECT_EQ(f.values()[1], 10.0f);
  EXPECT_EQ(step_preset(f.state(), false), std::nullopt);
  EXPECT_EQ(f.shown(), "Wide @ user:Pads");  // previous from the first wraps to the last
  EXPECT_EQ(f.values()[1], 2.0f);
  EXPECT_FALSE(f.state().preset_status().modified);
}

TEST(StepPreset, FromASoundInNeitherListNextIsTheFirstAndPreviousTheLast) {
  Presets f;
  // The init sound is in neither list, so previous goes to the last entry.
  init_preset(f.state());
  EXPECT_EQ(step_preset(f.state(), false), std::nullopt);
  EXPECT_EQ(f.shown(), "Saw Lead @ factory:Lead");  // no user presets: the last built-in one
  // A name differing only in letter case is not the listed entry.
  f.state().preset_status().name = "sub";
  f.state().preset_status().place = PresetPlace::factory("Bass");
  // The letter case differs, so the current sound is not found and next starts from the first
  // entry.
  EXPECT_EQ(step_preset(f.state(), true), std::nullopt);
  EXPECT_EQ(f.shown(), "Sub @ factory:Bass");
}

TEST(StepPreset, SaysWhyNothingLoaded) {
  Presets broken(true);
  step_preset(broken.state(), true);
  // The first step loaded Sub. The second reaches the broken entry, and the error names it by its
  // listed name.
  EXPECT_EQ(step_preset(broken.state(), true),
            "“Saw Lead”: line 2: expected `key = value`, found \"what\"");
  EXPECT_EQ(broken.shown(), "Sub @ factory:Bass");  // the sound stays

  EditorFixture empty;
  empty.state().set_presets(std::make_unique<MemoryPresetStore>(), {});
  EXPECT_EQ(step_preset(empty.state(), true), "No presets yet");
  empty.state().set_presets(nullptr, broken.factory);  // built-in presets alone do not step
  EXPECT_EQ(step_preset(empty.state(), false), "No presets yet");
  // save_preset without a store fails with its own message.
  EXPECT_EQ(save_preset(empty.state(), "X", std::nullopt).error(), "no presets");
}

TEST(StepPreset, APresetThatCannotBeReadSaysWhyNotThatItHasGone) {
  const testing::PrivateAppData scratch;  // a folder of this test's own, removed at its end
  const fs::path& root = scratch.dir();
  EditorFixture f;
  f.state().set_presets(std::make_unique<FolderPresetStore>(root), {});
  std::ofstream(root / "Big.preset").close();
  fs::resize_file(root / "Big.preset", FolderPresetStore::MAX_PRESET_BYTES + 1);  // sparse: costs no disk
  std::ofstream(root / "Old.preset", std::ios::binary) << "name = Andr\xE9\n";  // Latin-1
  // Nothing loads, so each step starts again from the init sound: next gives the first preset,
  // Big, and previous the last, Old. Once Old is removed, the last is Big.
  EXPECT_EQ(step_preset(f.state(), true), "“Big” can't be read: larger than 64 MiB");
  EXPECT_EQ(step_preset(f.state(), false), "“Old” can't be read: not UTF-8");
  fs::remove(root / "Old.preset");
  EXPECT_EQ(step_preset(f.state(), false), "“Big” can't be read: larger than 64 MiB");
}

TEST(QuickSave, SavesOverAUserPresetOnlyAndWritesTheCapturedSound) {
  Presets f;
  step_preset(f.state(), true);  // a built-in preset: Save opens Save As instead
  EXPECT_EQ(quick_save(f.state()), QuickSave::not_applicable);
  init_preset(f.state());
  EXPECT_EQ(quick_save(f.state()), QuickSave::not_applicable);

  f.save_user("Pads", "Wide", 2.0f);
  f.state().preset_status().name = "Wide";
  f.state().preset_status().place = PresetPlace::user("Pads");
  f.state().preset_status().comment = "airy";
  // Changing index 3 marks the sound modified, which the save must clear.
  f.state().set_param_value(3, 1.0f);
  ASSERT_TRUE(f.state().preset_status().modified);
  EXPECT_EQ(quick_save(f.state()), QuickSave::saved);
  EXPECT_FALSE(f.state().preset_status().modified);
  const auto stored = parse_preset(*f.store().load(PresetRef{"Wide", "Pads"}));
  ASSERT_TRUE(stored.has_value());
  // The stored file matches a fresh capture, carries the product and comment, and lists every
  // parameter, not only the changed ones.
  EXPECT_EQ(*stored, capture_preset(f.state(), "Wide"));
  EXPECT_EQ(stored->product, "korvo-7b");
  EXPECT_EQ(stored->comment, "airy");
  EXPECT_EQ(stored->params.size(), f.table.size());
}

TEST(SaveAs, CreatesTheFileInTheUserFolderUnderTheTrimmedNameAndAsksBeforeReplacing) {
  // The folder name carries gtest's random seed. It is removed first so a leftover file cannot
  // turn the first save into a replace.
  const fs::path root = fs::temp_directory_path() / ("korvo-saveas-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  EditorFixture f;
  f.state().set_presets(std::make_unique<FolderPresetStore>(root), {});
  f.state().set_param_value(1, 55.0f);

  const SaveAsOutcome refused = commit_save_as(f.state(), "  ", std::nullopt);
  EXPECT_EQ(refused.kind, SaveAsOutcome::Kind::refused);
  EXPECT_EQ(refused.message, "a preset needs a name");

  // The typed name is trimmed for the file, the status and the preset name, and folder Bass
  // becomes a subfolder on disk.
  const SaveAsOutcome saved = commit_save_as(f.state(), "  Deep Bass ", "Bass");
  EXPECT_EQ(saved.kind, SaveAsOutcome::Kind::saved);
  EXPECT_EQ(f.state().status(), "Saved “Deep Bass”");
  EXPECT_EQ(f.state().preset_status().name, "Deep Bass");
  EXPECT_EQ(f.state().preset_status().place, PresetPlace::user("Bass"));
  {
    std::ifstream file(root / "Bass" / "Deep Bass.preset", std::ios::binary);
    const std::string on_disk((std::istreambuf_iterator<char>(file)), {});
    // The saved file matches the export text byte for byte.
    EXPECT_EQ(on_disk, export_current(f.state()).second);
  }

  f.state().set_param_value(1, 60.0f);
  // The same trimmed name in the same folder now asks first; confirm_replace then writes the newer
  // value 60.
  const SaveAsOutcome again = commit_save_as(f.state(), "Deep Bass ", "Bass");
  EXPECT_EQ(again.kind, SaveAsOutcome::Kind::confirm_replace);
  EXPECT_EQ(again.name, "Deep Bass");
  confirm_replace(f.state(), again.name, "Bass");
  const auto loaded = (***f.state().preset_store()->try_borrow()).load(PresetRef{"Deep Bass", "Bass"});
  EXPECT_EQ(parse_preset(*loaded)->params[1].second, 60.0f);
  fs::remove_all(root);
}

TEST(SaveAs, ProposesTheCurrentNameAndAFolderForARandomPatchesCategory) {
  Presets f;
  ASSERT_TRUE(f.store().create_folder("bass").has_value());
  ASSERT_TRUE(f.store().create_folder("Pads").has_value());
  step_preset(f.state(), true);
  auto plan = plan_save_as(f.state());
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, "Sub");
  // Sub came from a built-in place, so the root is proposed.
  EXPECT_EQ(plan->folder, std::nullopt);
  EXPECT_EQ(plan->folders, (std::vector<std::string>{"bass", "Pads"}));

  f.state().last_random_category = "Bass";
  // Category matching ignores ASCII case, so the existing bass is reused.
  EXPECT_EQ(plan_save_as(f.state())->folder, "bass");
  f.state().last_random_category = "Lead";
  plan = plan_save_as(f.state());
  EXPECT_EQ(plan->folder, "Lead");
  // An unknown category is proposed as a new folder and slotted into the sorted list.
  EXPECT_EQ(plan->folders, (std::vector<std::string>{"bass", "Lead", "Pads"}));
  // A user place on show in the browser comes first.
  EXPECT_EQ(plan_save_as(f.state(), PresetPlace::user("Pads"))->folder, "Pads");
  // A root user place on show wins over the category too, so the root is proposed.
  EXPECT_EQ(plan_save_as(f.state(), PresetPlace::user(std::nullopt))->folder, std::nullopt);
  init_preset(f.state());
  EXPECT_EQ(plan_save_as(f.state(), PresetPlace::user("Pads"))->folder, "Pads");
  // init_preset cleared the name, so the default name stands.
  EXPECT_EQ(plan_save_as(f.state())->name, "New Preset");
}

TEST(Export, TheCurrentSoundIsExactlyWhatTheWriterGivesAndItsFileNameIsOneWindowsTakes) {
  Presets f;
  f.state().set_param_value(0, 0.75f);
  const auto [name, text] = export_current(f.state());
  // An unnamed sound exports as Init.
  EXPECT_EQ(name, "Init");
  EXPECT_EQ(text, write_preset(capture_preset(f.state(), "Init"), f.table));
  EXPECT_TRUE(text.starts_with("# mosswork preset\nformat = 1\nproduct = korvo-7b\nversion = 0.1.4\nname = Init\n"));

  // Forbidden characters become underscores and trailing dots and spaces go. An empty or all-dot
  // stem becomes Init, and a device word gets an underscore right after it. Longer names such as
  // Console or COM10 stay as they are.
  const std::pair<std::string, std::string> names[] = {
      {"Deep Bass", "Deep Bass.preset"}, {"a/b\\c:d", "a_b_c_d.preset"}, {"What?*<>|\"", "What______.preset"},
      {"line\r\nbreak", "line__break.preset"}, {"Pad. . ", "Pad.preset"}, {"...", "Init.preset"},
      {"", "Init.preset"}, {"Über", "Über.preset"},
      // Names Windows keeps for devices, with or without an extension.
      {"CON", "CON_.preset"}, {"aux.txt", "aux_.txt.preset"}, {"Com1", "Com1_.preset"}, {"LPT9 ", "LPT9_.preset"},
      {"Nul.", "Nul_.preset"}, {"prn .x", "prn_ .x.preset"}, {"Console", "Console.preset"}, {"COM10", "COM10.preset"}};
  for (const auto& [stem, expected] : names) EXPECT_EQ(export_file_name(stem, "preset"), expected) << stem;
}

TEST(ImportText, OnePresetBecomesTheUnsavedSoundAndTheStoreIsLeftAlone) {
  Presets f;
  step_preset(f.state(), true);
  const std::string text = write_preset(Preset{.name = "Given", .params = {{10, 0.1f}}, .comment = "from a friend"}, f.table);
  // A single preset becomes the unsaved sound: no place, its comment kept, and id 10 at index 0.
  import_text(f.state(), text);
  EXPECT_EQ(f.state().status(), "Imported “Given”");
  EXPECT_EQ(f.shown(), "Given @ (none)");
  EXPECT_EQ(f.state().preset_status().comment, "from a friend");
  EXPECT_EQ(f.values()[0], 0.1f);
  // The store still lists only its root folder entry.
  EXPECT_EQ(f.store().list(), (std::vector<PresetFolder>{PresetFolder{}}));
}

TEST(ImportText, RefusesWhatItCannotTakeAndChangesNothing) {
  Presets f;
  step_preset(f.state(), true);
  const std::vector<float> before = f.values();
  struct Case {
    std::string text;
    std::string status;
  };
  // Each case is checked to leave the values and the shown preset as they were.
  const Case cases[] = {
      {"name = x\np10 = \xff\n", "Couldn't import: the file is not valid UTF-8 text"},
      {"name = x\nproduct = other\np10 = 1\n", "Couldn't import: it is a other preset, not korvo-7b"},
      {"no preset here", "Couldn't import: line 1: expected `key = value`, found \"no preset here\""},
      {"# mosswork preset library\nlibrary = 2\n",
       "Couldn't import: line 2: preset library version \"2\" is not supported (this build reads version 1)"},
      {"# mosswork preset library\nlibrary = 1\nproduct = other\n",
       "Couldn't import: it is a other preset, not korvo-7b"},
  };
  for (const Case& c : cases) {
    import_text(f.state(), c.text);
    EXPECT_EQ(f.state().status(), c.status);
    EXPECT_EQ(f.values(), before);
    EXPECT_EQ(f.shown(), "Sub @ factory:Bass");
  }
  // One byte over MAX_PRESET_FILE_BYTES is refused by size alone.
  std::string huge(MAX_PRESET_FILE_BYTES + 1, ' ');
  import_text(f.state(), huge);
  EXPECT_EQ(f.state().status(), "Couldn't import: file is too large");
  EXPECT_EQ(f.store().list(), (std::vector<PresetFolder>{PresetFolder{}}));

  f.state().set_presets(nullptr, {});
  // A library needs a user store, so without one it is refused.
  import_text(f.state(), "# mosswork preset library\nlibrary = 1\n\n[A]\nname = A\n");
  EXPECT_EQ(f.state().status(), "Couldn't import: this editor keeps no user presets");
}

TEST(ImportText, ALibraryGoesIntoTheStoreAndLeavesTheCurrentSound) {
  Presets f;
  step_preset(f.state(), true);
  // Section [Bass/One] becomes preset One in folder Bass, and its body lines are stored as they
  // are.
  import_text(f.state(), "# mosswork preset library\nlibrary = 1\n\n[Bass/One]\nname = One\np11 = 3\n\n[Two]\nname = Two\n");
  EXPECT_EQ(f.state().status(), "Imported 2 presets");
  // A library import leaves the loaded sound alone.
  EXPECT_EQ(f.shown(), "Sub @ factory:Bass");
  EXPECT_EQ(f.store().load(PresetRef{"One", "Bass"}), "name = One\np11 = 3\n");
}

}  // namespace
}  // namespace mosswork
