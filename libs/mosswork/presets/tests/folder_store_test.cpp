/*
 * Exercises FolderPresetStore on a real temporary folder through a FaultyFileLayer. The layer can
 * cut writes short, fail replaces or renames, fold letter case, impose a path limit and hide
 * links. Every test starts with a fresh PrivateAppData, so the preset root does not exist yet.
 * Checks compare both the store's answers and what is left on disk. This way atomic saves, refused
 * blockers and links, and path limits are seen from outside the store.
 */
#include "mosswork/presets/folder_store.h"

#include <gtest/gtest.h>

#include "mosswork-files/replace_file.h"
#include "mosswork-files/testing/faulty_file_layer.h"
#include "mosswork/presets/testing/store_fixture.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mosswork {
namespace {

using testing::FaultyFileLayer;
using testing::loaded;
using testing::outcome;

using testing::folder_names;
using testing::PrivateAppData;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
using Folders = std::vector<PresetFolder>;
// An absent folder in a PresetRef means the root.
const std::optional<std::string> ROOT_FOLDER = std::nullopt;

// Members are initialised in declaration order. appdata therefore sets APPDATA before root reads
// it, and files exists before store is given it.
class FolderStore : public ::testing::Test {
 protected:
  PrivateAppData appdata;
  fs::path root = appdata.presets_root();
  std::shared_ptr<FaultyFileLayer> files = std::make_shared<FaultyFileLayer>();
  FolderPresetStore store{root, files};

  std::string text_at(const fs::path& relative) { return read_file(root / relative); }
  // The store's form for a file-system error: the path's text, ": ", then the system's message.
  std::string message(const fs::path& path, const std::string& error) { return path_text(path) + ": " + error; }
};

// The root is listed even when nothing exists on disk, and the first save creates only the folders
// it needs. Save and load trim names and folders, so " Warm Pad " in " Pads " lands at Pads/Warm
// Pad.preset. A second save replaces that file without leaving another file beside it.
TEST_F(FolderStore, NothingOnDiskUntilTheFirstSaveWhichLeavesOnlyThePreset) {
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT_FOLDER}}));
  EXPECT_EQ(loaded(store.load({"Bass", ROOT_FOLDER})), "(gone)");
  EXPECT_FALSE(fs::exists(appdata.dir() / "Tarvik Labs"));

  ASSERT_TRUE(store.save({" Warm Pad ", std::string(" Pads ")}, "name = Warm Pad\n"));
  EXPECT_EQ(text_at(fs::path("Pads") / "Warm Pad.preset"), "name = Warm Pad\n");
  EXPECT_EQ(folder_names(root / "Pads"), (std::vector<std::string>{"Warm Pad.preset"}));
  ASSERT_TRUE(store.save({"Warm Pad", std::string("Pads")}, "second"));
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "b"));
  EXPECT_EQ(text_at(fs::path("Pads") / "Warm Pad.preset"), "second");
  EXPECT_EQ(folder_names(root / "Pads"), (std::vector<std::string>{"Warm Pad.preset"}));
  EXPECT_EQ(folder_names(root), (std::vector<std::string>{"Bass.preset", "Pads"}));
  EXPECT_EQ(store.list(), (Folders{{{"Bass"}, ROOT_FOLDER}, {{"Warm Pad"}, "Pads"}}));
  EXPECT_EQ(store.load({" Bass ", ROOT_FOLDER}), "b");
  EXPECT_EQ(store.occupant({"Warm Pad", std::string("Pads")}), Occupant::file);
  EXPECT_EQ(outcome(store.save({"a/b", ROOT_FOLDER}, "x")), "\"a/b\" can't be a preset name (no / \\ : or leading dot)");
  // The longest name the rules accept still fits the file system with its temporary file's extensions
  // (on Windows no preset folder is short enough for it: its path would pass MAX_PATH).
  const std::string longest(243, 'x');
