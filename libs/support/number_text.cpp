#include "support/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "support/ascii.h"

namespace mosswork {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string non_finite_text(float value) {
  // to_chars writes "nan", "-nan", "inf" or "-inf" on every target.
  std::array<char, 8> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), r.ptr);
}

// A checked mantissa/exponent text: digits [with one point] [e exponent].
// `mantissa` excludes the sign. Used to tell an overflow from an underflow
// when from_chars answers "out of range".
bool magnitude_below_one(std::string_view mantissa, std::string_view exponent_digits, bool exponent_negative) noexcept {
  // Position of the first non-zero digit relative to the point: the number
  // is about 10^(lead) where lead >= 0 means at least 1.
  long long lead = 0;
  std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  bool found = false;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    const char c = mantissa[i];
    if (c == '.' || c == '0') continue;
    found = true;
    lead = i < point ? static_cast<long long>(point - i - 1) : -static_cast<long long>(i - point);
    break;
  }
  if (!found) return true;  // zero never overflows
  long long exponent = 0;
  for (char c : exponent_digits) {
    if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
  }
  if (exponent_negative) exponent = -exponent;
  return lead + exponent < 0;
}

// Converts a text already checked to be [sign] digits [.digits] [e[sign]digits].
std::optional<float> convert_checked(std::string_view text, std::string_view mantissa,
                                     std::string_view exponent_digits, bool exponent_negative,
                                     FloatOverflow overflow = FloatOverflow::refuse) noexcept {
  std::string_view body = text;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);  // from_chars refuses '+'
  float value = 0.0f;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ptr != body.data() + body.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!magnitude_below_one(mantissa, exponent_digits, exponent_negative)) {
      if (overflow == FloatOverflow::refuse) return std::nullopt;
      const float inf = std::numeric_limits<float>::infinity();
      return negative ? -inf : inf;
    }
    return negative ? -0.0f : 0.0f;
  }
  if (r.ec != std::errc{}) return std::nullopt;
  return value;
}

// Scans "digits with at most one point, at least one digit" at the start of
// `text`; answers its length, or 0 when there is no such run.
std::size_t scan_mantissa(std::string_view text) noexcept {
  std::size_t i = 0;
  bool point = false;
  bool digit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return digit ? i : 0;
}

}  // namespace

std::string format_fixed(float value, unsigned decimals) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // Largest float: 39 integer digits; plus sign, point and the fraction.
  std::string out(48 + static_cast<std::size_t>(decimals), '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed,
                               static_cast<int>(decimals));
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return out;
}

std::string format_shortest(float value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  std::array<char, 32> buf{};
  // Below 2^24 the plain form, when it is positional, is already the answer.
  if (std::fabs(value) < 16777216.0f) {
    const auto plain = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    const std::string_view text(buf.data(), static_cast<std::size_t>(plain.ptr - buf.data()));
    if (text.find('e') == std::string_view::npos) return std::string(text);
  }
  // The shortest round-trip digits come from the scientific form
  // ("-d.ddde+XX"); they are then written out positionally.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  const std::string_view sci(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // value = 0.digits * 10^(exponent + 1)
  const int point = exponent + 1;  // digits before the point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

std::size_t decimal_prefix_length(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
  return i;
}

std::optional<float> parse_decimal(std::string_view text) noexcept {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  const std::size_t n = scan_mantissa(rest);
  if (n == 0 || n != rest.size()) return std::nullopt;
  return convert_checked(text, rest, {}, false);
}

std::optional<float> parse_float(std::string_view text, FloatOverflow overflow) noexcept {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(rest, "inf") || equals_ignoring_ascii_case(rest, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_ignoring_ascii_case(rest, "nan")) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return negative ? -nan : nan;
  }
  const std::size_t n = scan_mantissa(rest);
  if (n == 0) return std::nullopt;
  const std::string_view mantissa = rest.substr(0, n);
  std::string_view tail = rest.substr(n);
  std::string_view exponent_digits;
  bool exponent_negative = false;
  if (!tail.empty()) {
    if (tail.front() != 'e' && tail.front() != 'E') return std::nullopt;
    tail.remove_prefix(1);
    if (!tail.empty() && (tail.front() == '+' || tail.front() == '-')) {
      exponent_negative = tail.front() == '-';
      tail.remove_prefix(1);
    }
    if (tail.empty()) return std::nullopt;
    for (char c : tail) {
      if (!is_digit(c)) return std::nullopt;
    }
    exponent_digits = tail;
  }
  return convert_checked(text, mantissa, exponent_digits, exponent_negative, overflow);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max_value) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (d > max_value || value > (max_value - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace mosswork
