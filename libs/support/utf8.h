#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mosswork::utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes one code point at `pos`, advancing it. Invalid or truncated
// sequences yield U+FFFD and advance by one byte.
char32_t decode(std::string_view text, std::size_t& pos) noexcept;

// Appends the UTF-8 encoding of `cp` (surrogates and values past U+10FFFF become U+FFFD).
void append(std::string& out, char32_t cp);

// True when the whole text is well-formed UTF-8.
bool is_valid(std::string_view text) noexcept;

// Number of code points (invalid bytes count one each).
std::size_t length(std::string_view text) noexcept;

// The longest prefix of at most `max_bytes` bytes that does not split a sequence.
std::string_view truncate(std::string_view text, std::size_t max_bytes) noexcept;

// Byte offset of the start of the code point before `pos` (0 at the start).
std::size_t previous_boundary(std::string_view text, std::size_t pos) noexcept;

// Byte offset just past the code point that starts at `pos`.
std::size_t next_boundary(std::string_view text, std::size_t pos) noexcept;

// UTF-16 conversions for the Windows wide APIs.
std::u16string to_utf16(std::string_view text);
std::string from_utf16(std::u16string_view text);

}  // namespace mosswork::utf8
