/*
 * Pins the text forms of floats and the parsers' grammars. format_fixed writes exactly the asked
 * decimals, rounding the float's exact binary value with ties to even. format_shortest writes the
 * fewest digits that read back to the same bits, always positionally. parse_decimal takes a sign,
 * digits and one point; parse_float adds exponents, infinity words and bare nan; parse_unsigned
 * takes digits under an inclusive limit. Signed zero and round trips are compared bit for bit.
 */
#include "support/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace mosswork {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

TEST(NumberText, FixedPointHasExactlyTheGivenDecimals) {
  struct Case {
    float value;
    unsigned decimals;
    const char* text;
  };
  // Each text rounds the float's exact stored value: 0.125 is exact in binary, so "0.12" is a true
  // tie rounded to even, and 1e20f prints its stored value 100000002004087734272 rather than 1e20.
  const Case cases[] = {
      {1000.0f, 1, "1000.0"},
      {180.0f, 0, "180"},
      {0.8f, 2, "0.80"},
      {0.005f, 3, "0.005"},       // 0.004999999888... still rounds up to 0.005
      {-0.04f, 1, "-0.0"},        // sign kept on a value that rounds to zero
      {-0.0f, 2, "-0.00"},
      {16.3516f, 1, "16.4"},
      {2.5f, 0, "2"},             // exact ties round to even, the same on every target
      {3.5f, 0, "4"},
      {0.125f, 2, "0.12"},
      {49.96f, 1, "50.0"},
      {-60.0f, 1, "-60.0"},
      {1e20f, 0, "100000002004087734272"},
      {3.4028235e38f, 1, "340282346638528859811704183484516925440.0"},
      {inf, 1, "inf"},
      {-inf, 0, "-inf"},
      {nan, 2, "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals << " decimals";
  }
}

TEST(NumberText, ShortestIsPlainPositionalAndRoundTrips) {
  struct Case {
    float value;
    const char* text;
  };
  // Shortest form, unlike fixed form: 1e20f prints as 1 followed by twenty zeros because that
  // already reads back to the same float, and denorm_min needs 45 decimal places with no exponent.
  const Case cases[] = {
      {2.0f, "2"},           {0.0f, "0"},
      {0.8f, "0.8"},         {0.5f, "0.5"},
      {-1.0f, "-1"},         {0.0000001f, "0.0000001"},
      {10000000000.0f, "10000000000"},
      {-0.0f, "-0"},         {16.3516f, "16.3516"},
      {0.160918f, "0.160918"},
      {1e20f, "100000000000000000000"},
      {1.5e-10f, "0.00000000015"},
      {123456.7f, "123456.7"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
      {inf, "inf"},          {-inf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_shortest(c.value), c.text) << c.value;

  // Every text reads back as the same float (checked over a spread of magnitudes).
  for (float v : {0.1f, 1.0f / 3.0f, 2.0f / 3.0f * 1e-30f, 7.0e30f, 3.4028235e38f, -8388609.0f, 1.17549435e-38f}) {
    const std::string text = format_shortest(v);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    const auto back = parse_float(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(v)) << text;
  }
  // A sweep over the bit patterns below and just above 2^24, where the plain form is used when it has no exponent.
  for (std::uint32_t bits = 0; bits < 0x4C000000u; bits += 7919) {
    const float v = std::bit_cast<float>(bits);
    const std::string text = format_shortest(v);
    ASSERT_EQ(text.find('e'), std::string::npos) << text;
    const auto back = parse_float(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), bits) << text;
  }
}

TEST(NumberText, DecimalPrefixStopsAtTheFirstOtherCharacter) {
  // The prefix is a sign (first character only), then digits and points; an exponent is not part
  // of it, so "1e5" stops after the 1.
  EXPECT_EQ(decimal_prefix_length("12.5 dB"), 4u);
  EXPECT_EQ(decimal_prefix_length("-70"), 3u);
  EXPECT_EQ(decimal_prefix_length("+.5x"), 3u);
  EXPECT_EQ(decimal_prefix_length("1.2.3"), 5u);  // the prefix may hold a second point; parsing refuses it
  EXPECT_EQ(decimal_prefix_length("1e5"), 1u);
  EXPECT_EQ(decimal_prefix_length("dB"), 0u);
  EXPECT_EQ(decimal_prefix_length("5-3"), 1u);  // a sign only as the very first character
  EXPECT_EQ(decimal_prefix_length(""), 0u);
}

TEST(NumberText, DecimalAcceptsOnlyPlainNumbersFillingTheText) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // The whole text must be the number: at least one digit, no spaces, exponent, word, hex or
  // doubled sign, and a value inside the float range. Leading zeros and a trailing point are
  // accepted.
  const Case cases[] = {
      {"5", 5.0f},
      {"+5", 5.0f},
      {"-0.25", -0.25f},
      {"+.5", 0.5f},
      {"5.", 5.0f},
      {"00012", 12.0f},
      {"12.5", 12.5f},
      {"0.160918", 0.160918f},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1e5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"++5", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1000000000000000000000000000000000000000000", std::nullopt},  // beyond the float range
  };
  for (const Case& c : cases) {
    const auto got = parse_decimal(c.text);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
  // Too small for a float: a zero that keeps its sign.
  const auto tiny = parse_decimal("-0.00000000000000000000000000000000000000000000000001");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*tiny), std::bit_cast<std::uint32_t>(-0.0f));
}

