/*
 * Writes and reads the instance's saved state as little-endian bytes: the magic, a version, a
 * count of (parameter id, float bits) entries, the zoom as float bits, then a count of key/value
 * text pairs, each text a 16-bit length followed by its bytes. encode_state writes this whole
 * layout under STATE_VERSION; parse_state accepts versions 1 to STATE_VERSION, reading zoom only
 * from version 2 and pairs only from version 3. Stored ids become table indices through the
 * caller's lookup, and ids the lookup rejects are dropped. Each read is checked against the bytes
 * present, so short input gives a StateError.
 */
#include "mosswork-clap/state.h"

#include <bit>
#include <cmath>
#include <string>

#include "mosswork-clap/zoom.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

constexpr std::uint8_t MAGIC[4] = {'M', 'S', 'W', 'K'};

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  // The prefix holds the cut length, so the stored length and bytes always agree.
  const std::string_view cut = utf8::truncate(text, STATE_TEXT_LIMIT);
  put_u16(out, static_cast<std::uint16_t>(cut.size()));
  out.insert(out.end(), cut.begin(), cut.end());
}

// Callers check that the bytes exist before reading.
std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Decodes UTF-8, replacing every invalid sequence with U+FFFD.
std::string decode_text(std::span<const std::uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8::is_valid(raw)) return std::string(raw);
  std::string out;
  std::size_t pos = 0;
  while (pos < raw.size()) utf8::append(out, utf8::decode(raw, pos));
  return out;
}

}  // namespace

std::string StateError::text() const {
  switch (kind) {
    case StateErrorKind::bad_magic:
      return "not mosswork state (bad magic)";
    case StateErrorKind::unsupported_version:
      return "state version " + std::to_string(version) + " is newer than this build supports (" +
             std::to_string(STATE_VERSION) + ")";
    case StateErrorKind::truncated:
      break;
  }
  // The truncated case breaks out to this shared return, so any kind the switch does not name also
  // reads as truncated.
  return "state is truncated";
}

std::vector<std::uint8_t> encode_state(std::span<const std::uint32_t> ids, std::span<const float> values,
                                       float zoom, std::span<const StatePair> pairs) {
  // Only the shorter of ids and values is written; surplus entries of the longer one are dropped.
  const std::size_t n = ids.size() < values.size() ? ids.size() : values.size();
  std::vector<std::uint8_t> out;
  // 20 bytes are the magic, version, entry count, zoom and pair count; three parameters make 44
  // bytes before any pair texts.
  out.reserve(20 + 8 * n);
  for (const std::uint8_t byte : MAGIC) out.push_back(byte);
  put_u32(out, STATE_VERSION);
  put_u32(out, static_cast<std::uint32_t>(n));
  for (std::size_t j = 0; j < n; ++j) {
    put_u32(out, ids[j]);
    put_u32(out, std::bit_cast<std::uint32_t>(values[j]));
  }
  put_u32(out, std::bit_cast<std::uint32_t>(zoom));
  put_u32(out, static_cast<std::uint32_t>(pairs.size()));
  for (const StatePair& pair : pairs) {
    put_text(out, pair.key);
    put_text(out, pair.value);
  }
  return out;
}

std::expected<std::vector<StatePair>, StateError> parse_state_pairs(std::span<const std::uint8_t> bytes,
                                                                    std::size_t offset) {
  const StateError truncated{StateErrorKind::truncated};
  const std::uint64_t size = bytes.size();
  // Sizes and offsets are 64-bit, so a position plus a stored length cannot wrap.
  std::uint64_t at = offset;
  // An offset past the end, or fewer than four bytes left for the count, is truncation.
  if (at > size || size - at < 4) return std::unexpected(truncated);
  const std::uint32_t count = get_u32(bytes, static_cast<std::size_t>(at));
  at += 4;
  // Nothing is reserved from the stored count: each pair is checked against the bytes present.
  std::vector<StatePair> pairs;
  auto read_text = [&](std::string& text) -> bool {
    if (size - at < 2) return false;
    const std::uint16_t length = get_u16(bytes, static_cast<std::size_t>(at));
    at += 2;
    if (size - at < length) return false;
    text = decode_text(bytes.subspan(static_cast<std::size_t>(at), length));
    at += length;
    return true;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    StatePair pair;
    if (!read_text(pair.key) || !read_text(pair.value)) return std::unexpected(truncated);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::expected<ParsedState, StateError> parse_state(std::span<const std::uint8_t> bytes,
                                                   const StateIdLookup& index_of) {
  if (bytes.size() < 4 || bytes[0] != MAGIC[0] || bytes[1] != MAGIC[1] || bytes[2] != MAGIC[2] ||
      bytes[3] != MAGIC[3]) {
    return std::unexpected(StateError{StateErrorKind::bad_magic});
  }
  // 12 bytes hold the magic, the version and the entry count.
  if (bytes.size() < 12) return std::unexpected(StateError{StateErrorKind::truncated});
  const std::uint32_t version = get_u32(bytes, 4);
  if (version < 1 || version > STATE_VERSION) {
    return std::unexpected(StateError{StateErrorKind::unsupported_version, version});
  }
  // n is widened so 8 * n cannot overflow; version 2 with n = 3 needs 12 + 24 + 4 = 40 bytes.
  const std::uint64_t n = get_u32(bytes, 8);
  const std::uint64_t zoom_bytes = version >= 2 ? 4 : 0;
  const std::uint64_t after_header = bytes.size() - 12;
  if (after_header < zoom_bytes || after_header < 8 * n + zoom_bytes) {
    return std::unexpected(StateError{StateErrorKind::truncated});
  }

  ParsedState parsed;
  parsed.version = version;
  parsed.entries.reserve(static_cast<std::size_t>(n));  // bounded by the bytes present, checked above
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(12 + 8 * i);
    const std::uint32_t id = get_u32(bytes, at);
    const float value = std::bit_cast<float>(get_u32(bytes, at + 4));
    // Values are kept exactly as stored, with no range check here.
    if (const std::optional<std::uint32_t> index = index_of(id)) parsed.entries.emplace_back(*index, value);
  }
  if (version >= 2) {
    const float zoom = std::bit_cast<float>(get_u32(bytes, static_cast<std::size_t>(12 + 8 * n)));
    // A non-finite stored zoom leaves the parsed zoom at its default.
    if (std::isfinite(zoom)) parsed.zoom = snap_zoom(zoom);
  }
  if (version >= 3) {
    // Pairs start after the 12-byte header, the 8n entry bytes and the 4 zoom bytes.
    auto pairs = parse_state_pairs(bytes, static_cast<std::size_t>(16 + 8 * n));
    if (!pairs) return std::unexpected(pairs.error());
    parsed.pairs = std::move(*pairs);
  }
  return parsed;
}

}  // namespace mosswork