#if defined(_WIN32)
  // On Windows the 243-char name, plus the root and the temporary file's extensions, passes the
  // 259-char path limit and is refused.
  EXPECT_EQ(outcome(store.save({longest, ROOT_FOLDER}, "long")),
            "\"" + longest + "\" would need a path longer than 259 characters; choose a shorter name");
#else
  // Elsewhere the longest accepted name, with ".preset.tmp" added, must still be a legal file
  // name.
  ASSERT_EQ(outcome(store.save({longest, ROOT_FOLDER}, "long")), "ok");
  EXPECT_EQ(store.load({longest, ROOT_FOLDER}), "long");
#endif
}

TEST_F(FolderStore, AFailedOrInterruptedSaveKeepsTheOldPresetAndNoTemporaryFile) {
  ASSERT_TRUE(store.save({"Bass", std::string("Low")}, "old text"));
  const fs::path dir = root / "Low";
  const fs::path temp = dir / ".Bass.preset.tmp";

  // The layer fails the write after 3 bytes. The error names the temporary file, which sits next
  // to the target as ".Bass.preset.tmp".
  files->write_budget = 3;  // the disk fills up part way
  EXPECT_EQ(outcome(store.save({"Bass", std::string("Low")}, "new text")),
            message(temp, "There is not enough space on the disk."));
  files->write_budget.reset();
  // This time the final replace step fails, and the error names the target instead.
  files->replace_error = "Access is denied.";
  EXPECT_EQ(outcome(store.save({"Bass", std::string("Low")}, "new text")),
            message(dir / "Bass.preset", "Access is denied."));
  files->replace_error.reset();
  // After both failures the old text is intact and no temporary file is left in the folder.
  EXPECT_EQ(text_at(fs::path("Low") / "Bass.preset"), "old text");
  EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"Bass.preset"}));

  // A folder under the preset's file name is never saved over.
  fs::create_directory(dir / "Lead.preset");
  EXPECT_EQ(outcome(store.save({"Lead", std::string("Low")}, "x")), "\"Low/Lead\" is taken by a folder");
  EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"Bass.preset", "Lead.preset"}));

  // A temporary file a crash left behind is not listed and goes with the next save.
  write_file(temp, "half");
  // Index 1 is "Low", because the root always comes first in the listing.
  EXPECT_EQ(store.list()[1].names, (std::vector<std::string>{"Bass"}));
  ASSERT_TRUE(store.save({"Bass", std::string("Low")}, "new text"));
  EXPECT_EQ(text_at(fs::path("Low") / "Bass.preset"), "new text");
  EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"Bass.preset", "Lead.preset"}));
}

#if !defined(_WIN32)
// The child process dies in the middle of writing. The parent then checks that the old preset
// survived and that the next save leaves only the preset file.
TEST_F(FolderStore, ACrashMidSaveLeavesTheOldPreset) {
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "old text"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files->write_budget = 4;
    files->die_mid_write = true;
    (void)store.save({"Bass", ROOT_FOLDER}, "new text");
    // _exit skips destructors. The child therefore neither removes the shared temporary APPDATA
    // folder nor goes on to run later tests in its copy of the process.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Exit status 3 is taken as the sign that the child died inside the write rather than reaching
  // _exit(0).
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the save did not die mid-write";
  EXPECT_EQ(text_at("Bass.preset"), "old text");
  EXPECT_EQ(store.load({"Bass", ROOT_FOLDER}), "old text");
  EXPECT_EQ(store.list(), (Folders{{{"Bass"}, ROOT_FOLDER}}));
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "new text"));
  EXPECT_EQ(folder_names(root), (std::vector<std::string>{"Bass.preset"}));
}
#endif

