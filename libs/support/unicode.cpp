/*
 * Answers Unicode character properties from sorted range tables and uses them to trim white space
 * and to lower-case UTF-8 text. in_ranges is one binary search behind every property.
 * trim_white_space tries a byte-only pass before decoding. append_lower copies ASCII byte by byte
 * and applies the final-sigma rule before the mapping table. Invalid bytes are never trimmed or
 * changed.
 */
#include "support/unicode.h"

#include <algorithm>
#include <span>

#include "support/ascii.h"
#include "support/unicode_tables.h"
#include "support/utf8.h"

namespace mosswork::unicode {
namespace {

using tables::CodeRange;

// Ranges must be sorted by first and must not overlap: upper_bound finds the first range starting
// after cp, so only the one before it can hold cp. With [0x09,0x0D] and [0x20,0x20], cp 0x0B lands
// before [0x20..] and 0x0B <= 0x0D.
bool in_ranges(std::span<const CodeRange> ranges, char32_t cp) noexcept {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                   [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != ranges.begin() && cp <= std::prev(it)->last;
}

// Decodes the code point at `pos` without advancing; invalid bytes answer
// nothing useful for properties (U+FFFD has none of them).
struct Decoded {
  char32_t cp;
  std::size_t next;
};

Decoded decode_at(std::string_view text, std::size_t pos) noexcept {
  std::size_t next = pos;
  const char32_t cp = utf8::decode(text, next);
  return {cp, next};
}

// Final_Sigma: a cased letter (past any case-ignorable ones) comes before the
// sigma at `start`, and none comes after it (past case-ignorable ones).
bool is_final_sigma(std::string_view text, std::size_t start, std::size_t end) noexcept {
  bool cased_before = false;
  // Walks back from the sigma past case-ignorable code points, and the first other one decides; a
  // sigma at the start of the text or after a space is therefore never final.
  for (std::size_t pos = start; pos > 0;) {
    pos = utf8::previous_boundary(text, pos);
    const char32_t cp = decode_at(text, pos).cp;
    if (is_case_ignorable(cp)) continue;
    cased_before = is_cased(cp);
    break;
  }
  if (!cased_before) return false;
  // Then walks forward past case-ignorable code points: the first other one must be uncased, and
  // reaching the end of the text counts as a word end. "ΑΣ." gives ς, while in "ΑΣ'Β" the Β after
  // the apostrophe keeps σ.
  for (std::size_t pos = end; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    if (!is_case_ignorable(d.cp)) return !is_cased(d.cp);
    pos = d.next;
  }
  return true;
}

}  // namespace

bool is_white_space(char32_t cp) noexcept {
  // ASCII white space is space and tab through carriage return (0x09..0x0D).
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  return in_ranges(tables::white_space_ranges, cp);
}
bool is_cased(char32_t cp) noexcept { return in_ranges(tables::cased_ranges, cp); }
bool is_case_ignorable(char32_t cp) noexcept { return in_ranges(tables::case_ignorable_ranges, cp); }

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  // Most texts are ASCII at both ends: a plain byte test needs no decoding.
  const auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (begin < text.size() && ascii_space(text[begin])) ++begin;
  std::size_t ascii_end = text.size();
  while (ascii_end > begin && ascii_space(text[ascii_end - 1])) --ascii_end;
  // The byte-only result stands only when the kept text is empty or starts and ends on ASCII
  // bytes; otherwise a multi-byte space such as U+00A0 may sit at either end, and the decoding
  // loops take over.
  if ((begin == text.size() || static_cast<unsigned char>(text[begin]) < 0x80) &&
      (ascii_end == begin || static_cast<unsigned char>(text[ascii_end - 1]) < 0x80)) {
    return text.substr(begin, ascii_end - begin);
  }
  while (begin < text.size()) {
    std::size_t next = begin;
    const char32_t cp = utf8::decode(text, next);
    // An invalid byte decodes as U+FFFD, which is not white space.
    if (!is_white_space(cp)) break;
    begin = next;
  }
  // The end scan restarts from the true end, not from ascii_end, so mixed runs of ASCII and
  // non-ASCII spaces are all trimmed.
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = utf8::previous_boundary(text, end);
    std::size_t next = start;
    const char32_t cp = utf8::decode(text, next);
    // Stops unless the decoded sequence ends exactly at end, so a byte that does not form a whole
    // sequence there is kept.
    if (next != end || !is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower(std::string_view text) {
  std::string out;
  // Reserves the input length; the output can still grow, since İ lowers to two code points.
  out.reserve(text.size());
  append_lower(out, text);
  return out;
}

void append_lower(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out.push_back(ascii_lower(text[pos++]));
      continue;
    }
    const std::size_t start = pos;
    const char32_t cp = utf8::decode(text, pos);
    // Only a one-byte U+FFFD marks invalid input; a genuine three-byte U+FFFD goes on to the table
    // lookup.
    if (cp == utf8::REPLACEMENT_CHARACTER && pos - start == 1) {
      out.append(text.substr(start, pos - start));  // an invalid byte stays as it was
      continue;
    }
    // Capital sigma becomes final sigma U+03C2 only at a word end; elsewhere the table supplies σ.
    if (cp == 0x03A3 && is_final_sigma(text, start, pos)) {
      utf8::append(out, 0x03C2);
      continue;
    }
    const auto& map = tables::lower_mappings;
    // The mappings must be sorted by from; a code point with no entry keeps its original bytes.
    const auto it = std::lower_bound(map.begin(), map.end(), cp,
                                     [](const tables::LowerMapping& m, char32_t c) { return m.from < c; });
    if (it == map.end() || it->from != cp) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    // Zeros in the target list are skipped, so one entry can emit one or several code points.
    for (char32_t to : it->to) {
      if (to != 0) utf8::append(out, to);
    }
  }
}

}  // namespace mosswork::unicode
