/*
 * Checks the portable math functions against the C library run in double precision. Each function
 * is swept over its range twice: in float, counting results more than one float ulp off, and in
 * double, tracking the worst relative error. Exact special values follow (zeros, infinities, NaN
 * and the sign of zero), then the coarse exp2 curve. Last, a fixed sweep of every function is
 * folded into a fingerprint and compared with a constant, so a result whose bits differ between
 * builds fails.
 */
#include "tarvik-dsp/portable_math.h"

#include "support/testing/fingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvik::dsp {
namespace {

namespace pm = portable;

constexpr float FLOAT_INFINITY = std::numeric_limits<float>::infinity();
constexpr double DOUBLE_INFINITY = std::numeric_limits<double>::infinity();

// One row of the sweep table; the float and double overloads share a name and are chosen by the
// member's pointer type.
struct Function {
  const char* name;
  float (*portable_f)(float);
  double (*portable_d)(double);
  double (*reference)(double);  // the C library in double precision, as a yardstick
  double lo, hi;                // the swept range
  bool log_spaced;              // sweep lo..hi geometrically (both positive)
  double absolute_floor;        // error allowance near zeros of the function (relative to its scale)
};

// In the float check the floor adds floor·1e-9 to the one-ulp allowance, which matters only for
// sin, cos and tan, whose values near zero have tiny ulps. In the double check it bounds the
// divisor from below.
const Function FUNCTIONS[] = {
    {"exp2", pm::exp2, pm::exp2, [](double x) { return std::exp2(x); }, -149.0, 127.0, false, 0.0},
    {"exp", pm::exp, pm::exp, [](double x) { return std::exp(x); }, -103.0, 88.0, false, 0.0},
    {"expm1", pm::expm1, pm::expm1, [](double x) { return std::expm1(x); }, -20.0, 20.0, false, 0.0},
    {"log", pm::log, pm::log, [](double x) { return std::log(x); }, 1e-38, 3e38, true, 1e-300},
    {"log2", pm::log2, pm::log2, [](double x) { return std::log2(x); }, 1e-45, 3e38, true, 1e-300},
    {"log1p", pm::log1p, pm::log1p, [](double x) { return std::log1p(x); }, 1e-30, 1e30, true, 0.0},
    {"sin", pm::sin, pm::sin, [](double x) { return std::sin(x); }, -1000.0, 1000.0, false, 1.0},
    {"cos", pm::cos, pm::cos, [](double x) { return std::cos(x); }, -1000.0, 1000.0, false, 1.0},
    {"tan", pm::tan, pm::tan, [](double x) { return std::tan(x); }, -1.55, 1.55, false, 1.0},
    {"tanh", pm::tanh, pm::tanh, [](double x) { return std::tanh(x); }, -30.0, 30.0, false, 0.0},
};

// t runs from 0 to 1 as i runs from 0 to n-1. With n = 40001 and i = 20000, t = 0.5: linear sin
// gives 0, and log-spaced log gives sqrt(1e-38·3e38) ≈ 1.73.
double sweep_point(const Function& f, int i, int n) {
  const double t = static_cast<double>(i) / (n - 1);
  if (f.log_spaced) return f.lo * std::pow(f.hi / f.lo, t);
  return f.lo + (f.hi - f.lo) * t;
}

// The gap from |v| rounded to float up to the next float, e.g. 2^-23 ≈ 1.19e-7 at v = 1.
float float_ulp(double v) {
  const float a = std::fabs(static_cast<float>(v));
  return std::nextafter(a, FLOAT_INFINITY) - a;
}

TEST(PortableMath, MatchesTheCLibraryWithinOneFloatUlpAndAFewDoubleUlps) {
  constexpr int n = 40001;
  for (const Function& f : FUNCTIONS) {
    SCOPED_TRACE(f.name);
    int float_misses = 0;
    double worst_double = 0.0;
    for (int i = 0; i < n; ++i) {
      // The reference is evaluated at the float-rounded input, so only the function's own error is
      // measured.
      const float xf = static_cast<float>(sweep_point(f, i, n));
      const double ref_f = f.reference(xf);
      const float got_f = f.portable_f(xf);
      // Written as a negated comparison so that a NaN result also counts as a miss.
      if (!(std::fabs(got_f - ref_f) <= float_ulp(ref_f) + f.absolute_floor * 1e-9)) {
        // Only the first three misses are printed; the count keeps going.
        if (++float_misses <= 3) ADD_FAILURE() << "x = " << xf << ": " << got_f << " vs " << ref_f;
      }
      // The relative nudge of 1e-9 moves the double input off the float grid, so its low bits are
      // exercised too.
      const double x = sweep_point(f, i, n) * (1.0 + 1e-9);
      const double ref = f.reference(x);
      const double scale = std::fmax(std::fabs(ref), f.absolute_floor);
      worst_double = std::fmax(worst_double, std::fabs(f.portable_d(x) - ref) / scale);
    }
    EXPECT_EQ(float_misses, 0);
    // 6e-16 is about 2.7 double ulps at 1 (2^-52 ≈ 2.22e-16).
    EXPECT_LT(worst_double, 6e-16);
  }
}

TEST(PortableMath, PowMatchesTheCLibraryForPositiveBases) {
  int misses = 0;
  for (double base : {1e-6, 0.025, 0.5, 0.999, 1.5, 2.0, 10.0, 123.456, 1e6}) {
    for (int i = -200; i <= 200; ++i) {
      const float xf = static_cast<float>(base), yf = static_cast<float>(i) * 0.0371f;
      const double ref = std::pow(static_cast<double>(xf), static_cast<double>(yf));
      // An exact result past the float maximum must come back as infinity, e.g. 1e6^7.42 ≈
      // 10^44.5.
      const bool overflows = ref > std::numeric_limits<float>::max();
      if (!(overflows ? pm::pow(xf, yf) == FLOAT_INFINITY : std::fabs(pm::pow(xf, yf) - ref) <= float_ulp(ref)) &&
          ++misses <= 3) {
        ADD_FAILURE() << base << "^" << yf << ": " << pm::pow(xf, yf) << " vs " << ref;
      }
      const double y = i * 0.0371;
      const double want = std::pow(base, y);
      // The allowance grows with the result's binary exponent: base 1e6 with y = 7.42 gives
      // |y·log2 base| ≈ 147.9, so about 3e-16·151.9 ≈ 4.6e-14 relative.
      EXPECT_NEAR(pm::pow(base, y), want, 3e-16 * (4.0 + std::fabs(y * std::log2(base))) * want);
    }
  }
  EXPECT_EQ(misses, 0);
}

TEST(PortableMath, SpecialValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"exp2(0)", pm::exp2(0.0), 1.0},       {"exp2(10)", pm::exp2(10.0), 1024.0},
      {"exp2(-1074)", pm::exp2(-1074.0), 0x1p-1074},
      {"exp2(1024)", pm::exp2(1024.0), DOUBLE_INFINITY}, {"exp2(-inf)", pm::exp2(-DOUBLE_INFINITY), 0.0},
      {"exp(0)", pm::exp(0.0), 1.0},         {"exp(1000)", pm::exp(1000.0), DOUBLE_INFINITY},
      {"exp(-1000)", pm::exp(-1000.0), 0.0}, {"log(0)", pm::log(0.0), -DOUBLE_INFINITY},
      {"log(1)", pm::log(1.0), 0.0},         {"log(inf)", pm::log(DOUBLE_INFINITY), DOUBLE_INFINITY},
      {"log2(8)", pm::log2(8.0), 3.0},       {"log2(2^-1074)", pm::log2(0x1p-1074), -1074.0},
      {"log1p(-1)", pm::log1p(-1.0), -DOUBLE_INFINITY}, {"log1p(1e-300)", pm::log1p(1e-300), 1e-300},
      {"pow(0, 2)", pm::pow(0.0, 2.0), 0.0}, {"pow(0, -1)", pm::pow(0.0, -1.0), DOUBLE_INFINITY},
      {"pow(5, 0)", pm::pow(5.0, 0.0), 1.0}, {"pow(1, nan)", pm::pow(1.0, nan), 1.0},
      {"sin(0)", pm::sin(0.0), 0.0},         {"cos(0)", pm::cos(0.0), 1.0},
      {"tanh(40)", pm::tanh(40.0), 1.0},     {"tanh(-40)", pm::tanh(-40.0), -1.0},
      {"tanh(inf)", pm::tanh(DOUBLE_INFINITY), 1.0},     {"sin(1e-300)", pm::sin(1e-300), 1e-300},
  };
  // Exact equality throughout; -0.0 equals 0.0 here, so the sign of zero is checked separately
  // below.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  const struct {
    const char* what;
    float got, want;
  } float_cases[] = {
      {"exp2(128)", pm::exp2(128.0f), FLOAT_INFINITY},     {"exp2(-149)", pm::exp2(-149.0f), 0x1p-149f},
      {"exp2(-160)", pm::exp2(-160.0f), 0.0f},    {"exp(-200)", pm::exp(-200.0f), 0.0f},
      {"exp(100)", pm::exp(100.0f), FLOAT_INFINITY},       {"log2(0)", pm::log2(0.0f), -FLOAT_INFINITY},
      {"log2(2^-149)", pm::log2(0x1p-149f), -149.0f}, {"log(inf)", pm::log(FLOAT_INFINITY), FLOAT_INFINITY},
      {"log1p(-1)", pm::log1p(-1.0f), -FLOAT_INFINITY},    {"log1p(1e-30)", pm::log1p(1e-30f), 1e-30f},
      {"pow(0, -1)", pm::pow(0.0f, -1.0f), FLOAT_INFINITY}, {"pow(inf, -2)", pm::pow(FLOAT_INFINITY, -2.0f), 0.0f},
      {"pow(4, 0.5)", pm::pow(4.0f, 0.5f), 2.0f},
  };
  for (const auto& c : float_cases) EXPECT_EQ(c.got, c.want) << c.what;
  // NaN never compares equal, so domain errors and NaN propagation are checked with isnan.
  for (float v : {pm::log(-1.0f), pm::log2(-0.5f), pm::log1p(-2.0f), pm::pow(-2.0f, 0.5f), pm::exp(NAN)}) {
    EXPECT_TRUE(std::isnan(v));
  }
  for (double v : {pm::log(-1.0), pm::log2(-1.0), pm::log1p(-2.0), pm::pow(-2.0, 0.5), pm::sin(DOUBLE_INFINITY), pm::cos(nan),
                   pm::tan(-DOUBLE_INFINITY), pm::exp(nan), pm::tanh(nan)}) {
    EXPECT_TRUE(std::isnan(v));
  }
  // These signbit checks catch a function returning +0 for -0, which the equality checks cannot
  // see.
  EXPECT_TRUE(std::signbit(pm::tanh(-0.0)));
  EXPECT_TRUE(std::signbit(pm::sin(-0.0)));
}

