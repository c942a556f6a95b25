#pragma once

// The generated Unicode tables (unicode_tables.cpp); read through unicode.h.

#include <span>

namespace mosswork::unicode::tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// A code point and its full lower case (up to three code points, 0 after the last).
struct LowerMapping {
  char32_t from;
  char32_t to[3];
};

// Sorted, non-overlapping ranges; mappings sorted by `from`.
extern const std::span<const CodeRange> white_space_ranges;
extern const std::span<const CodeRange> cased_ranges;
extern const std::span<const CodeRange> case_ignorable_ranges;
extern const std::span<const LowerMapping> lower_mappings;

}  // namespace mosswork::unicode::tables
