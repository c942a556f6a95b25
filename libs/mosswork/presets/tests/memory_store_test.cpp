/*
 * Tests MemoryPresetStore, an in-memory preset store, and SharedPresetStore, whose copies reach
 * one store. Saves run names and folders through the name checks, so input is trimmed and refused
 * names give messages, while lookups use the exact bytes given. Folders stay listed even when
 * empty, and failures are compared as message text through the fixture helpers. The last tests
 * check that copied handles see each other's writes and that calling the store while its cell is
 * already borrowed aborts.
 */
#include "mosswork/presets/memory_store.h"

#include <gtest/gtest.h>

#include "mosswork/presets/shared_store.h"
#include "mosswork/presets/testing/store_fixture.h"

namespace mosswork {
namespace {

using testing::loaded;
using testing::outcome;

using Folders = std::vector<PresetFolder>;
// The root folder is named by an empty optional.
const std::optional<std::string> ROOT = std::nullopt;

TEST(MemoryPresetStore, StartsWithAnEmptyRootAndNamesNewFolders) {
  MemoryPresetStore store;
  // A new store lists only the root, holding no presets.
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT}}));
  // New folder names start with the bare name, and the first suffix is 2.
  EXPECT_EQ(store.new_folder(), "New Folder");
  EXPECT_EQ(store.new_folder(), "New Folder 2");
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT}, {{}, "New Folder"}, {{}, "New Folder 2"}}));
  EXPECT_EQ(store.footer_text(), std::nullopt);
}

TEST(MemoryPresetStore, KeysAreExactBytes) {
  MemoryPresetStore store;
  // save trims both name and folder, but load, occupant and remove match the exact bytes, so the
  // untrimmed key finds nothing.
  ASSERT_TRUE(store.save({" Bass ", std::string(" Pads ")}, "one"));
  EXPECT_EQ(store.load({"Bass", std::string("Pads")}), "one");
  EXPECT_EQ(loaded(store.load({" Bass ", std::string(" Pads ")})), "(gone)");
  EXPECT_EQ(store.occupant({" Bass ", std::string(" Pads ")}), Occupant::none);
  EXPECT_EQ(store.occupant({"Bass", std::string("Pads")}), Occupant::file);
  ASSERT_TRUE(store.save({"bass", ROOT}, "two"));
  ASSERT_TRUE(store.save({"Bass", ROOT}, "three"));
  ASSERT_TRUE(store.create_folder("pads"));
  // Names that differ only in case are separate presets; the root comes first, and on a case tie
  // the upper-case name sorts ahead.
  EXPECT_EQ(store.list(), (Folders{{{"Bass", "bass"}, ROOT}, {{"Bass"}, "Pads"}, {{}, "pads"}}));
  // The root's reserved name can't be used as a folder.
  EXPECT_EQ(outcome(store.save({"x", std::string("Uncategorised")}, "t")),
            "\"Uncategorised\" is the root's name; choose another");
  // The error shows the preset as folder / name, with the untrimmed text as given.
  EXPECT_EQ(outcome(store.remove({" Bass ", std::string(" Pads ")})), "no preset \" Pads / Bass \"");
}

TEST(MemoryPresetStore, RenameAndMoveCopyThenRemove) {
  MemoryPresetStore store;
  ASSERT_TRUE(store.save({"bass", ROOT}, "b"));
  ASSERT_TRUE(store.save({"Lead", ROOT}, "l"));
  // The new name is trimmed, so the preset becomes Bass.
  ASSERT_TRUE(store.rename({"bass", ROOT}, " Bass "));
  EXPECT_EQ(store.list(), (Folders{{{"Bass", "Lead"}, ROOT}}));
  EXPECT_EQ(outcome(store.rename({"Bass", ROOT}, "Lead")), "a preset called \"Lead\" already exists");
  // A taken target name is reported before a missing source.
  EXPECT_EQ(outcome(store.rename({"Gone", ROOT}, "Lead")), "a preset called \"Lead\" already exists");
  EXPECT_EQ(outcome(store.rename({"Gone", ROOT}, "New")), "no preset \"Gone\"");
  // The new name goes through the preset name check.
  EXPECT_EQ(outcome(store.rename({"Bass", ROOT}, "a/b")), "\"a/b\" can't be a preset name (no / \\ : or leading dot)");
  // Moving into a folder that does not exist yet creates it.
  ASSERT_TRUE(store.move_to({"Bass", ROOT}, std::string(" Low ")));
  // The folder argument was trimmed, so the preset lives under Low.
  EXPECT_EQ(store.load({"Bass", std::string("Low")}), "b");
  ASSERT_TRUE(store.move_to({"Bass", std::string("Low")}, std::nullopt));
  // Moving the last preset out leaves the folder listed, empty.
  EXPECT_EQ(store.list(), (Folders{{{"Bass", "Lead"}, ROOT}, {{}, "Low"}}));
}

