/*
 * Tests encode_state and parse_state against the blob layout documented with them, using a 395-row
 * table whose ids equal row numbers. Blob writes little-endian fields by hand so malformed inputs
 * (short headers, huge counts, lengths past the end, bad UTF-8) can reach each parser error path.
 * Valid blobs are checked for bit-exact values, snapped zoom, skipped unknown ids, ignored
 * trailing bytes and cut texts.
 */
#include "mosswork-clap/state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace mosswork {
namespace {

constexpr std::uint32_t rows = 395;

// Ids equal row numbers, as in the product's table.
std::optional<std::uint32_t> index_of(std::uint32_t id) {
  // Ids of rows or more give nothing, so parse_state skips ids such as 500 and 0xFFFFFFFF.
  if (id < rows) return id;
  return std::nullopt;
}

struct Blob {
  std::vector<std::uint8_t> bytes;
  // Low byte first, matching the blob's little-endian layout.
  void u32(std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<std::uint8_t>(v >> s));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void text(std::string_view t) {
    u16(static_cast<std::uint16_t>(t.size()));
    bytes.insert(bytes.end(), t.begin(), t.end());
  }
  // header replaces the whole buffer, so each case in FailuresCarryTheirTexts starts from a fresh
  // blob after calling it.
  void header(std::uint32_t version, std::uint32_t n) {
    bytes = {'M', 'S', 'W', 'K'};
    u32(version);
    u32(n);
  }
};

std::vector<std::uint32_t> row_ids() {
  std::vector<std::uint32_t> ids(rows);
  std::iota(ids.begin(), ids.end(), 0u);
  return ids;
}

TEST(StateCodec, FreshLayoutHasTheDocumentedSizeAndHeader) {
  const std::vector<std::uint32_t> ids = row_ids();
  const std::vector<float> values(rows, 0.5f);
  const std::vector<StatePair> pairs{{"page.main", "0"}};
  const std::vector<std::uint8_t> blob = encode_state(ids, values, 1.0f, pairs);
  // 12 header bytes + 8 × 395 entries = 3172, + 4 zoom + 4 pair count = 3180, + (2 + 9 for
  // "page.main") + (2 + 1 for "0") = 3194.
  ASSERT_EQ(blob.size(), 3194u);
  const std::uint8_t head[] = {0x4D, 0x53, 0x57, 0x4B, 0x03, 0x00, 0x00, 0x00, 0x8B, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(blob.data(), head, sizeof head), 0);
  // Entry 394: id then the value's bits.
  EXPECT_EQ(blob[12 + 8 * 394], 0x8A);
  EXPECT_EQ(std::bit_cast<float>(std::uint32_t(blob[16 + 8 * 394] | blob[17 + 8 * 394] << 8 |
                                               blob[18 + 8 * 394] << 16 | blob[19 + 8 * 394] << 24)),
            0.5f);
}

TEST(StateCodec, RoundTripKeepsValuesBitForBitZoomAndPairs) {
  const std::vector<std::uint32_t> ids = row_ids();
  std::vector<float> values(rows);
  for (std::uint32_t i = 0; i < rows; ++i) values[i] = static_cast<float>(i) * 0.37f - 20.0f;
  // -0.0 and the smallest denormal are compared by their bits, since -0.0 == 0.0 would hide a lost
  // sign.
  values[7] = -0.0f;
  values[8] = std::numeric_limits<float>::denorm_min();
  // Includes a multi-byte UTF-8 character and an empty key with an empty value.
  const std::vector<StatePair> pairs{{"page.main", "2"}, {"preset.name", "Glass \xE2\x80\x94 Pad"}, {"", ""}};
  const auto parsed = parse_state(encode_state(ids, values, 1.5f, pairs), index_of);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  EXPECT_EQ(parsed->version, 3u);
  ASSERT_EQ(parsed->entries.size(), rows);
  for (std::uint32_t i = 0; i < rows; ++i) {
    EXPECT_EQ(parsed->entries[i].first, i);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(parsed->entries[i].second), std::bit_cast<std::uint32_t>(values[i]));
  }
  EXPECT_EQ(parsed->zoom, 1.5f);
  EXPECT_EQ(parsed->pairs, pairs);
}