TEST_F(FolderStore, RenameAndMoveNeverReplace) {
  ASSERT_TRUE(store.save({"bass", ROOT_FOLDER}, "b"));
  ASSERT_TRUE(store.save({"Lead", ROOT_FOLDER}, "l"));
  ASSERT_TRUE(store.create_folder("Pads"));

  // A change of letter case only renames the file in place.
  ASSERT_TRUE(store.rename({"bass", ROOT_FOLDER}, "Bass"));
  EXPECT_EQ(store.list()[0].names, (std::vector<std::string>{"Bass", "Lead"}));
  EXPECT_EQ(text_at("Bass.preset"), "b");

  // Renaming onto a preset that exists is refused instead of replacing it.
  EXPECT_EQ(outcome(store.rename({"Bass", ROOT_FOLDER}, "Lead")), "a preset called \"Lead\" already exists");
  EXPECT_EQ(outcome(store.rename({"Gone", ROOT_FOLDER}, "X")), "no preset \"Gone\"");
  EXPECT_EQ(outcome(store.move_to({"Bass", ROOT_FOLDER}, std::string("Nowhere"))), "no folder \"Nowhere\"");
  ASSERT_TRUE(store.move_to({"Bass", ROOT_FOLDER}, std::string("Pads")));
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "another"));
  // The root now holds another Bass, so moving Pads/Bass back to the root is refused, and both
  // texts stay where they are.
  EXPECT_EQ(outcome(store.move_to({"Bass", std::string("Pads")}, std::nullopt)), "a preset called \"Bass\" already exists");
  EXPECT_EQ(text_at("Bass.preset"), "another");
  EXPECT_EQ(text_at(fs::path("Pads") / "Bass.preset"), "b");
  EXPECT_EQ(store.list(), (Folders{{{"Bass", "Lead"}, ROOT_FOLDER}, {{"Bass"}, "Pads"}}));
}

TEST_F(FolderStore, ACaseOnlyRenameNeverReplacesAnotherFile) {
  ASSERT_TRUE(store.save({"bass", ROOT_FOLDER}, "lower"));
  write_file(root / "Bass.preset", "upper");
  // On a file system that folds case, write_file overwrote the same file, leaving one name. The
  // test then has nothing to check.
  if (folder_names(root).size() != 2) GTEST_SKIP() << "this file system holds one name per letter case";
  EXPECT_EQ(outcome(store.rename({"bass", ROOT_FOLDER}, "Bass")), "a preset called \"Bass\" already exists");
  EXPECT_EQ(text_at("bass.preset"), "lower");
  EXPECT_EQ(text_at("Bass.preset"), "upper");
}

TEST_F(FolderStore, ACaseOnlyRenameCannotStrandAPreset) {
  // With folding turned on, a case-only rename has to go through a hidden intermediate name,
  // because bass and Bass would be one file.
  files->fold_case = true;  // bass.preset and Bass.preset are one file, as on Windows
#if !defined(_WIN32)
  // Its hidden name in between fits every legal name, the longest included (on
  // Windows no preset folder is short enough for such a name).
  const std::string longest(243, 'x'), longest_upper(243, 'X');
  ASSERT_TRUE(store.save({longest, ROOT_FOLDER}, "long"));
  ASSERT_EQ(outcome(store.rename({longest, ROOT_FOLDER}, longest_upper)), "ok");
  EXPECT_EQ(store.list()[0].names, std::vector<std::string>{longest_upper});
  ASSERT_TRUE(store.remove({longest_upper, ROOT_FOLDER}));
#endif

  // A rename stopped half way, its way back refused too: the preset sits under its hidden name.
  ASSERT_TRUE(store.save({"bass", std::string("Low")}, "deep"));
  // Returning text refuses the rename with that message, and nothing allows it. Only moves onto a
  // ".preset" name are refused. The first step to ".Bass.renaming" therefore succeeds, while both
  // the final step and the way back fail.
  files->refuse_rename = [](const FsPath&, const FsPath& to) -> std::optional<std::string> {
    if (to.extension() != ".preset") return std::nullopt;
    return "The process cannot access the file because it is being used by another process.";
  };
  EXPECT_NE(outcome(store.rename({"bass", std::string("Low")}, "Bass")), "ok");
  EXPECT_EQ(folder_names(root / "Low"), std::vector<std::string>{".Bass.renaming"});
  files->refuse_rename = nullptr;
  // The next listing gives it its name back, so it can be loaded and its folder deleted.
  const Folders listed = store.list();
  EXPECT_EQ(listed, (Folders{{{}, ROOT_FOLDER}, {{"Bass"}, "Low"}}));
  EXPECT_EQ(store.load({"Bass", std::string("Low")}), "deep");
  // Passing the listed names lets the recovered file be removed as a named preset, so the folder
  // goes too.
  ASSERT_EQ(outcome(store.delete_folder("Low", listed[1].names)), "ok");

  // A leftover whose name was taken meanwhile comes back under the next free name;
  // a folder's leftover comes back too.
  ASSERT_TRUE(store.save({"Lead", ROOT_FOLDER}, "new lead"));
  write_file(root / ".Lead.renaming", "old lead");
  fs::create_directory(root / ".Pads.renaming");
  write_file(root / ".Pads.renaming" / "Warm.preset", "warm");
  // Lead was taken, so the leftover becomes "Lead 2". The folder leftover ".Pads.renaming" comes
  // back as Pads with its preset.
  EXPECT_EQ(store.list(), (Folders{{{"Lead", "Lead 2"}, ROOT_FOLDER}, {{"Warm"}, "Pads"}}));
  EXPECT_EQ(text_at("Lead.preset"), "new lead");
  EXPECT_EQ(text_at("Lead 2.preset"), "old lead");
}

