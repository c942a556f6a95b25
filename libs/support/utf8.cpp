/*
 * Decodes and encodes UTF-8 one code point at a time, and builds validation, counting, cutting,
 * boundary stepping and UTF-16 conversion on top of decode and append. decode never stops on bad
 * bytes: it yields U+FFFD and moves one byte, so every loop over it advances. Callers keep pos
 * below the text size before each decode call.
 */
#include "support/utf8.h"

namespace mosswork::utf8 {

namespace {

// Continuation bytes have the form 10xxxxxx; truncate and previous_boundary step over them to
// reach a lead byte.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t decode(std::string_view text, std::size_t& pos) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF lie past U+10FFFF,
  // so they fall to the invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return REPLACEMENT_CHARACTER;
  }
  // The sequence needs extra + 1 bytes from pos: a lead E2 followed by only one byte leaves size -
  // pos = 2, not above extra = 2, so it counts as truncated.
  if (text.size() - pos <= extra) {
    ++pos;
    return REPLACEMENT_CHARACTER;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    const unsigned char byte = at(pos + i);
    if (!is_continuation(byte)) {
      ++pos;
      return REPLACEMENT_CHARACTER;
    }
    cp = (cp << 6) | (byte & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 builds 0, below 0x800), values past U+10FFFF (F4 90 80 80
  // builds 0x110000) and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return REPLACEMENT_CHARACTER;
  }
  pos += extra + 1;
  return cp;
}

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT_CHARACTER;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = decode(text, pos);
    // An encoded U+FFFD advances three bytes, so only a one-byte U+FFFD produced from a byte at or
    // above 0x80 marks bad input.
    if (cp == REPLACEMENT_CHARACTER && pos - start == 1 &&
        static_cast<unsigned char>(text[start]) >= 0x80) {
      return false;
    }
  }
  return true;
}

std::size_t length(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) decode(text, pos);
  return count;
}

std::string_view truncate(std::string_view text, std::size_t max_bytes) noexcept {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

std::size_t previous_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos == 0) return 0;
  if (pos > text.size()) pos = text.size();
  std::size_t at = pos - 1;
  while (at > 0 && pos - at < 4 && is_continuation(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

std::size_t next_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  decode(text, pos);
  return pos;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = decode(text, pos);
    // Supplementary code points become surrogate pairs: U+1F600 gives v = 0xF600, high unit D83D
    // and low unit DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate joins only with a low one right after it; any other surrogate unit becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = REPLACEMENT_CHARACTER;
    }
    append(out, cp);
  }
  return out;
}

}  // namespace mosswork::utf8
