#pragma once

// Transcendental functions that give the same bits on every build. The C
// libraries of the native and the Windows targets round exp, log, pow, sin and
// the rest differently in the last bits, so nothing on the audio path or in
// patch computation calls them: it calls these. Only +, -, *, / and exact bit
// operations are used, in double precision, so with -ffp-contract=off every
// SSE2 build computes them alike.
//
// Accuracy: the double versions are within a few units in the last place; the
// float versions are within one float ulp (almost always the correctly rounded
// value). exp2_coarse at the end is the voice's cheaper pitch curve.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarvik::dsp::portable {

namespace detail {

inline constexpr double LN2 = 0.6931471805599453094;
inline constexpr double LOG2E = 1.4426950408889634074;
inline constexpr double LN2_HI = 6.93147180369123816490e-01;  // low 32 bits zero: k * hi is exact
inline constexpr double LN2_LO = 1.90821492927058770002e-10;
inline constexpr double PIO2_HI = 1.57079632673412561417e+00;  // first 33 bits of pi / 2
inline constexpr double PIO2_LO = 6.07710050650619224932e-11;
inline constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;
inline constexpr double DOUBLE_INFINITY = std::numeric_limits<double>::infinity();
inline constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

// 1 / n! and 1 / n for n = 0..25, rounded at compile time.
struct Reciprocals {
  double factorial[26]{};
  double integer[26]{};
  constexpr Reciprocals() {
    factorial[0] = 1.0;
    for (int n = 1; n < 26; ++n) {
      factorial[n] = factorial[n - 1] / n;
      integer[n] = 1.0 / n;
    }
  }
};
inline constexpr Reciprocals RECIP{};

inline double abs(double x) noexcept { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~(1ull << 63)); }

inline double with_sign_of(double magnitude, double sign) noexcept {
  const auto s = std::bit_cast<std::uint64_t>(sign) & (1ull << 63);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(magnitude) & ~(1ull << 63)) | s);
}

// Nearest integer, halves to even, for |x| < 2^31: adding 1.5 * 2^52 leaves the
// integer in the low bits of the sum (no conversion instruction on the way).
struct Rounded {
  double value;
  std::int64_t integer;
};
constexpr Rounded round_to_int(double x) noexcept {
  constexpr double ROUNDING_MAGIC = 0x1.8p52;
  const double t = x + ROUNDING_MAGIC;
  const auto low = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(t));
  return {t - ROUNDING_MAGIC, static_cast<std::int32_t>(low)};
}

