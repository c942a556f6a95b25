#pragma once

// Four single-precision lanes in one SSE2 register, and the few operations the
// voice kernels need on them. Every per-lane decision is a comparison mask;
// nothing here branches on lane values. The SSE intrinsics live here and only here.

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
inline bool all(I4 mask) noexcept { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xF; }

// True (all ones) for finite lanes.
inline I4 finite(F4 v) noexcept { return (v - v) == splat(0.0f); }

// Truncation toward zero to integers (cvttps), and integers to floats (cvtdq2ps).
inline I4 truncate(F4 v) noexcept { return reinterpret_cast<I4>(_mm_cvttps_epi32(v)); }
inline F4 to_float(I4 v) noexcept { return _mm_cvtepi32_ps(reinterpret_cast<__m128i>(v)); }

// floor() of every lane with SSE2 only: truncate, then step down where the
// truncation rounded up. Lanes of magnitude 2^23 and more are integers already.
inline F4 floor(F4 v) noexcept {
  const F4 t = to_float(truncate(v));
  const F4 down = t - one_if(t > v);
  return select(abs(v) < splat(8388608.0f), down, v);
}

inline float lane(F4 v, int i) noexcept { return v[i]; }

// Rows a..d become columns: afterwards a holds lane 0 of every input, b lane 1, and so on.
inline void transpose(F4& a, F4& b, F4& c, F4& d) noexcept {
  __m128 r0 = a, r1 = b, r2 = c, r3 = d;
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  a = r0;
  b = r1;
  c = r2;
  d = r3;
}

// Two 64-bit integer lanes, for generators that keep 64-bit state per voice.
using W2 = __m128i;

inline W2 load_w2(const std::uint64_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint64_t* p, W2 v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// One xorshift64 step (13, 7, 17) of each lane.
inline W2 xorshift64(W2 x) noexcept {
  x = _mm_xor_si128(x, _mm_slli_epi64(x, 13));
  x = _mm_xor_si128(x, _mm_srli_epi64(x, 7));
  return _mm_xor_si128(x, _mm_slli_epi64(x, 17));
}

// Low 64 bits of x * c for each lane, from 32-bit products.
inline W2 multiply_low64(W2 x, std::uint64_t c) noexcept {
  const __m128i c_lo = _mm_set1_epi64x(static_cast<long long>(c & 0xFFFFFFFFu));
  const __m128i c_hi = _mm_set1_epi64x(static_cast<long long>(c >> 32));
  const __m128i lo = _mm_mul_epu32(x, c_lo);
  const __m128i cross = _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), c_lo), _mm_mul_epu32(x, c_hi));
  return _mm_add_epi64(lo, _mm_slli_epi64(cross, 32));
}

// The sum of the four signed 16-bit words of each 64-bit lane of a, then of b, as four floats
// (a's lanes first).
inline F4 word_sums(W2 a, W2 b) noexcept {
  auto sums = [](W2 y) {
    const __m128i pairs = _mm_madd_epi16(y, _mm_set1_epi16(1));
    return _mm_shuffle_epi32(_mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32)), _MM_SHUFFLE(3, 3, 2, 0));
  };
  return _mm_cvtepi32_ps(_mm_unpacklo_epi64(sums(a), sums(b)));
}

}  // namespace korvo::lanes
