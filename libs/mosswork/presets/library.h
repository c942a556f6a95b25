#pragma once

// A preset library: many user presets with their folders in one UTF-8 text,
// for exporting and importing a whole collection.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mosswork/presets/names.h"
#include "mosswork/presets/preset_text.h"
#include "mosswork/presets/store.h"

namespace mosswork {

inline constexpr std::string_view LIBRARY_HEADER = "# mosswork preset library";
inline constexpr std::uint32_t LIBRARY_VERSION = 1;

struct PresetLibrary {
  std::vector<std::string> folders;                        // declared by "[{folder}/]" sections, in file order
  std::vector<std::pair<PresetRef, std::string>> presets;  // one per section, in file order, names as written
  std::optional<std::string> product;
  std::optional<std::string> version;
  friend bool operator==(const PresetLibrary&, const PresetLibrary&) = default;
};

// True when the first line that is not blank is the library header.
bool is_library(std::string_view text);

struct LibraryText {
  std::string text;
  std::size_t written = 0;             // presets in the text
  std::vector<std::string> left_out;   // listed presets that gave no text (display form), in list order
};

// The library text of every preset the store lists and loads, with the product's
// name and version when given. The store is read through list and load only.
LibraryText write_library(PresetStore& store, const ProductInfo* product);

// Reads a library text, or the message for its first fault.
std::expected<PresetLibrary, std::string> parse_library(std::string_view text);

}  // namespace mosswork
