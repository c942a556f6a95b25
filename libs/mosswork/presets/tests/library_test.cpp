/*
 * Tests for the preset library text format: is_library spots the header line, parse_library reads
 * the head keys plus the folder and preset sections, and write_library turns a store into text
 * that parse_library reads back. A library needs its `library = 1` line before any section, and
 * each `[folder/name]` header opens a preset whose body runs to the next header. The write test
 * fills a MemoryPresetStore first, so it also checks where presets and empty folders land in the
 * text.
 */
#include "mosswork/presets/library.h"

#include <gtest/gtest.h>

#include "mosswork/presets/memory_store.h"

namespace mosswork {
namespace {

TEST(PresetLibrary, TellsALibraryFromAPreset) {
  // Blank lines, CRLF endings and spaces around the header line are all allowed.
  EXPECT_TRUE(is_library("\n  \r\n  # mosswork preset library  \nlibrary = 1\n"));
  // The escaped prefix counts as text before the header, so this is not a library.
  EXPECT_FALSE(is_library("\xEF\xBB\xBF# mosswork preset library\n"));
  // The single-preset header is a different line and is refused.
  EXPECT_FALSE(is_library("# mosswork preset\nname = x\n"));
  // Text with no non-blank line is not a library.
  EXPECT_FALSE(is_library(" \n\n"));
}

TEST(PresetLibrary, ReadsSectionsFoldersAndTheHead) {
  // The version line may carry a plus sign and a trailing comment, a repeated head key keeps the
  // later value, and a header may have trailing spaces.
  const auto library = parse_library(
      "# mosswork preset library\r\n"
      "library = +1  # the version\r\n"
      "product = korvo-7b\n"
      "product = korvo-7b  # later lines win\n"
      "version = 0.1.4\n"
      "\n"
      "[Bass/]\n"
      "[Sub One]\n"
      "\n"
      "name = Sub One\n"
      "library = 7\n"
      "  [not a header]\n"
      "\n\n"
      "[Bass/Sub Two]   \n"
      "[a/b/c]\n"
      "name = c\n"
      "[/x]\n"
      "[]\n"
      "[Pads/]\n");
  ASSERT_TRUE(library.has_value()) << library.error();
  EXPECT_EQ(library->product, "korvo-7b");
  EXPECT_EQ(library->version, "0.1.4");
  // Only `[name/]` headers list folders, so Bass appears once though it also holds Sub Two.
  EXPECT_EQ(library->folders, (std::vector<std::string>{"Bass", "Pads"}));
  ASSERT_EQ(library->presets.size(), 4u);
  // A header with no slash puts the preset at the root.
  EXPECT_EQ(library->presets[0].first, (PresetRef{"Sub One", std::nullopt}));
  // Blank lines around a body are dropped, while the indented bracket line and the second `library
  // =` line stay as body text.
  EXPECT_EQ(library->presets[0].second, "name = Sub One\nlibrary = 7\n  [not a header]\n");
  EXPECT_EQ(library->presets[1].first, (PresetRef{"Sub Two", std::string("Bass")}));
  // A header followed straight by another header still gets a body of one newline.
  EXPECT_EQ(library->presets[1].second, "\n");
  // Only the first slash splits folder from name.
  EXPECT_EQ(library->presets[2].first, (PresetRef{"b/c", std::string("a")}));
  EXPECT_EQ(library->presets[2].second, "name = c\n");
  // A leading slash gives an empty folder string, which is not the root's nullopt.
  EXPECT_EQ(library->presets[3].first, (PresetRef{"x", std::string()}));
}

TEST(PresetLibrary, Refusals) {
  const std::string head = "# mosswork preset library\n";
  struct Case {
    std::string text, message;
  };
  // Line numbers count from 1 and include the header and blank lines. The version must be exactly
  // 1 as an integer, and a `library` line after a section is body text, so the version is still
  // missing. Before the first section an indented header is refused, and its trailing comment is
  // left out of the quote.
  const Case cases[] = {
      {"\xEF\xBB\xBF" + head, "not a preset library (its first line isn't \"# mosswork preset library\")"},
      {head, "no `library = ...` line"},
      {head + "[x]\nlibrary = 1\n", "no `library = ...` line"},
      {head + "library = 1.0\n", "line 2: preset library version \"1.0\" is not supported (this build reads version 1)"},
      {head + "\nlibrary = 2\n", "line 3: preset library version \"2\" is not supported (this build reads version 1)"},
      {head + "library = -1\n", "line 2: preset library version \"-1\" is not supported (this build reads version 1)"},
      {head + "Library = 1\n", "line 2: expected `library = 1` or a `[folder/name]` section, found \"Library = 1\""},
      {head + "library = 1\n  [x]  # c\n", "line 3: expected `library = 1` or a `[folder/name]` section, found \"[x]\""},
  };
  for (const Case& c : cases) {
    const auto got = parse_library(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), c.message) << c.text;
  }
}

TEST(PresetLibrary, WritesTheStoreAndReadsBack) {
  MemoryPresetStore store;
  // An empty store writes only the header and version lines, with no head keys when no product is
  // given.
  EXPECT_EQ(write_library(store, nullptr).text, "# mosswork preset library\nlibrary = 1\n");
  EXPECT_EQ(write_library(store, nullptr).written, 0u);
  const ProductInfo product{"korvo-7b", "0.1.4"};
  EXPECT_EQ(write_library(store, &product).text,
            "# mosswork preset library\nlibrary = 1\nproduct = korvo-7b\nversion = 0.1.4\n");

  // Trailing blank and space-only lines of this body are left out on write.
  ASSERT_TRUE(store.save({"Root One", std::nullopt}, "name = Root One\n\n \n"));
  ASSERT_TRUE(store.save({"Sub", std::string("Bass")}, "name = Sub\np1 = 2\n"));
  ASSERT_TRUE(store.create_folder("Empty"));
  // The result gives the text, the number of presets written and the list of those left out.
  const auto [text, count, left_out] = write_library(store, &product);
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(left_out.empty());
  // A blank line comes before each section; here the root preset comes first, then Bass, and the
  // empty folder is written as `[Empty/]`.
  EXPECT_EQ(text,
            "# mosswork preset library\nlibrary = 1\nproduct = korvo-7b\nversion = 0.1.4\n"
            "\n[Root One]\nname = Root One\n"
            "\n[Bass/Sub]\nname = Sub\np1 = 2\n"
            "\n[Empty/]\n");
  const auto back = parse_library(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  // Only the empty folder is listed, since Bass shows up through its preset's header.
  EXPECT_EQ(back->folders, (std::vector<std::string>{"Empty"}));
  ASSERT_EQ(back->presets.size(), 2u);
  EXPECT_EQ(back->presets[0].second, "name = Root One\n");
  EXPECT_EQ(back->presets[1], (std::pair<PresetRef, std::string>{{"Sub", std::string("Bass")}, "name = Sub\np1 = 2\n"}));
}

}  // namespace
}  // namespace mosswork
