#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace mosswork {

// Float-to-integer conversion that never has undefined behaviour:
// NaN maps to 0, values beyond the target's range saturate, the rest truncate toward zero.
template <typename Int, typename Float>
constexpr Int saturating_cast(Float value) noexcept {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  if (value != value) return Int{0};
  // Compare in long double so the bounds are exact for 64-bit integers.
  const long double v = static_cast<long double>(value);
  constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Rounded to nearest (ties away from zero), then saturated.
template <typename Int, typename Float>
inline Int saturating_round(Float value) noexcept {
  return saturating_cast<Int>(std::round(value));
}

// Rounded down, then saturated.
template <typename Int, typename Float>
inline Int saturating_floor(Float value) noexcept {
  return saturating_cast<Int>(std::floor(value));
}

// Clamp that keeps NaN as NaN (std::clamp's comparisons would pass it through
// only by accident of argument order). The caller decides what NaN means.
template <typename Float>
constexpr Float clamp_keep_nan(Float value, Float lo, Float hi) noexcept {
  if (value != value) return value;
  return value < lo ? lo : (value > hi ? hi : value);
}

template <typename Float>
constexpr bool is_finite(Float value) noexcept {
  return value - value == Float{0};
}

}  // namespace mosswork
