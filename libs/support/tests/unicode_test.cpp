#include "support/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace mosswork::unicode {
namespace {

TEST(Unicode, WhiteSpaceIsTheUnicodePropertyNotIsspace) {
  for (char32_t cp : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2000', U'\u200A', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(cp)) << static_cast<unsigned>(cp);
  }
  // The information separators, zero-width space and the byte-order mark are not white space.
  for (char32_t cp : {U'\u001C', U'\u001F', U'\u200B', U'\uFEFF', U'a', U'\u00A1'}) {
    EXPECT_FALSE(is_white_space(cp)) << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(trim_white_space("\u00A0\t Bass 2\u3000\n"), "Bass 2");
  EXPECT_EQ(trim_white_space("\xEF\xBB\xBFx "), "\xEF\xBB\xBFx");
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");  // an invalid byte is kept, not trimmed
  EXPECT_EQ(trim_white_space(" \t "), "");
}

TEST(Unicode, FullLowerCaseWithFinalSigma) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Bass ÄÖÜ", "bass äöü"},
      {"İ", "i\u0307"},               // one code point becomes two
      {"ΣΟΦΟΣ", "σοφος"},             // final sigma only at the end of a word
      {"ΣΑ Σ", "σα σ"},               // a lone sigma is not final
      {"ΑΣ'Β", "ασ'β"},               // an apostrophe is case-ignorable: a cased letter follows
      {"ΑΣ.", "ας."},
      {"ǅ ẞ Ω K Å", "ǆ ß ω k å"},    // title case, sharp s, ohm, kelvin and angstrom signs
      {"\xFF" "A\xC3", "\xFF" "a\xC3"},  // invalid bytes pass through
      {"中文", "中文"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mosswork::unicode
