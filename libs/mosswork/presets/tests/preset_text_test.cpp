/*
 * Tests the single-preset text format: write_preset turns a Preset and a spec table into exact
 * text, and parse_preset reads text back into a Preset or gives the message for its first bad
 * line. The writer flattens free text with one_line, writes optional fields only when they're
 * non-empty, and writes each parameter as `p<id> = value`, adding a comment from the matching
 * spec. The reader takes keys in any order, needs a name line, and keeps parameters in file order
 * with their duplicates. parse_version and check_preset_compat decide whether a preset's product
 * and version suit the running product.
 */
#include "mosswork/presets/preset_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mosswork {
namespace {

// A stepped parameter with labels at id 0, a plain one at id 4 and a toggle at id 52; the other
// ids used below have no spec.
std::vector<ParamSpec> specs() {
  std::vector<ParamSpec> table(3);
  table[0].kind = ParamKind::stepped;
  table[0].labels = {"Sine", "Tri", "Saw"};
  table[0].name = "L1 Osc 1 Wave";
  table[0].max = 2;
  table[0].id = 0;
  table[1].name = "L1 Osc 1 Level";
  table[1].id = 4;
  table[2].kind = ParamKind::toggle;
  table[2].name = "Layer 2";
  table[2].id = 52;
  return table;
}

TEST(PresetText, WriterIsByteExact) {
  Preset preset;
  preset.name = "  Warm\r\n pad ";
  preset.product = "korvo-7b";
  preset.version = "0.1.4";
  preset.category = " \n ";  // empty after one_line: no line
  preset.author = std::string();
  preset.comment = "Two\r\nlines";
  // Parameters keep their order and duplicates, so id 4 is written twice.
  preset.params = {{0, 2.0f}, {4, 0.8f}, {52, 1.0f}, {7, -0.0f}, {8, 1e-7f}, {9, 1e10f}, {4, 0.5f}};
  // Name and comment become one line and empty fields get no line. Values print as plain decimals
  // with no exponent, and -0 keeps its sign. A stepped value's comment adds its label, a toggle at
  // 1 adds On, and ids with no spec get no comment.
  EXPECT_EQ(write_preset(preset, specs()),
            "# mosswork preset\n"
            "format = 1\n"
            "product = korvo-7b\n"
            "version = 0.1.4\n"
            "name = Warm pad\n"
            "comment = Two lines\n"
            "p0 = 2  # L1 Osc 1 Wave: Saw\n"
            "p4 = 0.8  # L1 Osc 1 Level\n"
            "p52 = 1  # Layer 2: On\n"
            "p7 = -0\n"
            "p8 = 0.0000001\n"
            "p9 = 10000000000\n"
            "p4 = 0.5  # L1 Osc 1 Level\n");
  // An empty preset still writes the header, the format line and an empty name line.
  EXPECT_EQ(write_preset(Preset{}, {}), "# mosswork preset\nformat = 1\nname = \n");
}

TEST(PresetText, WrittenPresetsReadBackAsOneLineMadeThem) {
  Preset preset;
  preset.name = "Lead #2";
  preset.comment = "a # b\nc";
  preset.author = "\u3000";  // only white space: comes back absent
  // These values test exact float round trips: the largest float, the smallest subnormal and the
  // largest 32-bit id.
  preset.params = {{5, 0.1f}, {5, 3.4028235e38f}, {4294967295u, -1.5f}, {1, 1e-45f}};
  const auto back = parse_preset(write_preset(preset, specs()));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->name, "Lead #2");
  // Text values keep a # and what follows, so only the newline changes.
  EXPECT_EQ(back->comment, "a # b c");
  EXPECT_EQ(back->author, std::nullopt);
  EXPECT_EQ(back->product, std::nullopt);
  EXPECT_EQ(back->params, preset.params);
}

TEST(PresetText, ReaderAcceptsTheFormsTheFormatAllows) {
  auto only_name = parse_preset("name = X");
  ASSERT_TRUE(only_name.has_value());
  // A name line alone makes a whole preset, with every other field empty or absent.
  EXPECT_EQ(*only_name, (Preset{"X", {}, {}, {}, {}, {}, {}}));

  // The reader skips blank and comment lines and lets a later name win. It takes the format
  // written as +01, keeps # in text values but drops a trailing comment after a number, and reads
  // ids with leading zeros or a plus sign.
  const auto preset = parse_preset(
      "\r\n"
      "  # a comment line\n"
      "name =\n"
      "name = Lead #2   \r\n"
      "format = +01\n"
      "comment = a # b\n"
      "product =\n"
      "p5 = 0.5 # c\n"
      "p05 = 1e3\n"
      "p+5 = -.5\n"
      "\tp6\t=\tnan\n"
      "p7 = 1e39\n"
      "p8 = -INFINITY\n"
      "p9 = 1e-60\n");
  ASSERT_TRUE(preset.has_value()) << preset.error();
  EXPECT_EQ(preset->name, "Lead #2");
  EXPECT_EQ(preset->comment, "a # b");
  EXPECT_EQ(preset->product, std::string());  // present and empty
  EXPECT_EQ(preset->version, std::nullopt);
  // nan and infinity words parse in any case; an overflowing value becomes infinity and an
  // underflowing one zero.
  ASSERT_EQ(preset->params.size(), 7u);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(preset->params[0], (std::pair<std::uint32_t, float>{5, 0.5f}));
  EXPECT_EQ(preset->params[1], (std::pair<std::uint32_t, float>{5, 1000.0f}));
  EXPECT_EQ(preset->params[2], (std::pair<std::uint32_t, float>{5, -0.5f}));
  EXPECT_EQ(preset->params[3].first, 6u);
  EXPECT_TRUE(std::isnan(preset->params[3].second));
  EXPECT_EQ(preset->params[4].second, inf);
  EXPECT_EQ(preset->params[5].second, -inf);
  EXPECT_EQ(preset->params[6].second, 0.0f);

  // A CR that does not end a line stays in it.
  const auto cr = parse_preset("name = a\rb\n");
  ASSERT_TRUE(cr.has_value());
  EXPECT_EQ(cr->name, "a\rb");
}

