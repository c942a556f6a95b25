/*
 * Shared helpers for the effects tests: a two-channel buffer, a seeded noise source, a driver that
 * feeds a one-frame unit across a buffer in place, and measures over index spans. The span
 * measures stop at the vector's end, so an end past the data is allowed.
 */
#pragma once

// Signal helpers for the effects tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "support/testing/sound_measures.h"

namespace korvo::testing {

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
  explicit Stereo(std::size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
  std::size_t size() const { return left.size(); }
};

using mosswork::testing::sine;

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<float> noise(std::size_t n, float amplitude, std::uint32_t seed = 12345) {
  std::vector<float> out(n);
  std::uint32_t s = seed;
  for (auto& v : out) {
    s = s * 1664525u + 1013904223u;
    // s >> 8 keeps the top 24 bits (0 to 16777215). Scaled by 1/8388608 that gives 0 to just under
    // 2, so after subtracting 1 the sample lies in [-1, 1) before the amplitude is applied.
    v = amplitude * (static_cast<float>(s >> 8) * (1.0f / 8388608.0f) - 1.0f);
  }
  return out;
}

// Runs a one-frame-at-a-time unit over a stereo buffer in place.
template <typename Unit>
void run(Unit& unit, Stereo& s, std::size_t begin = 0, std::size_t end = static_cast<std::size_t>(-1)) {
  // The default end has all bits set, so it is clipped here and run(unit, s) covers the whole
  // buffer.
  if (end > s.size()) end = s.size();
  for (std::size_t i = begin; i < end; ++i) unit.process(s.left[i], s.right[i]);
}

inline bool all_finite(const std::vector<float>& v) {
  for (float x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// ratio must be positive; a ratio of 0 gives minus infinity.
inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Index of the largest |sample| in [begin, end).
inline std::size_t peak_index(const std::vector<float>& v, std::size_t begin, std::size_t end) {
  // On an empty or out-of-range span, begin is returned unchanged.
  std::size_t best = begin;
  for (std::size_t i = begin; i < end && i < v.size(); ++i) {
    if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
  }
  return best;
}

inline double max_abs(const std::vector<float>& v, std::size_t begin, std::size_t end) {
  double m = 0.0;
  for (std::size_t i = begin; i < end && i < v.size(); ++i) m = std::fmax(m, std::fabs(v[i]));
  return m;
}

}  // namespace korvo::testing
