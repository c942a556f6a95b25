#pragma once

// Splitting probe input files into lines and words, with quoted words and '#' comments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosswork::probe {

struct Line {
  std::size_t number = 0;
  std::vector<std::string> words;
};

std::vector<Line> split_lines(std::string_view text);
std::optional<float> parse_float(std::string_view word);
std::optional<double> parse_double(std::string_view word);

}  // namespace mosswork::probe