TEST(PresetText, ReaderStopsAtTheFirstFaultyLineWithItsMessage) {
  const std::string unknown_tail =
      " (expected `format`, `product`, `version`, `name`, `category`, `author`, `comment` or `p<id>`)";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "no `name = ...` line"},
      {"# mosswork preset\nformat = 1\np1 = 2\n", "no `name = ...` line"},
      {"\xEF\xBB\xBF# mosswork preset\nname = X\n", "line 1: expected `key = value`, found \"\xEF\xBB\xBF\""},
      {"name = X\n\n  just words  # and a comment\n", "line 3: expected `key = value`, found \"just words\""},
      {"name = X\nformat = 2\n", "line 2: preset format \"2\" is not supported (this build reads format 1)"},
      {"format =\nname = X\n", "line 1: preset format \"\" is not supported (this build reads format 1)"},
      {"format = 1.0\n", "line 1: preset format \"1.0\" is not supported (this build reads format 1)"},
      {"name = X\r\np1 = 0,5\n", "line 2: \"0,5\" is not a number"},
      {"name = X\np1 =\n", "line 2: \"\" is not a number"},
      {"name = X\np1 = nan(1)\n", "line 2: \"nan(1)\" is not a number"},
      {"name = X\np1 = 0x10\n", "line 2: \"0x10\" is not a number"},
      {"name = X\np1 = 1e\n", "line 2: \"1e\" is not a number"},
      {"na me = X\n", "line 1: unknown key \"na me\"" + unknown_tail},
      {"Name = X\n", "line 1: unknown key \"Name\"" + unknown_tail},
      {"= X\n", "line 1: unknown key \"\"" + unknown_tail},
      {"name = X\np = 1\n", "line 2: unknown key \"p\"" + unknown_tail},
      {"name = X\np-5 = 1\n", "line 2: unknown key \"p-5\"" + unknown_tail},
      {"name = X\np4294967296 = 1\n", "line 2: unknown key \"p4294967296\"" + unknown_tail},
      {"name = X\ntitle = Y\np1 = z\n", "line 2: unknown key \"title\"" + unknown_tail},
  };
  for (const Case& c : cases) {
    const auto got = parse_preset(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), c.message) << c.text;
  }
}

TEST(PresetText, OneLine) {
  // Each run of line breaks and the white space around it becomes one space, and the ends are
  // trimmed.
  EXPECT_EQ(one_line("  Warm\r\n\r\n  pad "), "Warm pad");
  EXPECT_EQ(one_line(" \r\n\u00A0\n"), "");
  EXPECT_EQ(one_line("a\rb\u2028c"), "a b\u2028c");  // only CR and LF break lines
}

TEST(PresetText, VersionsAndCompatibility) {
  using V = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  // Only the first two numbers are kept; the text needs at least three dot-separated runs of
  // digits, anything may follow the third, and each number must fit in 64 bits.
  EXPECT_EQ(parse_version("0.1.4"), V({0, 1}));
  EXPECT_EQ(parse_version("1.2.3-beta"), V({1, 2}));
  EXPECT_EQ(parse_version("1.2.3.4"), V({1, 2}));
  EXPECT_EQ(parse_version("18446744073709551615.2.3"), V({18446744073709551615ull, 2}));
  for (const char* bad : {"1.2", "V1.2.3", "1..2.3", "", "1.2.", "18446744073709551616.0.0", "1.+2.3"}) {
    EXPECT_EQ(parse_version(bad), std::nullopt) << bad;
  }

  const ProductInfo korvo{"korvo-7b", "0.1.4"};
  using T = std::optional<std::string>;
  // Products match without case and with spaces trimmed, a later patch of the same major.minor
  // passes, and a missing product and version pass too.
  EXPECT_EQ(check_preset_compat(korvo, T(" KORVO-7B "), T("0.1.9")), std::nullopt);
  EXPECT_EQ(check_preset_compat(korvo, std::nullopt, std::nullopt), std::nullopt);
  // The refusal quotes the product as given, even when it is empty.
  EXPECT_EQ(check_preset_compat(korvo, T("other"), T("0.1.4")), T("it is a other preset, not korvo-7b"));
  EXPECT_EQ(check_preset_compat(korvo, T(""), std::nullopt), T("it is a  preset, not korvo-7b"));
  // The version is trimmed before the check and quoted with typographic quotes.
  EXPECT_EQ(check_preset_compat(korvo, std::nullopt, T(" 1.2 ")), T("its version \u201C1.2\u201D isn't major.minor.patch"));
  // A different minor version is refused, giving both versions and the range this build reads.
  EXPECT_EQ(check_preset_compat(korvo, T("korvo-7b"), T("0.2.0")),
            T("it was made by korvo-7b 0.2.0; this is 0.1.4, which reads 0.1.x"));
}

}  // namespace
}  // namespace mosswork
