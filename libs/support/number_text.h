#pragma once

// Number text that reads and writes the same bytes on every target.
//
// Everything here goes through std::to_chars / std::from_chars (never printf,
// strtod or streams, whose output depends on the C runtime and the locale),
// with our own rules on top: which signs are accepted, that the whole text
// must be a number, that "nan(...)" and exponents are refused where a rule
// says so, and how large values are written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mosswork {

// Fixed-point text with exactly `decimals` digits after the point and no
// point at all when `decimals` is 0, correctly rounded from the float's exact
// value (an exact tie rounds to even): format_fixed(1000.0f, 1) == "1000.0",
// format_fixed(-0.04f, 1) == "-0.0", format_fixed(180.0f, 0) == "180".
// Non-finite values are written "nan", "-nan", "inf" and "-inf".
std::string format_fixed(float value, unsigned decimals);

// The shortest decimal text that reads back as the same float, always in
// plain positional notation (never an exponent) and without a fraction for
// integral values: 2, 0.8, -1, 0.0000001, 10000000000, and "-0" for negative
// zero. Large values are written as their shortest digits followed by zeros
// (1e20f gives "100000000000000000000"). Non-finite values are written as in
// format_fixed.
std::string format_shortest(float value);

// The length of the numeric prefix of `text`: an optional "+" or "-" as the
// very first character, then decimal digits and points only, up to the first
// other character. The prefix may be empty and need not be a valid number.
std::size_t decimal_prefix_length(std::string_view text) noexcept;

// A plain decimal number that fills the whole text: an optional leading "+"
// or "-", then digits with at most one point and at least one digit ("5",
// "-0.25", "+.5", "5."). No exponent, no white space, no "inf" or "nan".
// The text is rounded to the nearest float; a magnitude too large for a float
// answers nothing, one too small gives a (signed) zero or subnormal.
std::optional<float> parse_decimal(std::string_view text) noexcept;

// A float written the general way, filling the whole text: an optional sign,
// digits with an optional fraction (at least one digit in all) and an
// optional exponent ("e" or "E", optional sign, digits), or one of the words
// "inf", "infinity" or "nan" in any letter case after the optional sign.
// "nan(...)" and hexadecimal forms are refused. The text is rounded to the
// nearest float; a finite text too large for a float answers nothing, or the
// signed infinity with FloatOverflow::infinity (what IEEE rounding gives).
enum class FloatOverflow { refuse, infinity };
std::optional<float> parse_float(std::string_view text, FloatOverflow overflow = FloatOverflow::refuse) noexcept;

// An unsigned decimal number that fills the whole text: an optional leading
// "+", then the digits 0 to 9 only (at least one), at most `max_value`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text,
                                            std::uint64_t max_value = UINT64_MAX) noexcept;

}  // namespace mosswork
