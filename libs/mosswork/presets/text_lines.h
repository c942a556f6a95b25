#pragma once

// Walks a text line by line as both preset formats read it: a line ends at
// LF, a CR just before the LF belongs to the line break (any other CR stays
// in the line), and a final LF starts no extra line. Lines count from 1.

#include <cstddef>
#include <string_view>

namespace mosswork {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // The next line, or false after the last one.
  bool next(std::string_view& line) {
    if (start_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', start_);
    const bool broken = end != std::string_view::npos;
    if (!broken) end = text_.size();
    line = text_.substr(start_, end - start_);
    if (broken && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start_ = end + 1;
    ++number_;
    return true;
  }

  // The number of the line `next` gave last.
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t number_ = 0;
};

}  // namespace mosswork
