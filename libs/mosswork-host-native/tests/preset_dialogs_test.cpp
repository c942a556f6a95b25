/*
 * Tests NativePresetIo with scripted file dialogs and a file layer that can fail writes on demand,
 * working on real files in a fresh temporary folder for each test. The scripted facility records
 * each dialog request, the test answers it with a path or a cancel, and the result comes out of
 * poll() as an event that describe() turns into one line of text. The tests cover titles and
 * filters, one dialog at a time, exports that leave the old file whole when they fail, and the
 * limits on what import and drop will read.
 */
#include "mosswork-host-native/preset_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "mosswork-files/testing/faulty_file_layer.h"
#include "mosswork-host-native/headless/scripted_file_dialogs.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mosswork {
namespace {

namespace fs = std::filesystem;

struct Dialogs {
  std::shared_ptr<ScriptedFileDialogs> facility = std::make_shared<ScriptedFileDialogs>();
  std::shared_ptr<testing::FaultyFileLayer> files = std::make_shared<testing::FaultyFileLayer>();
  // An empty weak window: these dialogs have no owner window.
  NativePresetIo io{std::weak_ptr<ShellWindow>(), facility, files};
  // The seed and test name give each test its own folder; the constructor empties it first in case
  // a run left it behind.
  fs::path dir = fs::temp_directory_path() /
                 ("korvo-dialogs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Dialogs() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Dialogs() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // File names only, sorted, so tests can check that no temporary is left beside the target.
    for (const auto& entry : fs::directory_iterator(dir)) out.push_back(path_text(entry.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Renders poll()'s result as one line: "nothing", "imported name: text", "exported name (note)"
// with the note only when non-empty, or "failed message".
std::string describe(const std::optional<PresetIoEvent>& event) {
  if (!event) return "nothing";
  if (const auto* i = std::get_if<preset_io_event::Imported>(&*event))
    return "imported " + i->file_name + ": " + i->text;
  if (const auto* e = std::get_if<preset_io_event::Exported>(&*event)) {
    return "exported " + e->file_name + (e->note.empty() ? "" : " (" + e->note + ")");
  }
  return "failed " + std::get<preset_io_event::Failed>(*event).message;
}

TEST(PresetDialogs, TitlesAndFiltersFollowWhatIsExportedOrImported) {
  Dialogs d;
  d.io.export_file("User presets.presetbank", "x", "");
  // Each export is cancelled and polled before the next, since a request made while a dialog is
  // open is dropped.
  d.facility->answer(std::nullopt);
  EXPECT_EQ(describe(d.io.poll()), "nothing");  // a cancel says nothing
  d.io.export_file("Init.preset", "x", "");
  d.facility->answer(std::nullopt);
  d.io.poll();
  d.io.export_file(".presetbank", "x", "");  // a leading dot alone is no extension
  d.facility->answer(std::nullopt);
  d.io.poll();
  d.io.import_file();
  // Three exports and one import, each of which reached the facility.
  ASSERT_EQ(d.facility->requests.size(), 4u);
  const auto& r = d.facility->requests;
  // A .presetbank name gives the library title and filter; the suggested file name passes through
  // unchanged.
  EXPECT_EQ(r[0].title, "Export User Presets");
  EXPECT_EQ(r[0].filter_name, "Preset library");
  EXPECT_EQ(r[0].extensions, std::vector<std::string>{"presetbank"});
  EXPECT_EQ(r[0].file_name, "User presets.presetbank");
  EXPECT_EQ(r[0].kind, FileDialogRequest::Kind::save);
  EXPECT_EQ(r[1].title, "Export Preset");
  EXPECT_EQ(r[1].filter_name, "Preset");
  EXPECT_EQ(r[1].extensions, std::vector<std::string>{"preset"});
  // ".presetbank" counts as having no extension and gets the single-preset title.
  EXPECT_EQ(r[2].title, "Export Preset");
  EXPECT_EQ(r[3].title, "Import Presets");
  EXPECT_EQ(r[3].filter_name, "Preset or library");
  EXPECT_EQ(r[3].extensions, (std::vector<std::string>{"preset", "presetbank"}));
  EXPECT_EQ(r[3].kind, FileDialogRequest::Kind::open);
}

TEST(PresetDialogs, OneDialogAtATimeAndItsAnswerArrivesOnceReady) {
  Dialogs d;
  d.write("Pad.preset", "name = Pad\n");
  d.io.import_file();
  // Dropped, because the import dialog is still open, so only one request is made.
  d.io.export_file("Init.preset", "dropped", "");
  EXPECT_EQ(d.facility->requests.size(), 1u);
  EXPECT_EQ(describe(d.io.poll()), "nothing");  // still open
  EXPECT_TRUE(d.io.dialog_open());
  d.facility->answer(d.path("Pad.preset"));
  EXPECT_EQ(describe(d.io.poll()), "imported Pad.preset: name = Pad\n");  // the file's name without its folder
  EXPECT_FALSE(d.io.dialog_open());
  // An answer is delivered once; the next poll is empty.
  EXPECT_EQ(describe(d.io.poll()), "nothing");
}

TEST(PresetDialogs, ExportWritesTheTextAndNamesTheFile) {
  Dialogs d;
  d.write("Old.preset", "an older and much longer text than the new one");
  // The note is carried through to the exported event.
  d.io.export_file("Init.preset", "name = Init\n", "1 preset; 1 couldn't be read: “X”");
  d.facility->answer(d.path("Old.preset"));
  EXPECT_EQ(describe(d.io.poll()), "exported Old.preset (1 preset; 1 couldn't be read: “X”)");
  // The new, shorter text replaces the old one entirely, with nothing of the longer old text left
  // at the end.
  EXPECT_EQ(d.read("Old.preset"), "name = Init\n");

  d.io.export_file("Init.preset", "x", "");
  // A folder that does not exist makes the export fail with the prefixed message.
  d.facility->answer(d.path("missing/folder/Init.preset"));
  const std::string failed = describe(d.io.poll());
  EXPECT_TRUE(failed.starts_with("failed Couldn't export: ")) << failed;
}

TEST(PresetDialogs, AnExportThatFailsKeepsTheOldFileWholeLeavesNoTemporaryAndSaysWhy) {
  Dialogs d;
  d.write("Old.presetbank", "the library exported last week");
  const auto export_library = [&] {
    d.io.export_file("User presets.presetbank", "# mosswork preset library\nlibrary = 1\n", "");
    d.facility->answer(d.path("Old.presetbank"));
    return describe(d.io.poll());
  };
  d.files->write_budget = 5;  // the disk fills up part way
  EXPECT_EQ(export_library(), "failed Couldn't export: There is not enough space on the disk.");
  d.files->write_budget.reset();
  d.files->replace_error = "Access is denied.";  // another program holds the file
  EXPECT_EQ(export_library(), "failed Couldn't export: Access is denied.");
  EXPECT_EQ(d.read("Old.presetbank"), "the library exported last week");
  // After both failures the old text remains and no temporary file sits beside it.
  EXPECT_EQ(d.names(), std::vector<std::string>{"Old.presetbank"});
  d.files->replace_error.reset();
  EXPECT_EQ(export_library(), "exported Old.presetbank");
  EXPECT_EQ(d.read("Old.presetbank"), "# mosswork preset library\nlibrary = 1\n");
  // A successful export also leaves only the target file.
  EXPECT_EQ(d.names(), std::vector<std::string>{"Old.presetbank"});
}

#if !defined(_WIN32)
TEST(PresetDialogs, ACrashWhileExportingKeepsTheOldFileWhole) {
  Dialogs d;
  d.write("Old.preset", "name = Old\n");
  // The export runs in a child that dies mid-write, so the parent can inspect the files after a
  // real crash.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    d.files->write_budget = 4;
    d.files->die_mid_write = true;
    d.io.export_file("Init.preset", "name = Init\n", "");
    d.facility->answer(d.path("Old.preset"));
    d.io.poll();
    // Reached only if the export did not die; exit code 0 then fails the check below.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Status 3 counts as dying part way; 0 would mean the export ran to the end.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the export did not die part way";
  EXPECT_EQ(d.read("Old.preset"), "name = Old\n");
  // The hidden temporary the crash left goes with the next export there.
  d.io.export_file("Init.preset", "name = Init\n", "");
  d.facility->answer(d.path("Old.preset"));
  EXPECT_EQ(describe(d.io.poll()), "exported Old.preset");
  // The leftover temporary is gone after the next export.
  EXPECT_EQ(d.names(), std::vector<std::string>{"Old.preset"});
}
#endif

TEST(PresetDialogs, ImportAndDropRefuseFilesThatAreNotTextTooLargeOrGone) {
  Dialogs d;
  // Ten bytes, two of which are not valid in UTF-8.
  d.write("binary.preset", std::string("name = \xff\xfe\n", 10));
  std::ofstream(d.dir / "huge.preset").close();
  fs::resize_file(d.dir / "huge.preset", MAX_PRESET_FILE_BYTES + 1);  // sparse: costs no disk
  d.write("edge.preset", "");
  // resize_file pads with zero bytes, which pass as text, giving a file exactly at the size limit.
  fs::resize_file(d.dir / "edge.preset", MAX_PRESET_FILE_BYTES);
  // A file chosen in the import dialog and the same file dropped on the editor read alike.
  const auto imported = [&](const std::string& name) {
    d.io.import_file();
    d.facility->answer(d.path(name));
    return d.io.poll();
  };
  // read_dropped returns its event directly; wrapping it in optional lets both paths share one
  // signature.
  const auto dropped = [&](const std::string& name) { return std::optional(d.io.read_dropped(d.path(name))); };
  using Read = std::function<std::optional<PresetIoEvent>(const std::string&)>;
  // Both reading paths are run through the same cases and must give identical results.
  for (const Read& read : {Read(imported), Read(dropped)}) {
    const std::pair<std::string, std::string> cases[] = {
        {"binary.preset", "failed Couldn't import: the file is not valid UTF-8 text"},
        {"huge.preset", "failed Couldn't import: file is too large"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(describe(read(name)), expected) << name;
    // A missing file fails with the import prefix; the rest of the text is the system's message.
    const std::string gone = describe(read("gone.preset"));
    EXPECT_TRUE(gone.starts_with("failed Couldn't import: ")) << gone;
    const auto edge = read("edge.preset");  // exactly at the limit is read
    ASSERT_TRUE(edge && std::holds_alternative<preset_io_event::Imported>(*edge));
    // All MAX_PRESET_FILE_BYTES bytes come through, and the name is given without its folder.
    EXPECT_EQ(std::get<preset_io_event::Imported>(*edge).text.size(), MAX_PRESET_FILE_BYTES);
    EXPECT_EQ(std::get<preset_io_event::Imported>(*edge).file_name, "edge.preset");
  }
  EXPECT_FALSE(d.io.dialog_open());  // a drop opens no dialog
}

}  // namespace
}  // namespace mosswork