TEST(StateCodec, FailuresCarryTheirTexts) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({"three bytes", {'M', 'S', 'W'}, "not mosswork state (bad magic)"});
  cases.push_back({"empty", {}, "not mosswork state (bad magic)"});
  // Three bytes, no bytes and a wrong magic are all bad_magic rather than truncated.
  cases.push_back({"wrong magic", {'M', 'S', 'W', 'X', 3, 0, 0, 0, 0, 0, 0, 0}, "not mosswork state (bad magic)"});
  // Magic and version but no N is already truncated.
  cases.push_back({"magic and version only", {'M', 'S', 'W', 'K', 3, 0, 0, 0}, "state is truncated"});
  Blob b;
  b.header(4, 0);
  b.f32(1.0f);
  b.u32(0);
  cases.push_back({"version 4", b.bytes, "state version 4 is newer than this build supports (3)"});
  b.header(0, 0);
  // Version 0 is refused with the same unsupported_version text as version 4.
  cases.push_back({"version 0", b.bytes, "state version 0 is newer than this build supports (3)"});
  b.header(1, 3);
  b.u32(0);
  b.f32(1.0f);
  cases.push_back({"fewer entries than N", b.bytes, "state is truncated"});
  // 8 × 0x20000000 is 2^32, so 12 + 8N wraps to 12 in 32-bit arithmetic and would fit exactly in
  // this 12-byte blob.
  b.header(3, 0x20000000u);
  cases.push_back({"huge N", b.bytes, "state is truncated"});
  b.header(3, 0xFFFFFFFFu);
  // 12 + 8 × 0xFFFFFFFF wraps to 4 in 32 bits; the 64 padding bytes make such a wrapped end lie
  // inside the blob.
  b.bytes.resize(b.bytes.size() + 64, 0);
  cases.push_back({"N whose 8 × N overflows 32 bits", b.bytes, "state is truncated"});
  b.header(2, 0);
  cases.push_back({"version 2 without zoom", b.bytes, "state is truncated"});
  b.header(3, 0);
  b.f32(1.0f);
  cases.push_back({"version 3 without pair count", b.bytes, "state is truncated"});
  b.header(3, 0);
  b.f32(1.0f);
  b.u32(0xFFFFFFFFu);
  // A pair count of 0xFFFFFFFF with no pair bytes after it.
  cases.push_back({"huge pair count", b.bytes, "state is truncated"});
  b.header(3, 0);
  b.f32(1.0f);
  b.u32(1);
  b.text("page.main");
  cases.push_back({"pair without value", b.bytes, "state is truncated"});
  b.header(3, 0);
  b.f32(1.0f);
  b.u32(1);
  b.text("page.main");
  b.u16(5);
  b.bytes.push_back('1');
  // The value claims 5 bytes but only 1 follows.
  cases.push_back({"value length past the end", b.bytes, "state is truncated"});

  for (const Case& c : cases) {
    const auto parsed = parse_state(c.bytes, index_of);
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed.error().text(), c.text) << c.what;
  }
}

TEST(StateCodec, OlderVersionsAndUnknownIdsLoad) {
  Blob v1;
  v1.header(1, 3);
  // The comma operator writes one id and value per line.
  v1.u32(4), v1.f32(0.25f);
  v1.u32(500), v1.f32(1.0f);          // no such row
  v1.u32(0xFFFFFFFFu), v1.f32(1.0f);  // the invalid id
  // One byte past the last version 1 field.
  v1.bytes.push_back(0xEE);           // trailing bytes are ignored
  auto parsed = parse_state(v1.bytes, index_of);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->version, 1u);
  ASSERT_EQ(parsed->entries.size(), 1u);
  EXPECT_EQ(parsed->entries[0], (std::pair<std::uint32_t, float>{4, 0.25f}));
  EXPECT_FALSE(parsed->zoom.has_value());
  EXPECT_TRUE(parsed->pairs.empty());

  Blob v2;
  v2.header(2, 1);
  v2.u32(19), v2.f32(440.0f);
  // 1.3 comes back snapped to 1.25.
  v2.f32(1.3f);
  parsed = parse_state(v2.bytes, index_of);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->entries.size(), 1u);
  EXPECT_EQ(parsed->zoom, 1.25f);
  EXPECT_TRUE(parsed->pairs.empty());

  Blob nan_zoom;
  nan_zoom.header(2, 0);
  // A NaN zoom leaves zoom absent but the blob still loads.
  nan_zoom.f32(std::numeric_limits<float>::quiet_NaN());
  parsed = parse_state(nan_zoom.bytes, index_of);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->zoom.has_value());
}

TEST(StateCodec, InvalidUtf8InPairsBecomesReplacementCharacters) {
  Blob b;
  b.header(3, 0);
  b.f32(1.0f);
  b.u32(1);
  b.text("preset.name");
  // The literal is split so the hex escape does not swallow B. The lone 0xFF becomes one U+FFFD,
  // and each byte of the incomplete sequence 0xE2 0x80 becomes one.
  b.text("A\xFF" "B\xE2\x80");
  const auto parsed = parse_state(b.bytes, index_of);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->pairs.size(), 1u);
  EXPECT_EQ(parsed->pairs[0].value, "A\xEF\xBF\xBD" "B\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(StateCodec, LongTextsAreCutOnACharacterBoundary) {
  // The key is 70000 one-byte characters, cut to 65535. The value is 32768 two-byte characters
  // (65536 bytes); 65535 would split a character, so it is cut to 65534.
  std::string one_byte(70000, 'a');
  std::string two_byte;
  for (int i = 0; i < 32768; ++i) two_byte += "\xC3\xA9";
  const std::vector<StatePair> pairs{{one_byte, two_byte}};
  // Empty ids and values give N = 0, so the pair count ends at byte 20.
  const std::vector<std::uint8_t> blob = encode_state({}, {}, 1.0f, pairs);
  // header 12, zoom 4, count 4, then the key's length.
  EXPECT_EQ(blob[20] | blob[21] << 8, 65535);
  const std::size_t value_at = 22 + 65535;
  EXPECT_EQ(blob[value_at] | blob[value_at + 1] << 8, 65534);
  const auto parsed = parse_state(blob, index_of);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->pairs[0].key, one_byte.substr(0, 65535));
  EXPECT_EQ(parsed->pairs[0].value, two_byte.substr(0, 65534));
}

}  // namespace
}  // namespace mosswork