// 2^k for k in [-1022, 1023].
inline double power_of_two(std::int64_t k) noexcept {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// p * 2^k with one rounding, for k in [-1100, 1100].
inline double scale(double p, std::int64_t k) noexcept {
  if (k > 1023) return p * power_of_two(1023) * power_of_two(k - 1023);
  if (k < -1022) return p * power_of_two(k + 200) * power_of_two(-200);
  return p * power_of_two(k);
}

// e^r - 1 for |r| <= 0.35 (Taylor series to r^14; the first omitted term is below 1e-19).
inline double expm1_small(double r) noexcept {
  double p = RECIP.factorial[14];
  for (int n = 13; n >= 2; --n) p = p * r + RECIP.factorial[n];
  return r + r * r * p;
}

// ln m for m in [sqrt(1/2), sqrt(2)]: 2 atanh(s), s = (m - 1) / (m + 1).
constexpr double log_near_one(double m) noexcept {
  const double f = m - 1.0;  // exact
  const double s = f / (2.0 + f);
  const double z = s * s;
  double p = RECIP.integer[25];
  for (int n = 23; n >= 3; n -= 2) p = p * z + RECIP.integer[n];
  return 2.0 * s + 2.0 * s * z * p;
}

// x = m * 2^e with m in [sqrt(1/2), sqrt(2)), for positive finite x.
struct Split {
  double m;
  std::int64_t e;
};
constexpr Split split(double x) noexcept {
  std::int64_t bias = 0;
  if (x < std::numeric_limits<double>::min()) {
    x *= 0x1p54;
    bias = -54;
  }
  const auto bits = std::bit_cast<std::uint64_t>(x);
  std::int64_t e = static_cast<std::int64_t>((bits >> 52) & 0x7ff) - 1023 + bias;
  double m = std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  return {m, e};
}

// sin r and cos r for |r| <= pi / 4 + a little (Taylor series to r^15 and r^16).
inline double sin_small(double r) noexcept {
  const double z = r * r;
  double p = -RECIP.factorial[15];
  for (int n = 13; n >= 3; n -= 2) p = p * z + ((n & 2) != 0 ? -RECIP.factorial[n] : RECIP.factorial[n]);
  return r + r * z * p;
}
inline double cos_small(double r) noexcept {
  const double z = r * r;
  double p = RECIP.factorial[16];
  for (int n = 14; n >= 2; n -= 2) p = p * z + ((n & 2) != 0 ? -RECIP.factorial[n] : RECIP.factorial[n]);
  return 1.0 + z * p;
}

// x reduced by whole quarter turns: x = r + quadrant * pi / 2 (accurate for
// |x| < 1.6e6, coarser beyond; from 2^30 on, where doubles lie more than 2^-22
// apart and carry no usable phase, the reduction reads 0).
struct Quarter {
  double r;
  int quadrant;
};
inline Quarter reduce(double x) noexcept {
  if (!(abs(x) < 0x1p30)) return {0.0, 0};
  const Rounded k = round_to_int(x * TWO_OVER_PI);
  return {(x - k.value * PIO2_HI) - k.value * PIO2_LO, static_cast<int>(k.integer & 3)};
}

// The special cases of the logarithms: NaN stays, below 0 is NaN, 0 is -inf and
// +inf stays. False when x is positive and finite.
template <typename T>
bool log_special(T x, T& result) noexcept {
  if (x != x) {
    result = x;
  } else if (x < T(0)) {
    result = std::numeric_limits<T>::quiet_NaN();
  } else if (x == T(0)) {
    result = -std::numeric_limits<T>::infinity();
  } else if (x == std::numeric_limits<T>::infinity()) {
    result = x;
  } else {
    return false;
  }
  return true;
}

}  // namespace detail

// 2^x.
inline double exp2(double x) noexcept {
  if (x != x) return x;
  if (x >= 1024.0) return detail::DOUBLE_INFINITY;
  if (x < -1080.0) return 0.0;
  const detail::Rounded k = detail::round_to_int(x);
  const double r = x - k.value;  // exact, |r| <= 1/2
  return detail::scale(1.0 + detail::expm1_small(r * detail::LN2), k.integer);
}

// e^x.
inline double exp(double x) noexcept {
  if (x != x) return x;
  if (x > 709.8) return detail::DOUBLE_INFINITY;
  if (x < -746.0) return 0.0;
  const detail::Rounded k = detail::round_to_int(x * detail::LOG2E);
  const double r = (x - k.value * detail::LN2_HI) - k.value * detail::LN2_LO;
  return detail::scale(1.0 + detail::expm1_small(r), k.integer);
}

// e^x - 1, accurate near 0 as well.
inline double expm1(double x) noexcept {
  if (detail::abs(x) <= 0.34) return detail::expm1_small(x);
  return exp(x) - 1.0;
}

// Natural logarithm: -inf at 0, NaN below 0.
inline double log(double x) noexcept {
  double special;
  if (detail::log_special(x, special)) return special;
  const detail::Split s = detail::split(x);
  const double e = static_cast<double>(s.e);
  return e * detail::LN2_HI + (e * detail::LN2_LO + detail::log_near_one(s.m));
}

// Base-2 logarithm: -inf at 0, NaN below 0; exact at powers of two.
inline double log2(double x) noexcept {
  double special;
  if (detail::log_special(x, special)) return special;
  const detail::Split s = detail::split(x);
  return static_cast<double>(s.e) + detail::log_near_one(s.m) * detail::LOG2E;
}

// ln(1 + x), accurate near 0 as well.
inline double log1p(double x) noexcept {
  if (x != x) return x;
  const double u = 1.0 + x;
  if (u == 1.0) return x;
  if (u <= 0.0 || u == detail::DOUBLE_INFINITY) return log(u);
  // ln u scaled by the rounding of 1 + x: the error of the sum cancels.
  return log(u) * (x / (u - 1.0));
}