TEST_F(FolderStore, ANameWhosePathWouldBeTooLongIsRefusedBeforeAnythingIsWritten) {
  // Windows takes paths of up to 259 characters; elsewhere the test sets a limit that
  // a short name in Pads just fits.
  const std::size_t fits = temporary_for(root / "Pads" / "Short.preset").native().size();
#if !defined(_WIN32)
  files->path_limit_override = fits;
#endif
  const std::size_t limit = files->path_limit();
  ASSERT_GE(limit, fits);
  // The name is one char longer than what fits. Its temporary path in Pads comes to fits + (limit
  // − fits + 1) = limit + 1. Example: with limit == fits that is 6 L's, one char over.
  const std::string too_long(std::string("Short").size() + limit - fits + 1, 'L');
  const auto refusal = [&](const std::string& display) {
    return "\"" + display + "\" would need a path longer than " + std::to_string(limit) +
           " characters; choose a shorter name";
  };
  EXPECT_EQ(outcome(store.save({too_long, std::string("Pads")}, "x")), refusal("Pads/" + too_long));
  // The refusal happens before anything is written: not even Pads is created.
  EXPECT_FALSE(fs::exists(root / "Pads"));
  ASSERT_EQ(outcome(store.save({"Short", std::string("Pads")}, "short")), "ok");
  // The root path is shorter by "Pads/", so the same name fits there.
  ASSERT_EQ(outcome(store.save({too_long, ROOT_FOLDER}, "long")), "ok");  // the root is shorter

  EXPECT_EQ(outcome(store.rename({"Short", std::string("Pads")}, too_long)), refusal("Pads/" + too_long));
  EXPECT_EQ(outcome(store.move_to({too_long, ROOT_FOLDER}, std::string("Pads"))), refusal("Pads/" + too_long));
  // root, a separator and this name come to limit + 1 chars, one past the limit.
  const std::string long_folder(limit - root.native().size(), 'F');
  EXPECT_EQ(outcome(store.create_folder(long_folder)), refusal(long_folder));
  // A folder may not grow so long that a preset in it would pass the limit.
  const std::string longer_pads = "Pads" + std::string(limit - fits + 1, 's');
  EXPECT_EQ(outcome(store.rename_folder("Pads", longer_pads)), refusal(longer_pads));
  // None of the refused calls changed the listing or the files on disk.
  EXPECT_EQ(store.list(), (Folders{{{too_long}, ROOT_FOLDER}, {{"Short"}, "Pads"}}));
  EXPECT_EQ(folder_names(root / "Pads"), std::vector<std::string>{"Short.preset"});
}