TEST(PortableMath, CoarseExp2IsExactAtIntegersAndCloseBetween) {
  // Exact at every integer power from the smallest float subnormal, 2^-149, up to 2^127.
  for (int k = -149; k <= 127; ++k) EXPECT_EQ(pm::exp2_coarse(static_cast<float>(k)), std::ldexp(1.0f, k)) << k;
  double worst = 0.0;
  for (int i = 0; i <= 100000; ++i) {
    const float x = -30.0f + 60.0f * static_cast<float>(i) / 100000.0f;
    worst = std::fmax(worst, std::fabs(pm::exp2_coarse(x) / std::exp2(static_cast<double>(x)) - 1.0));
  }
  EXPECT_LT(worst, 9e-5);
  // The lower bound checks that the coarse curve's error is really present, between 1e-5 and 9e-5.
  EXPECT_GT(worst, 1e-5);  // it is the coarse curve, not the accurate one
  EXPECT_EQ(pm::exp2_coarse(128.0f), FLOAT_INFINITY);
  // 2^-150 is below the smallest subnormal, so the result must be zero.
  EXPECT_EQ(pm::exp2_coarse(-150.0f), 0.0f);
  EXPECT_TRUE(std::isnan(pm::exp2_coarse(std::numeric_limits<float>::quiet_NaN())));
}

