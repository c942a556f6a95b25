#pragma once

// One sound as a short UTF-8 text of `key = value` lines: the record, its
// writer and reader, and the checks an imported preset goes through.
// Pure functions: no files, no editor state.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mosswork-model/param.h"

namespace mosswork {

struct Preset {
  std::string name;
  // (parameter id, value) in file order; a repeated id stays as often as it occurs.
  std::vector<std::pair<std::uint32_t, float>> params;
  std::optional<std::string> product;
  std::optional<std::string> version;
  std::optional<std::string> category;
  std::optional<std::string> author;
  std::optional<std::string> comment;

  friend bool operator==(const Preset&, const Preset&) = default;
};

// The product a preset or library is checked against on import.
struct ProductInfo {
  std::string name;
  std::string version;
};

inline constexpr std::string_view PRESET_HEADER = "# mosswork preset";
inline constexpr std::uint32_t PRESET_FORMAT = 1;

// The preset's text: header, format, the optional texts present and non-empty
// after one_line, the name, then one "p{id} = {value}" line per entry with a
// comment from the first spec of `specs` that has the id. Cannot fail.
std::string write_preset(const Preset& preset, std::span<const ParamSpec> specs);

// The text on one line: split at CR and LF, each piece trimmed of white
// space, empty pieces dropped, the rest joined with one space.
std::string one_line(std::string_view text);

// Reads a preset text, or the message for its first faulty line.
std::expected<Preset, std::string> parse_preset(std::string_view text);

// (major, minor) of a "major.minor.patch..." version text, or nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_version(std::string_view text);

// Nothing when a preset (or library) with these product and version lines
// fits `product`; otherwise the reason, for the user.
std::optional<std::string> check_preset_compat(const ProductInfo& product, const std::optional<std::string>& preset_product,
                                               const std::optional<std::string>& preset_version);

}  // namespace mosswork
