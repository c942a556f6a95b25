#pragma once

// The draws and single-precision arithmetic every random recipe is written
// in. Each draw is one xorshift* step of the caller's generator state; all
// arithmetic is float, one rounding per operation in the order written, so a
// seed gives the same patch bit for bit on every build.

#include <cstdint>
#include <span>

#include "mosswork/random/random.h"

namespace korvo::random_draw {

// A float in [0, 1) with 24 bits.
inline float unit(std::uint64_t& rng) noexcept { return mosswork::unit_from_output(mosswork::xorshift_step(rng)); }

// An index in [0, n) (the output word modulo n).
inline std::uint64_t index(std::uint64_t& rng, std::uint64_t n) noexcept { return mosswork::xorshift_step(rng) % n; }

inline bool chance(std::uint64_t& rng, float p) noexcept { return unit(rng) < p; }

// The difference is rounded first: lerp(0.2, 0.6, t) scales t by 0.40000004.
inline float lerp(float a, float b, float t) noexcept {
  const float span = b - a;
  return a + span * t;
}

inline float clamp_unit(float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// `m` moved by up to +-0.1 with a given unit value, kept in 0..1.
inline float jitter_with(float u, float m) noexcept { return clamp_unit((u * 0.2f - 0.1f) + m); }
inline float jitter(std::uint64_t& rng, float m) noexcept { return jitter_with(unit(rng), m); }

// (b / a)^t * a, the ratio rounded first.
float log_lerp(float a, float b, float t) noexcept;

// 2^x in the project's portable single precision.
float exp2(float x) noexcept;

inline float range(std::uint64_t& rng, float a, float b) noexcept { return lerp(a, b, unit(rng)); }
inline float log_range(std::uint64_t& rng, float a, float b) noexcept { return log_lerp(a, b, unit(rng)); }

// A weighted choice over a recipe's own table, by one unit draw (or by a
// unit value drawn earlier, where a recipe says so).
template <typename Entry, std::size_t N>
const Entry& choose(float u, const Entry (&table)[N]) noexcept {
  return mosswork::weighted_walk(u, std::span<const Entry>(table));
}
template <typename Entry, std::size_t N>
const Entry& choose(std::uint64_t& rng, const Entry (&table)[N]) noexcept {
  return choose(unit(rng), table);
}

// Tables of plain values: (value, weight).
using Weighted = mosswork::WeightedItem;

}  // namespace korvo::random_draw