// Every function over a fixed sweep, folded into one fingerprint. The native and
// the Windows test runs compare it with the same constant, so a result that
// depended on the build's C library would fail one of them.
std::uint64_t fingerprint() {
  mosswork::testing::Fingerprint h;
  for (int i = 0; i < 4096; ++i) {
    // t runs from -32 at i = 0 to about 36.08 at i = 4095; the 0.001·i term keeps points off the
    // multiples of 1/64.
    const double t = (i - 2048) / 64.0 + 0.001 * i;
    const float tf = static_cast<float>(t);
    for (double v : {pm::exp2(t), pm::exp(t), pm::expm1(t), pm::sin(t), pm::cos(t), pm::tan(t), pm::tanh(t),
                     pm::log(std::fabs(t)), pm::log2(std::fabs(t)), pm::log1p(std::fabs(t)),
                     pm::pow(std::fabs(t), 0.37 * t)}) {
      h.add(v);
    }
    for (float v : {pm::exp2(tf), pm::exp(tf), pm::sin(tf), pm::cos(tf), pm::tan(tf), pm::tanh(tf),
                    pm::log2(std::fabs(tf)), pm::log1p(std::fabs(tf)), pm::pow(std::fabs(tf), 0.37f * tf),
                    pm::exp2_coarse(tf)}) {
      h.add(v);
    }
  }
  return h.value();
}

TEST(PortableMath, SameBitsOnEveryBuild) { EXPECT_EQ(fingerprint(), 0x7dd0f9880bef6aull); }

}  // namespace
}  // namespace tarvik::dsp
