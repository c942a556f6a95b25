/*
 * Tests how a preset library is imported into a store and how user presets are exported.
 * parse_library turns library text into sections, and import_library writes them into a
 * MemoryPresetStore or FolderPresetStore. The resulting ImportReport counts the presets imported
 * and renamed and lists each skipped entry with its reason, and import_report_text condenses it to
 * one line. The export tests put a FakeFiles on the fixture's window services and check the name,
 * text and note that export_user_presets and export_this_preset hand to it.
 */
#include "mosswork/presets/library_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "mosswork/preset_actions/actions.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/memory_store.h"
#include "mosswork/presets/testing/store_fixture.h"

namespace mosswork {
namespace {

namespace fs = std::filesystem;

// The product passed as the importer's own, so a section declaring another product is skipped, as
// the "Foreign" entry shows.
const ProductInfo KORVO{"korvo-7b", "0.1.4"};

// Gives "\n[header]\nname = name\n" followed by `extra`, which must carry its own trailing
// newline; for example, section("Pad", "Pad") yields "\n[Pad]\nname = Pad\n".
std::string section(std::string_view header, std::string_view name, std::string_view extra = "") {
  return "\n[" + std::string(header) + "]\nname = " + std::string(name) + "\n" + std::string(extra);
}

// A library built to hurt: clashes with stored and with its own presets, a folder
// that merges, nested, foreign and root-named folders, paths out of the root, another
// product's preset, a preset with "nan" values and one that does not parse.
std::string crafted_library() {
  // The last two headers end in "/" and have no name line. The expected listing shows "Empty/"
  // landing as an empty folder, while "CON/" is skipped as a reserved name.
  return "# mosswork preset library\nlibrary = 1\nproduct = korvo-7b\nversion = 0.1.4\n" +
         section("Pad", "Pad") + section("Pad", "Pad") + section("  Spaced  ", "Spaced") +
         section("Bass/Sub", "Sub") + section("a/b/c", "c") + section("Uncategorised/x", "x") +
         section("../x", "x") + section("Lead/..", "dots") + section("Foreign", "Foreign", "product = other\n") +
         section("NaNs", "NaNs", "p10 = nan\np11 = 70\n") + section("Broken", "Broken", "garbage\n") +
         "\n[Empty/]\n\n[CON/]\n";
}

// The two "Pad" sections clash with the stored "pad" and "Pad 2", so they land as "Pad 3" and "Pad
// 4" (2 renamed). The five imported are those two plus Spaced, Sub and NaNs. The header "Bass/Sub"
// is filed under the existing "bass" folder, and "  Spaced  " is trimmed into the root.
TEST(LibraryImport, CreatesOnlyWhatItShouldAndReportsWhatItSkipped) {
  MemoryPresetStore store;
  ASSERT_TRUE(store.save(PresetRef{"pad", std::nullopt}, "name = pad\n").has_value());
  ASSERT_TRUE(store.save(PresetRef{"Pad 2", std::nullopt}, "name = Pad 2\n").has_value());
  ASSERT_TRUE(store.create_folder("bass").has_value());
  const auto library = parse_library(crafted_library());
  ASSERT_TRUE(library.has_value()) << library.error();

  const ImportReport report = import_library(store, *library, &KORVO);
  EXPECT_EQ(report.imported, 5u);
  EXPECT_EQ(report.renamed, 2u);
  // The folder entry is listed first even though "[CON/]" comes last in the text. Preset sections
  // follow in library order, seven in all.
  const std::vector<std::string> skipped = {
      "folder “CON”: \"CON\" can't be a folder name (Windows reserves it)",
      "“a/b/c”: \"b/c\" can't be a preset name (no / \\ : or leading dot)",
      "“Uncategorised/x”: \"Uncategorised\" is the root's name; choose another",
      "“../x”: \"..\" can't be a folder name (no / \\ : or leading dot)",
      "“Lead/..”: \"..\" can't be a preset name (no / \\ : or leading dot)",
      "“Foreign”: it is a other preset, not korvo-7b",
      "“Broken”: line 2: expected `key = value`, found \"garbage\"",
  };
  EXPECT_EQ(report.skipped, skipped);
  // Only the first skipped reason appears in the text; the rest are shown only as part of the
  // count.
  EXPECT_EQ(import_report_text(report),
            "Imported 5 presets (2 renamed, 7 skipped: folder “CON”: \"CON\" can't be a folder name (Windows "
            "reserves it))");
  const std::vector<PresetFolder> expected = {
      {{"pad", "Pad 2", "Pad 3", "Pad 4", "NaNs", "Spaced"}, std::nullopt},
      {{"Sub"}, "bass"},
      {{}, "Empty"},
  };
  // Name order inside a folder is not part of the contract, so both sides are sorted before
  // comparing.
  auto listed = store.list();
  for (auto& folder : listed) sort_preset_names(folder.names);
  auto wanted = expected;
  for (auto& folder : wanted) sort_preset_names(folder.names);
  EXPECT_EQ(listed, wanted);
  // Written as the section reads, not rewritten.
  EXPECT_EQ(store.load(PresetRef{"Sub", "bass"}), "name = Sub\n");
  // The clash left the stored "pad" untouched.
  EXPECT_EQ(store.load(PresetRef{"pad", std::nullopt}), "name = pad\n");
}

// Runs the same library against real folders. Every path under `base` must sit below "Presets", so
// "../x" cannot escape. With no stored presets, the two Pad sections become "Pad" and "Pad 2", and
// the "Bass" folder is created with that spelling.
TEST(LibraryImport, NothingLandsOutsideTheUserFolder) {
  const fs::path base = fs::temp_directory_path() / ("korvo-import-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears leftovers from an earlier run with the same seed, so the walk below sees only this
  // import.
  fs::remove_all(base);
  const fs::path root = base / "Presets";
  FolderPresetStore store(root);
  const ImportReport report = import_library(store, *parse_library(crafted_library()), &KORVO);
  EXPECT_EQ(report.imported, 5u);
  std::vector<std::string> outside;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    const std::string rel = fs::relative(entry.path(), base).generic_string();
    if (!rel.starts_with("Presets")) outside.push_back(rel);
  }
  EXPECT_TRUE(outside.empty());
  EXPECT_TRUE(fs::exists(root / "Pad.preset"));
  EXPECT_TRUE(fs::exists(root / "Pad 2.preset"));
  EXPECT_TRUE(fs::exists(root / "Bass" / "Sub.preset"));
  EXPECT_FALSE(fs::exists(root / "a"));
  fs::remove_all(base);
}

// Each ImportReport is {skipped, imported, renamed}. "preset" is singular only for 1, zero counts
// are left out of the parentheses, and the parentheses vanish when both counts are zero.
TEST(LibraryImport, ReportTextCountsAndShowsOnlyTheFirstSkippedLine) {
  const std::pair<ImportReport, std::string> cases[] = {
      {{{}, 0, 0}, "Imported 0 presets"},
      {{{}, 1, 0}, "Imported 1 preset"},
      {{{}, 2, 1}, "Imported 2 presets (1 renamed)"},
      {{{"first", "second", "third"}, 4, 1}, "Imported 4 presets (1 renamed, 3 skipped: first)"},
      {{{"only"}, 0, 0}, "Imported 0 presets (1 skipped: only)"},
  };
  for (const auto& [report, text] : cases) EXPECT_EQ(import_report_text(report), text);
}

// In the crafted library, p10 (Level, default 0.5) is "nan" and p11 (Cutoff) is 70. After
// applying, Level falls back to its default while Cutoff takes the stored 70.
TEST(LibraryImport, ANaNValueLoadsAsTheDefault) {
  testing::EditorFixture f;
  f.state().set_presets(std::make_unique<MemoryPresetStore>(), {});
  import_text(f.state(), crafted_library());
  // The text is read back from the store the editor now holds, so the test covers what import_text
  // actually wrote.
  const auto text = (***f.state().preset_store()->try_borrow()).load(PresetRef{"NaNs", std::nullopt});
  ASSERT_TRUE(text);
  auto preset = parse_preset(*text);
  ASSERT_TRUE(preset);
  apply_preset(f.state(), *preset);
  EXPECT_EQ(f.values()[0], 0.5f);
  EXPECT_EQ(f.values()[1], 70.0f);
}

// Records what is handed to the file dialogs.
struct FakeFiles final : PresetIo {
  // Records every export. import_file does nothing and poll never reports an event, so only export
  // paths are exercised.
  struct Export {
    std::string name, text, note;
  };
  std::vector<Export> exports;
  void export_file(const std::string& name, const std::string& text, const std::string& note) override {
    exports.push_back({name, text, note});
  }
  void import_file() override {}
  std::optional<PresetIoEvent> poll() override { return std::nullopt; }
};

// A folder with no preset in it does not count: a message comes back and nothing is exported. A
// nullopt result means the file went to the dialog, with product and version lines taken from
// state().product and one "[folder/name]" section per preset.
TEST(ExportUserPresets, WritesTheLibraryOnlyWhenThereIsAPreset) {
  testing::EditorFixture f;
  auto files = std::make_shared<FakeFiles>();
  f.services->preset_io = files;
  f.state().set_presets(std::make_unique<MemoryPresetStore>(), {});
  f.state().product = KORVO;
  ASSERT_TRUE((***f.state().preset_store()->try_borrow()).create_folder("Empty").has_value());
  EXPECT_EQ(export_user_presets(f.state()), "No user presets to export");
  EXPECT_TRUE(files->exports.empty());

  ASSERT_TRUE((***f.state().preset_store()->try_borrow()).save(PresetRef{"A", "Empty"}, "name = A\n").has_value());
  EXPECT_EQ(export_user_presets(f.state()), std::nullopt);
  ASSERT_EQ(files->exports.size(), 1u);
  EXPECT_EQ(files->exports[0].name, "User presets.presetbank");
  EXPECT_EQ(files->exports[0].text,
            "# mosswork preset library\nlibrary = 1\nproduct = korvo-7b\nversion = 0.1.4\n\n[Empty/A]\nname = A\n");

  // The "/" in the preset name becomes "_" in the suggested file name.
  f.state().preset_status().name = "Bad/Name";
  export_this_preset(f.state());
  ASSERT_EQ(files->exports.size(), 2u);
  EXPECT_EQ(files->exports[1].name, "Bad_Name.preset");
  EXPECT_EQ(files->exports[1].text, export_current(f.state()).second);
}

// The bytes \xE9 make these files unreadable as text, so the message names the first three and
// counts the rest as "1 more".
TEST(ExportUserPresets, NamesThePresetsItCouldNotRead) {
  testing::PrivateAppData appdata;
  const fs::path root = appdata.presets_root();
  testing::EditorFixture f;
  auto files = std::make_shared<FakeFiles>();
  f.services->preset_io = files;
  f.state().set_presets(std::make_unique<FolderPresetStore>(root), {});
  fs::create_directories(root / "Pads");
  // An older tool wrote these texts in Latin-1.
  for (const std::string name : {"Andre", "Cafe", "Naive", "Pina"}) {
    testing::write_file(root / "Pads" / (name + ".preset"), "name = " + name + " \xE9t\xE9\n");
  }
  EXPECT_EQ(export_user_presets(f.state()),
            "No user presets to export (4 couldn't be read: “Pads/Andre”, “Pads/Cafe”, “Pads/Naive” and 1 more)");
  EXPECT_TRUE(files->exports.empty());

  // Once readable presets exist, the export goes ahead and the unreadable ones move into the note.
  // The header has no product lines because this test never sets a product.
  testing::write_file(root / "Lead.preset", "name = Lead\n");
  testing::write_file(root / "Pads" / "Warm.preset", "name = Warm\n");
  EXPECT_EQ(export_user_presets(f.state()), std::nullopt);
  ASSERT_EQ(files->exports.size(), 1u);
  EXPECT_EQ(files->exports[0].note, "2 presets; 4 couldn't be read: “Pads/Andre”, “Pads/Cafe”, “Pads/Naive” and 1 more");
  EXPECT_EQ(files->exports[0].text, "# mosswork preset library\nlibrary = 1\n\n[Lead]\nname = Lead\n\n[Pads/Warm]\nname = Warm\n");
  // With nothing left out the report is the plain one.
  for (const std::string name : {"Andre", "Cafe", "Naive", "Pina"}) fs::remove(root / "Pads" / (name + ".preset"));
  EXPECT_EQ(export_user_presets(f.state()), std::nullopt);
  ASSERT_EQ(files->exports.size(), 2u);
  // An empty note means nothing was left out.
  EXPECT_EQ(files->exports[1].note, "");
}

}  // namespace
}  // namespace mosswork
