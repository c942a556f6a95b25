// A preset's name is taken by whatever is at its path: a file that does not read
// as a preset, a folder, a link. Save As asks before replacing any file and refuses
// the rest; rename, move and library import never replace any of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fixture.h"
#include "mosswork/preset_actions/save_as.h"
#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/library_import.h"
#include "mosswork/presets/memory_store.h"
#include "mosswork/presets/testing/store_fixture.h"

namespace mosswork {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

const std::string TAKEN_BY_FILE = "a preset called \"Pads/Bass\" already exists";

// What is at a path, enough to tell that nothing changed it.
std::string snapshot(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path, error).string();
  if (fs::is_directory(status)) return "folder";
  if (!fs::is_regular_file(status)) return "nothing";
  const auto size = fs::file_size(path, error);
  return "file of " + std::to_string(size) + (size < 4096 ? ": " + read_file(path) : std::string());
}

// One thing that can hold the name Pads/Bass on disk.
struct NameHolder {
  std::string what;
  // Puts it at the path; false where the platform cannot (links under wine).
  std::function<bool(const fs::path& at, const fs::path& outside)> make;
  // Empty for a file (Save As asks, rename and move say a preset exists), else why the name is refused.
  std::string refusal;
};

struct NameTaken : ::testing::Test {
  testing::EditorFixture editor;
  testing::PrivateAppData appdata;
  fs::path root = appdata.presets_root();
  fs::path outside = appdata.dir() / "outside";

  // Puts the occupant at Pads/Bass of a fresh folder store and runs the four
  // against it; false when the occupant could not be made.
  bool on_disk(const NameHolder& occupant) {
    fs::remove_all(root);
    fs::remove_all(outside);
    fs::create_directories(root / "Pads");
    fs::create_directories(outside);
    editor.state().set_presets(std::make_unique<FolderPresetStore>(root), {});
    editor.state().clear_status();
    const fs::path at = root / "Pads" / "Bass.preset";
    if (!occupant.make(at, outside)) return false;
    expect_kept(occupant.what, occupant.refusal, at);
    return true;
  }

  // Runs Save As, rename, move and import against the name Pads/Bass, held by whatever
  // the store has there; `at` is that path on disk (none for the memory store).
  void expect_kept(const std::string& what, const std::string& refusal, const std::optional<fs::path>& at) {
    SCOPED_TRACE(what);
    PresetStore& store = ***editor.state().preset_store()->try_borrow();
    ASSERT_TRUE(store.save({"Other", std::string("Pads")}, "name = Other\n"));
    ASSERT_TRUE(store.save({"Bass", std::string("Elsewhere")}, "name = Bass\n"));
    const std::string before = at ? snapshot(*at) : "";

    const SaveAsOutcome saved = commit_save_as(editor.state(), " Bass ", "Pads");
    if (refusal.empty()) {
      EXPECT_EQ(saved.kind, SaveAsOutcome::Kind::confirm_replace);
      EXPECT_EQ(saved.name, "Bass");
    } else {
      EXPECT_EQ(saved.kind, SaveAsOutcome::Kind::refused);
      EXPECT_EQ(saved.message, refusal);
    }
    const std::string taken = refusal.empty() ? TAKEN_BY_FILE : refusal;
    EXPECT_EQ(testing::outcome(store.rename({"Other", std::string("Pads")}, "Bass")), taken);
    EXPECT_EQ(testing::outcome(store.move_to({"Bass", std::string("Elsewhere")}, std::string("Pads"))), taken);

    const auto library = parse_library("# mosswork preset library\nlibrary = 1\n\n[Pads/Bass]\nname = Bass\n");
    ASSERT_TRUE(library);
    const ImportReport report = import_library(store, *library, nullptr);
    EXPECT_EQ(import_report_text(report), "Imported 1 preset (1 renamed)");
    EXPECT_EQ(testing::loaded(store.load({"Bass 2", std::string("Pads")})), "name = Bass\n");

    if (at) {
      EXPECT_EQ(snapshot(*at), before);
    }
    EXPECT_EQ(editor.state().status(), std::nullopt);  // nothing was saved
  }
};

const std::string PRESET = "# mosswork preset\nformat = 1\nname = Bass\n";

const NameHolder FILES[] = {
    {"a preset", [](const fs::path& at, const fs::path&) { return write_file(at, PRESET), true; }, ""},
    {"a file in Latin-1", [](const fs::path& at, const fs::path&) { return write_file(at, "name = Andr\xE9 Bass\n"), true; },
     ""},
    {"a file over 64 MiB",
     [](const fs::path& at, const fs::path&) {
       write_file(at, "");
       fs::resize_file(at, FolderPresetStore::MAX_PRESET_BYTES + 1);  // sparse: costs no disk
       return true;
     },
     ""},
    {"a folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); },
     "\"Pads/Bass\" is taken by a folder"},
};

// Wine accepts a link's creation and makes nothing: these are left out there.
const NameHolder LINKS[] = {
    {"a link to a preset",
     [](const fs::path& at, const fs::path& away) {
       write_file(away / "Elsewhere.preset", PRESET);
       return testing::make_file_link(at, away / "Elsewhere.preset") && fs::is_regular_file(at);
     },
     "\"Pads/Bass\" is taken by a link"},
    {"a link to nothing",
     [](const fs::path& at, const fs::path& away) {
       return testing::make_file_link(at, away / "Gone.preset") && fs::is_symlink(at);
     },
     "\"Pads/Bass\" is taken by a link"},
};

TEST_F(NameTaken, AFileOfAnyContentIsAskedAboutAndAFolderRefusedNeverReplaced) {
  for (const NameHolder& occupant : FILES) ASSERT_TRUE(on_disk(occupant)) << occupant.what;
}

TEST_F(NameTaken, ALinkIsRefusedNeverReplaced) {
  for (const NameHolder& occupant : LINKS) {
    if (!on_disk(occupant)) GTEST_SKIP() << "links cannot be made here";
  }
}

TEST_F(NameTaken, TheMemoryStoreAgrees) {
  for (const std::string text : {"name = Bass\n", "not a preset at all"}) {
    auto memory = std::make_unique<MemoryPresetStore>();
    ASSERT_TRUE(memory->save({"Bass", std::string("Pads")}, text));
    editor.state().set_presets(std::move(memory), {});
    editor.state().clear_status();
    expect_kept(text, "", std::nullopt);
    EXPECT_EQ(testing::loaded((***editor.state().preset_store()->try_borrow()).load({"Bass", std::string("Pads")})), text);
  }
}

}  // namespace
}  // namespace mosswork