TEST(MemoryPresetStore, Folders) {
  MemoryPresetStore store;
  ASSERT_TRUE(store.save({"Sub", std::string("Bass")}, "s"));
  // create_folder trims before checking, so it finds the existing Bass.
  EXPECT_EQ(outcome(store.create_folder(" Bass ")), "a folder called \"Bass\" already exists");
  EXPECT_EQ(outcome(store.rename_folder("Nope", "X")), "no folder \"Nope\"");
  // A rename to the same name after trimming succeeds.
  EXPECT_TRUE(store.rename_folder("Bass", " Bass "));
  ASSERT_TRUE(store.create_folder("Lead"));
  EXPECT_EQ(outcome(store.rename_folder("Bass", "Lead")), "a folder called \"Lead\" already exists");
  ASSERT_TRUE(store.rename_folder("Bass", "Low"));
  // Renaming a folder carries its presets along.
  EXPECT_EQ(store.load({"Sub", std::string("Low")}), "s");
  EXPECT_EQ(outcome(store.delete_folder("Bass", {})), "no folder \"Bass\"");
  // Only the presets named go; one saved since keeps the folder, and the message says so.
  ASSERT_TRUE(store.save({"Late", std::string("Low")}, "l"));
  const std::vector<std::string> shown = {"Sub"};
  // delete_folder removes only the named presets; if others remain, the folder stays and the
  // message names what is left.
  EXPECT_EQ(outcome(store.delete_folder("Low", shown)), "\"Low\" stays: it still holds \"Late\"");
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT}, {{}, "Lead"}, {{"Late"}, "Low"}}));
  // Once the names given cover the folder's contents, the folder goes too.
  ASSERT_TRUE(store.delete_folder("Low", std::vector<std::string>{"Late"}));
  EXPECT_EQ(store.list(), (Folders{{{}, ROOT}, {{}, "Lead"}}));
}

TEST(SharedPresetStore, HandlesShareOneStore) {
  const SharedPresetStore first(std::make_unique<MemoryPresetStore>());
  // A copy of the handle reaches the same store, so writes through first are seen by second.
  const SharedPresetStore second = first;
  ASSERT_TRUE(first.save({"Bass", ROOT}, "text"));
  EXPECT_EQ(second.load({"Bass", ROOT}), "text");
  EXPECT_EQ(second.occupant({"Bass", ROOT}), Occupant::file);
  // Folder naming also goes through the shared store, so first lists the new folder.
  EXPECT_EQ(second.new_folder(), "New Folder");
  EXPECT_EQ(first.list(), (Folders{{{"Bass"}, ROOT}, {{}, "New Folder"}}));
  // A handle on a cell held elsewhere reaches the same store.
  const SharedPresetStore third(first.cell());
  ASSERT_TRUE(third.remove({"Bass", ROOT}));
  EXPECT_EQ(first.occupant({"Bass", ROOT}), Occupant::none);
}

TEST(SharedPresetStoreDeathTest, OverlappingUseIsAProgrammingError) {
  const SharedPresetStore store(std::make_unique<MemoryPresetStore>());
  // Holding a borrow of the cell while calling the store aborts with an "already borrowed"
  // message.
  auto held = store.cell()->try_borrow();
  EXPECT_DEATH(store.list(), "already borrowed");
}

}  // namespace
}  // namespace mosswork
