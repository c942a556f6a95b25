#pragma once

// Four single-precision lanes in one SSE2 register, and the few operations the
// oscillator kernels need on them. Every per-lane decision is a comparison mask;
// nothing here branches on lane values.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace korvo::lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));

inline F4 splat(float x) noexcept { return F4{x, x, x, x}; }

inline F4 load(const float* p) noexcept {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(float* p, F4 v) noexcept { std::memcpy(p, &v, sizeof v); }

inline I4 bits(F4 v) noexcept { return reinterpret_cast<I4>(v); }
inline F4 from_bits(I4 v) noexcept { return reinterpret_cast<F4>(v); }

// mask ? a : b, with mask lanes all ones or all zeros (as comparisons give them).
inline F4 select(I4 mask, F4 a, F4 b) noexcept {
  return from_bits((mask & bits(a)) | (~mask & bits(b)));
}

// 1.0 where the mask is set, 0.0 elsewhere: the [condition] factor of the formulas.
inline F4 one_if(I4 mask) noexcept { return from_bits(mask & bits(splat(1.0f))); }

inline F4 abs(F4 v) noexcept { return from_bits(bits(v) & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }

// minps/maxps: when a lane of `a` is NaN the lane of `b` is returned.
inline F4 min(F4 a, F4 b) noexcept { return _mm_min_ps(a, b); }
inline F4 max(F4 a, F4 b) noexcept { return _mm_max_ps(a, b); }

inline bool any(I4 mask) noexcept { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }

// True (all ones) for finite lanes.
inline I4 finite(F4 v) noexcept { return (v - v) == splat(0.0f); }

// floor() of every lane with SSE2 only: truncate, then step down where the
// truncation rounded up. Lanes of magnitude 2^23 and more are integers already.
inline F4 floor(F4 v) noexcept {
  const F4 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
  const F4 down = t - one_if(t > v);
  return select(abs(v) < splat(8388608.0f), down, v);
}

inline float lane(F4 v, int i) noexcept { return v[i]; }

}  // namespace korvo::lanes
