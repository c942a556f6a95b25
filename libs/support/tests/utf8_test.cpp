/*
 * Tests the UTF-8 helpers: decode reads one code point and advances the position, and append
 * encodes one. Malformed input decodes as REPLACEMENT_CHARACTER and consumes a single byte.
 * Truncation never cuts a sequence, and UTF-16 conversion round-trips.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace mosswork::utf8 {
namespace {

TEST(Utf8, DecodesAndEncodesAcrossAllLengths) {
  const std::string text = "a\xC3\xA9\xE2\x80\x94\xF0\x9F\x8E\xB9";  // a é — 🎹
  std::size_t pos = 0;
  EXPECT_EQ(decode(text, pos), U'a');
  EXPECT_EQ(decode(text, pos), U'\u00E9');
  EXPECT_EQ(decode(text, pos), U'\u2014');
  EXPECT_EQ(decode(text, pos), U'\U0001F3B9');
  EXPECT_EQ(pos, text.size());
  std::string out;
  for (char32_t cp : {U'a', U'\u00E9', U'\u2014', U'\U0001F3B9'}) append(out, cp);
  EXPECT_EQ(out, text);
  EXPECT_EQ(length(text), 4u);
  EXPECT_TRUE(is_valid(text));
}

TEST(Utf8, RejectsMalformedSequences) {
  // Each malformed form consumes exactly one byte, so a scan resumes at the very next byte.
  for (const std::string bad : {"\xC0\x80", "\xE2\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid(bad)) << testing::PrintToString(bad);
    std::size_t pos = 0;
    EXPECT_EQ(decode(bad, pos), REPLACEMENT_CHARACTER);
    EXPECT_EQ(pos, 1u);
  }
}

TEST(Utf8, TruncateNeverSplitsASequence) {
  // The em dash spans bytes 2..4, so any limit from 2 to 4 backs off to "ab".
  const std::string text = "ab\xE2\x80\x94";
  EXPECT_EQ(truncate(text, 10), text);
  EXPECT_EQ(truncate(text, 4), "ab");
  EXPECT_EQ(truncate(text, 3), "ab");
  EXPECT_EQ(truncate(text, 2), "ab");
  EXPECT_EQ(truncate(text, 0), "");
  // Boundaries step over a whole sequence: back from 5 lands on 2, and forward from 2 lands on 5.
  EXPECT_EQ(previous_boundary(text, 5), 2u);
  EXPECT_EQ(next_boundary(text, 2), 5u);
}

TEST(Utf8, Utf16RoundTripIncludingSurrogatePairs) {
  const std::string text = "Pr\xC3\xA9set \xF0\x9F\x8E\xB9";
  const std::u16string wide = to_utf16(text);
  // Nine code units: seven for "Préset " and a surrogate pair for the character beyond the BMP.
  EXPECT_EQ(wide.size(), 9u);
  EXPECT_EQ(from_utf16(wide), text);
  // A lone surrogate becomes the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(from_utf16(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
}

}  // namespace
}  // namespace mosswork::utf8