TEST_F(FolderStore, Folders) {
  ASSERT_TRUE(store.save({"Sub", std::string("Bass")}, "s"));
  EXPECT_EQ(outcome(store.create_folder("Bass")), "a folder called \"Bass\" already exists");
  // The root's display name is reserved for folders.
  EXPECT_EQ(outcome(store.create_folder("Uncategorised")), "\"Uncategorised\" is the root's name; choose another");
  ASSERT_TRUE(store.rename_folder("Bass", "Bass"));
  // A case-only folder rename is allowed, and the folder on disk takes the new case.
  ASSERT_TRUE(store.rename_folder("Bass", "BASS"));
  EXPECT_EQ(folder_names(root), (std::vector<std::string>{"BASS"}));
  ASSERT_TRUE(store.create_folder("Lead"));
  EXPECT_EQ(outcome(store.rename_folder("BASS", "Lead")), "a folder called \"Lead\" already exists");
  EXPECT_EQ(outcome(store.rename_folder("Nope", "X")), "no folder \"Nope\"");
  EXPECT_EQ(store.new_folder(), "New Folder");
  // The first free name is plain "New Folder", then numbering starts at 2.
  EXPECT_EQ(store.new_folder(), "New Folder 2");
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT_FOLDER}, {{"Sub"}, "BASS"}, {{}, "Lead"}, {{}, "New Folder"}, {{}, "New Folder 2"}}));
  // A file that is not a preset is never listed, so delete_folder is never asked to remove it.
  write_file(root / "Lead" / "notes.txt", "mine");
  ASSERT_TRUE(store.save({"Keep", std::string("Lead")}, "k"));
  write_file(root / "Lead" / ".Keep.preset.tmp", "left by a crash");

  // Deleting a folder removes the presets named (and our own leftovers); a
  // file the list never showed stays, and so does its folder.
  EXPECT_EQ(outcome(store.delete_folder("Lead", std::vector<std::string>{"Keep"})),
            "\"Lead\" stays: it still holds \"notes.txt\"");
  EXPECT_EQ(folder_names(root / "Lead"), (std::vector<std::string>{"notes.txt"}));
  ASSERT_TRUE(store.delete_folder("BASS", std::vector<std::string>{"Sub"}));
  EXPECT_EQ(folder_names(root), (std::vector<std::string>{"Lead", "New Folder", "New Folder 2"}));
}

TEST_F(FolderStore, NoFolderNameReachesTheRootOrOutsideIt) {
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "b"));
  // Each bad name gets the same answer from delete_folder and rename_folder. " Bass" is not
  // trimmed here, and the root holds only a Bass preset file, not a Bass folder.
  const std::pair<std::string, std::string> cases[] = {
      {"", "a folder needs a name"},
      {".", "\".\" can't be a folder name (no / \\ : or leading dot)"},
      {"..", "\"..\" can't be a folder name (no / \\ : or leading dot)"},
      {"a/..", "\"a/..\" can't be a folder name (no / \\ : or leading dot)"},
      {"Uncategorised", "\"Uncategorised\" is the root's name; choose another"},
      {" Bass", "no folder \" Bass\""},
  };
  for (const auto& [name, error] : cases) {
    EXPECT_EQ(outcome(store.delete_folder(name, {})), error) << name;
    EXPECT_EQ(outcome(store.rename_folder(name, "Moved")), error) << name;
  }
  // None of the refusals touched the preset in the root or created anything there.
  EXPECT_EQ(text_at("Bass.preset"), "b");
  EXPECT_EQ(folder_names(root), (std::vector<std::string>{"Bass.preset"}));
}