// x^y for x >= 0 (NaN for a negative base); x^0 = 1 and 1^y = 1. The relative
// error grows with |y log2 x|: about 1e-14 where the result nears 2^±150.
inline double pow(double x, double y) noexcept {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y || x < 0.0) return detail::QUIET_NAN;
  if (x == 0.0) return y > 0.0 ? 0.0 : detail::DOUBLE_INFINITY;
  return exp2(y * log2(x));
}

// Sine and cosine in radians; NaN for an infinite or NaN argument.
inline double sin(double x) noexcept {
  if (x - x != 0.0) return detail::QUIET_NAN;
  if (detail::abs(x) < 0x1p-27) return x;  // keeps the sign of zero
  const detail::Quarter q = detail::reduce(x);
  switch (q.quadrant) {
    case 0: return detail::sin_small(q.r);
    case 1: return detail::cos_small(q.r);
    case 2: return -detail::sin_small(q.r);
    default: return -detail::cos_small(q.r);
  }
}
inline double cos(double x) noexcept {
  if (x - x != 0.0) return detail::QUIET_NAN;
  const detail::Quarter q = detail::reduce(x);
  switch (q.quadrant) {
    case 0: return detail::cos_small(q.r);
    case 1: return -detail::sin_small(q.r);
    case 2: return -detail::cos_small(q.r);
    default: return detail::sin_small(q.r);
  }
}
inline double tan(double x) noexcept {
  if (x - x != 0.0) return detail::QUIET_NAN;
  if (detail::abs(x) < 0x1p-27) return x;
  const detail::Quarter q = detail::reduce(x);
  const double s = detail::sin_small(q.r);
  const double c = detail::cos_small(q.r);
  return (q.quadrant & 1) != 0 ? -c / s : s / c;
}

inline double tanh(double x) noexcept {
  if (x != x) return x;
  const double a = detail::abs(x);
  if (a > 22.0) return detail::with_sign_of(1.0, x);
  double t;
  if (a < 0.55) {
    const double e = expm1(2.0 * a);
    t = e / (e + 2.0);
  } else {
    t = 1.0 - 2.0 / (exp(2.0 * a) + 1.0);
  }
  return detail::with_sign_of(t, x);
}

// Single precision. The exponentials and logarithms run shorter double
// polynomials (relative error below 3e-10, far inside a float ulp) and round
// once; the rest round the double result.
namespace detail {

// 2^r for |r| <= 1/2: Taylor series of e^(r ln 2) to r^8 with the powers of ln 2 folded in.
struct Exp2Coefficients {
  double c[9]{};
  constexpr Exp2Coefficients() {
    c[0] = 1.0;
    for (int n = 1; n < 9; ++n) c[n] = c[n - 1] * LN2 / n;
  }
};
inline constexpr Exp2Coefficients EXP2_FLOAT{};

inline double exp2_fraction_short(double r) noexcept {
  const double* c = EXP2_FLOAT.c;
  const double r2 = r * r;
  const double r4 = r2 * r2;
  // Estrin's scheme: the pairs evaluate side by side.
  const double low = (c[0] + c[1] * r) + r2 * (c[2] + c[3] * r);
  const double high = (c[4] + c[5] * r) + r2 * (c[6] + c[7] * r);
  return low + r4 * (high + r4 * c[8]);
}

// 2^y for y whose result lies in float range (or just beyond it on either side).
inline float exp2_to_float(double y) noexcept {
  if (y != y) return static_cast<float>(y);
  if (y >= 129.0) return std::numeric_limits<float>::infinity();
  if (y < -152.0) return 0.0f;
  const Rounded k = round_to_int(y);
  return static_cast<float>(exp2_fraction_short(y - k.value) * power_of_two(k.integer));
}

// ln x for a positive finite float x widened to double: x = 2^e m with m in
// [1, 2), m = c_j (1 + r) for the nearest centre c_j = 1 + j / 64 (j = 0..64,
// read from the top mantissa bits), so |r| <= 1/128 and a short series serves.
// The end centres 1 and 2 are exact, so results near x = 1 keep their precision.
struct LogTable {
  double inverse[65]{};     // 1 / c_j, rounded
  double log_centre[65]{};  // -ln(inverse[j]), so that the rounding of the inverse cancels
  constexpr LogTable() {
    for (int j = 0; j <= 64; ++j) {
      inverse[j] = 1.0 / (1.0 + j / 64.0);
      const Split s = split(inverse[j]);
      log_centre[j] = -(static_cast<double>(s.e) * LN2 + log_near_one(s.m));
    }
  }
};
inline constexpr LogTable LOG_TABLE{};

struct LogParts {
  double e;        // the power of two
  double ln_m;     // ln of the mantissa in [1, 2)
};
inline LogParts log_parts_of_float(double x) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const double e = static_cast<double>(static_cast<std::int64_t>((bits >> 52) & 0x7ff) - 1023);
  const double m = std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  const std::size_t j = static_cast<std::size_t>((((bits >> 45) & 127) + 1) >> 1);
  const double r = m * LOG_TABLE.inverse[j] - 1.0;
  const double r2 = r * r;
  const double tail = (-0.5 + r * RECIP.integer[3]) + r2 * (-0.25 + r * RECIP.integer[5]);
  return {e, LOG_TABLE.log_centre[j] + (r + r2 * tail)};
}

