#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvo::factory {

// "01-filter-envelope-bass.preset" for the first preset: the number keeps the
// table order in a sorted folder listing.
inline std::string text_file_name(std::size_t index, std::string_view name) {
  std::string file = index + 1 < 10 ? "0" : "";
  file += std::to_string(index + 1) + "-";
  for (const char c : name) file += c == ' ' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return file + ".preset";
}

}  // namespace korvo::factory