TEST(NumberText, FloatAcceptsExponentsAndWordsButNotNanPayloads) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // Exponents need a digit after e and its optional sign; infinity words are case-insensitive but
  // must be complete, and nan payloads, hex floats and overflow are refused.
  const Case cases[] = {
      {"2", 2.0f},
      {"-1", -1.0f},
      {"+0.8", 0.8f},
      {"1e5", 1e5f},
      {"1E+5", 1e5f},
      {"2.5e-3", 2.5e-3f},
      {".5e1", 5.0f},
      {"inf", inf},
      {"-Infinity", -inf},
      {"+INF", inf},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"nan(123)", std::nullopt},
      {"nan()", std::nullopt},
      {"infinit", std::nullopt},
      {"0x1p3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1e39", std::nullopt},  // overflows a float
  };
  for (const Case& c : cases) {
    const auto got = parse_float(c.text);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
  // A bare nan with an optional sign is accepted; it is checked with isnan because NaN never
  // compares equal.
  for (const char* text : {"nan", "NaN", "-nan"}) {
    const auto got = parse_float(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_TRUE(std::isnan(*got)) << text;
  }
  // Underflow reads as zero, while 1e-45 rounds to the smallest subnormal instead of to zero.
  const auto underflow = parse_float("1e-60");
  ASSERT_TRUE(underflow.has_value());
  EXPECT_EQ(*underflow, 0.0f);
  EXPECT_EQ(parse_float("1e-45").value_or(0.0f), std::numeric_limits<float>::denorm_min());
  // Asked for, an overflow reads as the signed infinity; the grammar stays as strict.
  const float inf = std::numeric_limits<float>::infinity();
  // With FloatOverflow::infinity, overflow becomes a signed infinity; underflow and trailing
  // characters behave as in the default mode.
  EXPECT_EQ(parse_float("1e39", FloatOverflow::infinity), inf);
  EXPECT_EQ(parse_float("-1e39", FloatOverflow::infinity), -inf);
  EXPECT_EQ(parse_float("1e-60", FloatOverflow::infinity), 0.0f);
  EXPECT_EQ(parse_float("1e39x", FloatOverflow::infinity), std::nullopt);
}

TEST(NumberText, UnsignedWithOptionalPlusAndLimit) {
  // The default limit allows the whole uint64 range; a given limit is inclusive, and a value past
  // UINT64_MAX is refused rather than wrapped.
  EXPECT_EQ(parse_unsigned("5"), 5u);
  EXPECT_EQ(parse_unsigned("+05"), 5u);
  EXPECT_EQ(parse_unsigned("65535", 65535), 65535u);
  EXPECT_EQ(parse_unsigned("65536", 65535), std::nullopt);
  EXPECT_EQ(parse_unsigned("4294967295", 0xFFFFFFFFu), 4294967295u);
  EXPECT_EQ(parse_unsigned("4294967296", 0xFFFFFFFFu), std::nullopt);
  EXPECT_EQ(parse_unsigned("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_unsigned("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_unsigned("7", 5), std::nullopt);
  EXPECT_EQ(parse_unsigned("0", 0), 0u);
  // No minus sign, point, space or doubled plus is allowed, and an empty text fails.
  for (const char* bad : {"", "+", "-1", "1.0", " 1", "1 ", "1a", "++1"}) {
    EXPECT_EQ(parse_unsigned(bad), std::nullopt) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace mosswork