inline double log_for_float(double x) noexcept {
  const LogParts p = log_parts_of_float(x);
  return p.e * LN2 + p.ln_m;
}
inline double log2_for_float(double x) noexcept {
  const LogParts p = log_parts_of_float(x);
  return p.e + p.ln_m * LOG2E;
}

}  // namespace detail

inline float exp2(float x) noexcept { return detail::exp2_to_float(static_cast<double>(x)); }
inline float exp(float x) noexcept {
  if (x != x) return x;
  return detail::exp2_to_float(static_cast<double>(x) * detail::LOG2E);
}
inline float expm1(float x) noexcept { return static_cast<float>(expm1(static_cast<double>(x))); }
inline float log(float x) noexcept {
  float special;
  if (detail::log_special(x, special)) return special;
  return static_cast<float>(detail::log_for_float(static_cast<double>(x)));
}
inline float log2(float x) noexcept {
  float special;
  if (detail::log_special(x, special)) return special;
  return static_cast<float>(detail::log2_for_float(static_cast<double>(x)));
}
inline float log1p(float x) noexcept {
  if (x != x) return x;
  const double y = static_cast<double>(x);
  if (detail::abs(y) < 0x1p-28) return x;  // ln(1 + x) = x - x^2 / 2 rounds to x
  const double u = 1.0 + y;                 // exact for every float x above 2^-28
  if (u <= 0.0) return u == 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
  if (u == detail::DOUBLE_INFINITY) return x;
  return static_cast<float>(detail::log_for_float(u));
}
inline float pow(float x, float y) noexcept {
  if (y == 0.0f || x == 1.0f) return 1.0f;
  if (x != x || y != y || x < 0.0f) return std::numeric_limits<float>::quiet_NaN();
  if (x == 0.0f) return y > 0.0f ? 0.0f : std::numeric_limits<float>::infinity();
  if (x == std::numeric_limits<float>::infinity()) return y > 0.0f ? x : 0.0f;
  return detail::exp2_to_float(static_cast<double>(y) * detail::log2_for_float(static_cast<double>(x)));
}
inline float sin(float x) noexcept { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) noexcept { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) noexcept { return static_cast<float>(tan(static_cast<double>(x))); }
inline float tanh(float x) noexcept { return static_cast<float>(tanh(static_cast<double>(x))); }

// A cheaper 2^x in single precision for pitch and gain curves: a fifth-degree
// polynomial on the fraction, relative error below 9e-5, exact at integers.
inline float exp2_coarse(float x) noexcept {
  if (x != x) return x;
  if (x >= 128.0f) return std::numeric_limits<float>::infinity();
  if (x <= -150.0f) return 0.0f;
  // floor(x) through the integer part (exact for -150 < x < 128).
  const int whole = static_cast<int>(x);
  const int e = static_cast<float>(whole) > x ? whole - 1 : whole;
  const float fl = static_cast<float>(e);
  const float f = x - fl;
  const float poly =
      1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.05550411f + f * (0.0096181296f + 0.0013333599f * f))));
  // poly lies in [1, 2): with a normal power of two the product is exact.
  if (e >= -126 && e <= 127) return poly * std::bit_cast<float>(static_cast<std::uint32_t>(e + 127) << 23);
  // Below the normal range: one rounding into the subnormals.
  return poly * std::bit_cast<float>(static_cast<std::uint32_t>(e + 24 + 127) << 23) * 0x1p-24f;
}

}  // namespace tarvik::dsp::portable
