/*
 * Tests the name rules for presets and folders: check_preset_name and check_folder_name trim white
 * space and give back the trimmed name or a message quoting it, and the is_exact_* checks accept
 * only names the checks return unchanged. Folder checks add a reserved root name and a
 * no-trailing-dot rule on top of the preset rules, and check_preset_ref judges the folder before
 * the name. Further tests cover the sort comparators, picking an unused New Folder name, and
 * spotting preset files by extension.
 */
#include "mosswork/presets/names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mosswork {
namespace {

// Builds the refusal text shared by separator, colon, leading-dot and control-character names.
std::string preset_refusal(const std::string& name) {
  return "\"" + name + "\" can't be a preset name (no / \\ : or leading dot)";
}

TEST(PresetNames, AcceptedNamesAreTrimmed) {
  struct Case {
    std::string in, out;
  };
  // Unicode white space is trimmed at both ends but kept inside; dots, # and names that only start
  // like a Windows device name pass, and so does a 243-byte name.
  const Case cases[] = {{"  Bass  ", "Bass"}, {"a.b", "a.b"}, {"Bass #2", "Bass #2"}, {"\u00A0Caf\u00E9 \u00C9t\u00E9\u3000", "Caf\u00E9 \u00C9t\u00E9"},
                        {"Bass.", "Bass."}, {"Console", "Console"}, {"COM10", "COM10"}, {std::string(243, 'x'), std::string(243, 'x')}};
  for (const Case& c : cases) EXPECT_EQ(check_preset_name(c.in), c.out) << c.in;
}

TEST(PresetNames, RefusedNamesQuoteTheTrimmedText) {
  struct Case {
    std::string in, message;
  };
  const Case cases[] = {
      {"   ", "a preset needs a name"},
      {"", "a preset needs a name"},
      {".hidden", preset_refusal(".hidden")},
      {" a/b ", preset_refusal("a/b")},
      {"a\\b", preset_refusal("a\\b")},
      {"C:", preset_refusal("C:")},
      {"..", preset_refusal("..")},
      {"a\tb", preset_refusal("a\tb")},
      {"a\u0085b", "\"a\u0085b\" can't be a preset name (no / \\ : or leading dot)"},
      {"What?", "\"What?\" can't be a preset name (no < > \" | ? * either)"},
      {"a*b", "\"a*b\" can't be a preset name (no < > \" | ? * either)"},
      {"con", "\"con\" can't be a preset name (Windows reserves it)"},
      {"NUL.txt", "\"NUL.txt\" can't be a preset name (Windows reserves it)"},
      {"Com1  .x", "\"Com1  .x\" can't be a preset name (Windows reserves it)"},
      {"lpt\u00B9", "\"lpt\u00B9\" can't be a preset name (Windows reserves it)"},
      {"a\xFF", "\"a\xFF\" can't be a preset name (not valid UTF-8)"},
      {std::string(244, 'x'), "\"" + std::string(244, 'x') + "\" can't be a preset name (too long)"},
  };
  for (const Case& c : cases) {
    const auto got = check_preset_name(c.in);
    ASSERT_FALSE(got.has_value()) << c.in;
    EXPECT_EQ(got.error(), c.message) << c.in;
  }
}

TEST(PresetNames, FolderNamesUseTheFolderWordingAndReserveTheRoot) {
  // Folder names are trimmed the same way, and a name that only starts with the root's name is
  // allowed.
  EXPECT_EQ(check_folder_name(" Pads "), "Pads");
  EXPECT_EQ(check_folder_name("Uncategorised 2"), "Uncategorised 2");
  EXPECT_EQ(check_folder_name(" \t"), std::unexpected("a folder needs a name"));
  EXPECT_EQ(check_folder_name(".git"), std::unexpected("\".git\" can't be a folder name (no / \\ : or leading dot)"));
  EXPECT_EQ(check_folder_name("my/preset"), std::unexpected("\"my/preset\" can't be a folder name (no / \\ : or leading dot)"));
  // The root name is refused in any case, and the message quotes the trimmed text.
  for (const char* root : {"uncategorised", "UNCATEGORISED", " Uncategorised "}) {
    const std::string trimmed = std::string(root) == " Uncategorised " ? "Uncategorised" : root;
    EXPECT_EQ(check_folder_name(root), std::unexpected("\"" + trimmed + "\" is the root's name; choose another"));
  }
  // Windows would strip the dot and make "Pads." the folder "Pads".
  EXPECT_EQ(check_folder_name("Pads."), std::unexpected("\"Pads.\" can't be a folder name (no trailing dot)"));
  // Folders get the Windows device check too, with folder wording.
  EXPECT_EQ(check_folder_name("aux"), std::unexpected("\"aux\" can't be a folder name (Windows reserves it)"));

  // The folder is judged before the name.
  EXPECT_EQ(check_preset_ref({" x ", std::string(".f")}),
            std::unexpected("\".f\" can't be a folder name (no / \\ : or leading dot)"));
  // When both parts pass, both come back trimmed.
  EXPECT_EQ(check_preset_ref({" x ", std::string(" f ")}), (PresetRef{"x", std::string("f")}));
  // display joins folder and name with a slash, and a root preset shows only its name.
  EXPECT_EQ((PresetRef{"x", std::string("f")}).display(), "f/x");
  EXPECT_EQ((PresetRef{"x", std::nullopt}).display(), "x");
}

TEST(PresetNames, ExactNamesAreThoseTheChecksGiveBackUnchanged) {
  const std::string names[] = {"Bass", " Bass", "Bass ", "", ".hidden", "a/b", "C:", "tab\there", "Caf\u00E9",
                               "\u0085x", "x\xC3", "CON", "com1.x", "a|b", "Pads.", "Uncategorised", "uncategorised 2",
                               std::string(243, 'x'), std::string(244, 'x')};
  // For each sample, accepted or refused, the exact check must agree with whether the full check
  // passes and gives the input back unchanged.
  for (const std::string& name : names) {
    const auto preset = check_preset_name(name);
    const auto folder = check_folder_name(name);
    EXPECT_EQ(is_exact_preset_name(name), preset && *preset == name) << name;
    EXPECT_EQ(is_exact_folder_name(name), folder && *folder == name) << name;
  }
}

TEST(PresetNames, OrderIsLowerCaseFirstThenBytes) {
  std::vector<std::string> names = {"bass", "Bass 2", "b", "Bass", "\u00C4rger", "arg", "\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C2", "A"};
  // Names compare without case first and by bytes on a tie, so Bass precedes bass and bass
  // precedes Bass 2; the non-ASCII names sort after the ASCII ones, as expected shows.
  sort_preset_names(names);
  const std::vector<std::string> expected = {"A", "arg", "b", "Bass", "bass", "Bass 2", "\u00C4rger",
                                             "\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C2"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(cmp_preset_names("bass", "Bass 2"));
  EXPECT_TRUE(cmp_preset_names("Bass", "bass"));
  // cmp_preset_names is a strict less-than, so equal names give false.
  EXPECT_FALSE(cmp_preset_names("bass", "bass"));

  std::vector<PresetFolder> folders = {{{}, "b"}, {{}, "a"}, {{}, std::nullopt}, {{}, "A"}};
  // The root folder sorts first, and named folders follow the preset name order.
  std::stable_sort(folders.begin(), folders.end(), cmp_preset_folders);
  EXPECT_EQ(folders[0].folder, std::nullopt);
  EXPECT_EQ(folders[1].folder, "A");
  EXPECT_EQ(folders[2].folder, "a");
  EXPECT_EQ(folders[3].folder, "b");
}

TEST(PresetNames, NewFolderNames) {
  auto folders = [](std::vector<std::string> names) {
    std::vector<PresetFolder> out = {{{}, std::nullopt}};
    for (auto& name : names) out.push_back({{}, std::move(name)});
    return out;
  };
  // The bare name is used when free; otherwise the lowest free suffix from 2 is taken, matching
  // taken names without case.
  EXPECT_EQ(next_new_folder_name(folders({})), "New Folder");
  EXPECT_EQ(next_new_folder_name(folders({"New Folder 2"})), "New Folder");
  EXPECT_EQ(next_new_folder_name(folders({"new folder", "New Folder 2"})), "New Folder 3");
  EXPECT_EQ(next_new_folder_name(folders({"NEW FOLDER", "new folder 3"})), "New Folder 2");
  const std::vector<std::string> taken = {"new folder 2"};
  // unused_folder_name tries just the one suffix given and returns nullopt when it is taken,
  // ignoring case.
  EXPECT_EQ(unused_folder_name(taken, 2), std::nullopt);
  EXPECT_EQ(unused_folder_name(taken, 3), "New Folder 3");
}

TEST(PresetNames, PresetFiles) {
  // .preset and .PresetBank match in any case, even with an empty stem; any other or extra
  // extension doesn't.
  for (const char* yes : {"a.preset", "A.PRESET", "lib.PresetBank", ".preset", "\u00C4.preset"}) EXPECT_TRUE(is_preset_file(yes)) << yes;
  for (const char* no : {"preset", "x.presets", "x.preset.tmp", "x.bank"}) EXPECT_FALSE(is_preset_file(no)) << no;
}

}  // namespace
}  // namespace mosswork
