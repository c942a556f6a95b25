#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mosswork {

// The plug-in's saved state: one little-endian blob.
//
//   0       4      "MSWK"
//   4       4      version (3 is written, 1 to 3 are read)
//   8       4      N, the number of parameter entries
//   12      8 × N  (parameter id u32, value f32)
//   12+8N   4      editor zoom f32                         (versions 2, 3)
//   16+8N   4      M, the number of key/value pairs         (version 3)
//   20+8N   …      M × (u16 key length, key, u16 value length, value)  (version 3)
//
// Bytes after the last field of a version are ignored.

inline constexpr std::uint32_t STATE_VERSION = 3;
inline constexpr std::size_t STATE_TEXT_LIMIT = 65535;

// One editor key/value pair as stored in the state.
struct StatePair {
  std::string key;
  std::string value;
  friend bool operator==(const StatePair&, const StatePair&) = default;
};

enum class StateErrorKind : std::uint8_t { bad_magic, unsupported_version, truncated };

// Why a blob was refused.
struct StateError {
  StateErrorKind kind;
  std::uint32_t version = 0;  // the version read (unsupported_version only)

  // "not mosswork state (bad magic)", "state version 4 is newer than this build
  // supports (3)", "state is truncated".
  std::string text() const;
};

// What a blob holds, resolved against the parameter table.
struct ParsedState {
  std::uint32_t version = 0;
  // (table index, value) for every stored entry whose id has a row, in blob order.
  std::vector<std::pair<std::uint32_t, float>> entries;
  // Present for versions 2 and 3 when the stored zoom is finite; already snapped to a zoom step.
  std::optional<float> zoom;
  // Empty before version 3. Texts are UTF-8; invalid sequences became U+FFFD.
  std::vector<StatePair> pairs;
};

// Maps a stored parameter id to its table index, or nothing when no row has that id.
using StateIdLookup = std::function<std::optional<std::uint32_t>(std::uint32_t id)>;

// Writes a version 3 blob: one entry per (ids[j], values[j]), the zoom and the pairs.
// Texts longer than 65535 bytes are cut at the last character boundary that fits.
// ids and values must be the same length (one per table row).
std::vector<std::uint8_t> encode_state(std::span<const std::uint32_t> ids, std::span<const float> values,
                                       float zoom, std::span<const StatePair> pairs);

// Reads a blob of version 1, 2 or 3. Entries whose id has no row are skipped.
std::expected<ParsedState, StateError> parse_state(std::span<const std::uint8_t> bytes,
                                                   const StateIdLookup& index_of);

// The version 3 pair list starting at `offset`; truncated when any count, length or text
// runs past the end.
std::expected<std::vector<StatePair>, StateError> parse_state_pairs(std::span<const std::uint8_t> bytes,
                                                                    std::size_t offset);

}  // namespace mosswork
