/*
 * Pins the edge cases of the conversion helpers. NaN casts to 0 and infinities or out-of-range
 * values saturate at the target type's limits. A cast truncates toward zero, rounding breaks ties
 * away from zero, and floor always goes down.
 */
#include "support/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace mosswork {
namespace {

TEST(SaturatingCast, NanIsZeroAndOutOfRangeSaturates) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(saturating_cast<int32_t>(nan), 0);
  EXPECT_EQ(saturating_cast<int32_t>(inf), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(saturating_cast<int32_t>(-inf), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(saturating_cast<uint8_t>(-3.5f), 0);
  EXPECT_EQ(saturating_cast<uint8_t>(300.0), 255);
  EXPECT_EQ(saturating_cast<int64_t>(1e30), std::numeric_limits<int64_t>::max());
  // Truncation toward zero, unlike saturating_floor, which takes -0.25 to -1.
  EXPECT_EQ(saturating_cast<int32_t>(-2.9), -2);
  EXPECT_EQ(saturating_round<int32_t>(2.5), 3);
  EXPECT_EQ(saturating_round<int32_t>(-2.5), -3);
  EXPECT_EQ(saturating_floor<int32_t>(-0.25f), -1);
}

TEST(ClampKeepNan, KeepsNanAndClampsTheRest) {
  // NaN passes through rather than being clamped to a bound, so callers can still detect it.
  EXPECT_TRUE(std::isnan(clamp_keep_nan(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0)));
  EXPECT_EQ(clamp_keep_nan(-1.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(clamp_keep_nan(2.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(clamp_keep_nan(0.25, 0.0, 1.0), 0.25);
  EXPECT_FALSE(is_finite(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(is_finite(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(is_finite(-1e30f));
}

}  // namespace
}  // namespace mosswork
