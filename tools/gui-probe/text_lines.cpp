/*
 * Splits probe input text into numbered lines of words and reads numbers from words. Quoted words
 * may hold spaces and '#'. A quote with no closing quote takes the rest of the line.
 */
#include "text_lines.h"

#include <charconv>
#include <cmath>

namespace mosswork::probe {

// Numbers count every line, blank or comment-only ones too, but only lines with words are
// returned; a final line without a newline is still read.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    Line line{number, {}};
    for (std::size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        const std::size_t close = raw.find('"', i + 1);
        line.words.emplace_back(raw.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
        // Text right after a closing quote starts a new word, so "ab"cd gives ab and cd.
        i = close == std::string_view::npos ? raw.size() : close + 1;
      } else {
        std::size_t j = i;
        while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t' && raw[j] != '\r') ++j;
        line.words.emplace_back(raw.substr(i, j - i));
        i = j;
      }
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<double> parse_double(std::string_view word) {
  double v = 0.0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be a number: "1x" and a leading '+' fail. std::from_chars also accepts
  // "inf" and "nan" in any case, so callers get non-finite values back.
  if (r.ec != std::errc{} || r.ptr != word.data() + word.size()) return std::nullopt;
  return v;
}

std::optional<float> parse_float(std::string_view word) {
  const auto v = parse_double(word);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace mosswork::probe