// The listing keeps "Pad." but drops a name with a leading space, an upper-case extension, hidden
// entries and ".git". It also drops "UNCATEGORISED", the root's name in another case, and the Evil
// directory link.
TEST_F(FolderStore, AHostileTreeShowsOnlyValidNamesAndNothingOutsideChanges) {
  const fs::path outside = appdata.dir() / "outside";
  fs::create_directories(outside);
  write_file(outside / "Victim.preset", "precious");
  fs::create_directories(root);
  write_file(root / "Bass.preset", "real");
  write_file(root / " Bass.preset", "leading space");
  write_file(root / "X.PRESET", "upper-case extension");
  write_file(root / ".hidden.preset", "hidden");
  write_file(root / "Pad..preset", "trailing dot is fine for a preset");
  fs::create_directories(root / ".git");
  write_file(root / ".git" / "Inside.preset", "x");
  fs::create_directories(root / "UNCATEGORISED");
  fs::create_directories(root / "Lead");
  write_file(root / "Lead" / "Saw.preset", "saw");
  // Where links cannot be made (wine accepts the call and makes nothing) the link cases are left out.
  const bool linked = testing::make_directory_link(root / "Evil", outside) && fs::exists(root / "Evil" / "Victim.preset");
  const bool file_linked = testing::make_file_link(root / "Pointer.preset", outside / "Victim.preset") &&
                           read_file(root / "Pointer.preset") == "precious";

  Folders expected = {{{"Bass", "Pad."}, ROOT_FOLDER}, {{"Saw"}, "Lead"}};
  // A file link under a valid preset name is listed like a preset.
  if (file_linked) expected[0].names.push_back("Pointer");
  EXPECT_EQ(store.list(), expected);

  // None of these may touch the outside folder; each says why.
  EXPECT_EQ(outcome(store.remove({" Bass", ROOT_FOLDER})), "no preset \" Bass\"");
  EXPECT_EQ(outcome(store.remove({"Bass ", ROOT_FOLDER})), "no preset \"Bass \"");
  EXPECT_EQ(outcome(store.rename({" Bass", ROOT_FOLDER}, "Other")), "no preset \" Bass\"");
  if (linked) {
    EXPECT_EQ(outcome(store.delete_folder("Evil", {})), "\"Evil\" is not a folder");
    EXPECT_EQ(outcome(store.rename_folder("Evil", "Fine")), "\"Evil\" is not a folder");
    EXPECT_EQ(outcome(store.remove({"Victim", std::string("Evil")})), "\"Evil\" is not a folder");
    EXPECT_EQ(outcome(store.move_to({"Victim", std::string("Evil")}, std::nullopt)), "\"Evil\" is not a folder");
    EXPECT_EQ(outcome(store.move_to({"Bass", ROOT_FOLDER}, std::string("Evil"))), "\"Evil\" is not a folder");
    EXPECT_EQ(outcome(store.save({"New", std::string("Evil")}, "x")), "\"Evil\" is not a folder");
    // A link under the folder's name still takes that name, so creating the folder is refused as a
    // duplicate.
    EXPECT_EQ(outcome(store.create_folder("Evil")), "a folder called \"Evil\" already exists");
  }
  if (file_linked) {
    // A preset that is a link is read; a save never replaces it, and deleting it removes the link only.
    EXPECT_EQ(store.load({"Pointer", ROOT_FOLDER}), "precious");
    // A preset that is a link counts as taken by a link and is not saved over. Removing it deletes
    // the link, and the outside file survives.
    EXPECT_EQ(outcome(store.save({"Pointer", ROOT_FOLDER}, "replaced")), "\"Pointer\" is taken by a link");
    ASSERT_TRUE(store.remove({"Pointer", ROOT_FOLDER}));
  }
  // A link planted under the temporary file's name is not written through.
  if (testing::make_file_link(root / ".Bass.preset.tmp", outside / "Victim.preset") &&
      read_file(root / ".Bass.preset.tmp") == "precious") {
    // The save must replace the planted link, not write through it. The check below shows the
    // outside file still holds "precious".
    ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "saved"));
    EXPECT_EQ(text_at("Bass.preset"), "saved");
  }
  EXPECT_EQ(read_file(outside / "Victim.preset"), "precious");
  EXPECT_EQ(folder_names(outside), (std::vector<std::string>{"Victim.preset"}));
  EXPECT_EQ(text_at(" Bass.preset"), "leading space");
  EXPECT_EQ(text_at("X.PRESET"), "upper-case extension");
  // Skipping at the end lets the other checks run first and still reports that the link cases were
  // left out.
  if (!linked) GTEST_SKIP() << "links cannot be made here; the link cases did not run";
}

