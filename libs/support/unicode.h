#pragma once

// Unicode properties that names and texts need, from tables compiled into the
// build, so every target trims, lower-cases and sorts alike.

#include <string>
#include <string_view>

namespace mosswork::unicode {

// The White_Space property (tab to CR, space, NEL, NBSP, U+2000..U+200A, ...).
bool is_white_space(char32_t cp) noexcept;
bool is_cased(char32_t cp) noexcept;
bool is_case_ignorable(char32_t cp) noexcept;

// The text without White_Space code points at either end. Invalid UTF-8
// bytes are not white space and stay.
std::string_view trim_white_space(std::string_view text) noexcept;

// The full lower-case mapping of a UTF-8 text (final sigma included, no
// language rules). Invalid bytes are copied unchanged.
std::string to_lower(std::string_view text);
// The same mapping appended to `out` (a buffer reused across many texts).
void append_lower(std::string& out, std::string_view text);

}  // namespace mosswork::unicode
