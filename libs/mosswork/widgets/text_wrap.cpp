#include "mosswork/widgets/text_wrap.h"

#include <algorithm>

#include "support/utf8.h"

namespace mosswork {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";

std::string_view trim_spaces_left(std::string_view s) {
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

std::string_view trim_spaces_right(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// The length of the longest start of `rest` that fits: up to a space where one fits, else as
// many whole characters of the first word as fit, at least one. No glyph is narrower than half
// a design pixel per byte, so a longer start is taken as too wide without measuring it.
std::size_t fitting_length(const TextHandles& text, std::string_view rest, float max_width, float scale) {
  const std::size_t budget = static_cast<std::size_t>(std::max(max_width, 0.0f)) * 2 + 8;
  const auto fits = [&](std::size_t n) {
    return n <= budget && text.width(rest.substr(0, n), scale) <= max_width;
  };
  std::size_t best = 0;
  std::size_t word_end = rest.size();
  for (std::size_t from = 1;;) {
    const std::size_t space = rest.find(' ', from);
    const std::size_t end = space == std::string_view::npos ? rest.size() : space;
    if (!fits(end)) {
      if (best == 0) word_end = end;
      break;
    }
    best = end;
    if (end == rest.size()) return best;
    from = end + 1;
  }
  if (best > 0) return best;
  // The first word alone is too wide: the most whole characters of it that fit.
  std::size_t lo = utf8::next_boundary(rest, 0);
  std::size_t hi = std::min(word_end, budget);
  while (lo < hi) {
    std::size_t mid = utf8::truncate(rest, lo + (hi - lo + 1) / 2).size();
    if (mid <= lo) mid = utf8::next_boundary(rest, lo);
    if (mid > hi) break;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// The line with "…" at its end, characters dropped from it until both fit (the mark stays).
std::string with_ellipsis(const TextHandles& text, std::string_view line, float max_width, float scale) {
  for (;;) {
    line = trim_spaces_right(line);
    std::string marked = std::string(line) + std::string(ELLIPSIS);
    if (line.empty() || text.width(marked, scale) <= max_width) return marked;
    line = line.substr(0, utf8::previous_boundary(line, line.size()));
  }
}

}  // namespace

std::vector<std::string> wrap_text(const TextHandles& text, std::string_view content, float max_width, float scale,
                                   std::size_t max_lines) {
  max_lines = std::max<std::size_t>(max_lines, 1);
  std::vector<std::string> lines;
  std::string_view rest = content;
  while (lines.size() < max_lines) {
    const std::size_t n = fitting_length(text, rest, max_width, scale);
    if (n >= rest.size()) {
      lines.emplace_back(lines.empty() ? rest : trim_spaces_right(rest));
      return lines;
    }
    lines.emplace_back(trim_spaces_right(rest.substr(0, n)));
    rest = trim_spaces_left(rest.substr(n));
    if (rest.empty()) return lines;
  }
  lines.back() = with_ellipsis(text, lines.back(), max_width, scale);
  return lines;
}

}  // namespace mosswork