TEST_F(FolderStore, AFolderThatResolvesOutsideIsNeitherListedNorChanged) {
  const fs::path outside = appdata.dir() / "outside";
  fs::create_directories(outside);
  write_file(outside / "Victim.preset", "precious");
  ASSERT_TRUE(store.save({"Saw", std::string("Lead")}, "saw"));
  if (!testing::make_directory_link(root / "Evil", outside) || !fs::exists(root / "Evil" / "Victim.preset")) {
    GTEST_SKIP() << "links cannot be made here";
  }
  // The file layer takes the link for a plain folder; the store still finds it leads outside.
  files->hide_links = true;
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT_FOLDER}, {{"Saw"}, "Lead"}}));
  // Each message starts with this prefix and goes on with more text, so the checks use
  // starts_with.
  const std::string outside_message = path_text(root / "Evil") + " is outside the preset folder ";
  const std::string deleted = outcome(store.delete_folder("Evil", {}));
  EXPECT_TRUE(deleted.starts_with(outside_message)) << deleted;
  EXPECT_TRUE(outcome(store.remove({"Victim", std::string("Evil")})).starts_with(outside_message));
  EXPECT_TRUE(outcome(store.save({"New", std::string("Evil")}, "x")).starts_with(outside_message));
  EXPECT_TRUE(outcome(store.move_to({"Saw", std::string("Lead")}, std::string("Evil"))).starts_with(outside_message));
  EXPECT_EQ(folder_names(outside), (std::vector<std::string>{"Victim.preset"}));
  EXPECT_EQ(read_file(outside / "Victim.preset"), "precious");
}

TEST_F(FolderStore, AFileThatVanishedBetweenListAndUse) {
  ASSERT_TRUE(store.save({"Bass", ROOT_FOLDER}, "b"));
  ASSERT_EQ(store.list()[0].names, (std::vector<std::string>{"Bass"}));
  // The file is removed behind the store's back, after it was listed.
  fs::remove(root / "Bass.preset");
  EXPECT_EQ(loaded(store.load({"Bass", ROOT_FOLDER})), "(gone)");
  // A vanished file leaves the name free. Remove and rename say "no preset" instead of failing
  // with a system error.
  EXPECT_EQ(store.occupant({"Bass", ROOT_FOLDER}), Occupant::none);
  EXPECT_EQ(outcome(store.remove({"Bass", ROOT_FOLDER})), "no preset \"Bass\"");
  EXPECT_EQ(outcome(store.rename({"Bass", ROOT_FOLDER}, "Other")), "no preset \"Bass\"");
  // A text that is not UTF-8 is no preset either.
  write_file(root / "Broken.preset", "name = \xFF\n");
  EXPECT_EQ(loaded(store.load({"Broken", ROOT_FOLDER})), "(unreadable: not UTF-8)");
  write_file(root / "Huge.preset", "");
  // One byte over MAX_PRESET_BYTES. The file is resized, not written, so its bytes need not be
  // stored on disk.
  fs::resize_file(root / "Huge.preset", FolderPresetStore::MAX_PRESET_BYTES + 1);  // sparse: costs no disk
  EXPECT_EQ(loaded(store.load({"Huge", ROOT_FOLDER})), "(unreadable: larger than 64 MiB)");
}

}  // namespace
}  // namespace mosswork
