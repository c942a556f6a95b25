#pragma once

// Steep 2x resampling filters: a 1:2 interpolator and a 2:1 decimator built on
// one 85-tap low-latency lowpass prototype (steep_taps.h) whose transition lies
// just below the lower rate's Nyquist frequency. Both keep their history in a
// mirrored ring (every slot written twice, one ring length apart), so the newest
// samples are always contiguous and each output is one fixed-length dot product
// without a wrap inside it.
//
// Both are plain values: all zeros when made, zero them again ( = {} ) to restart.

#include <array>
#include <cstddef>
#include <emmintrin.h>

#include "tarvik-dsp/steep_taps.h"

namespace tarvik::dsp {

namespace steep_detail {

inline constexpr std::size_t TAP_COUNT = 85;
// Padded with zeros to whole groups of SSE2 vectors, so several independent
// partial sums keep the adder busy.
inline constexpr std::size_t PADDED_TAPS = 96;  // the prototype: 4 partial sums of 6 vectors
inline constexpr std::size_t PHASE_TAPS = 48;   // one polyphase half: 2 partial sums of 6 vectors

struct PrototypeTaps {
  alignas(16) float h[PADDED_TAPS];
};

struct PolyphaseTaps {
  alignas(16) float earlier[PHASE_TAPS];  // 2·h[0], 2·h[2], ..., 2·h[84], then zeros
  alignas(16) float later[PHASE_TAPS];    // 2·h[1], 2·h[3], ..., 2·h[83], then zeros
};

inline constexpr PrototypeTaps prototype_taps() {
  PrototypeTaps t{};
  for (std::size_t k = 0; k < TAP_COUNT; ++k) t.h[k] = STEEP_TAPS[k];
  return t;
}

inline constexpr PolyphaseTaps polyphase_taps() {
  PolyphaseTaps t{};
  for (std::size_t k = 0; k < 43; ++k) t.earlier[k] = 2.0f * STEEP_TAPS[2 * k];
  for (std::size_t k = 0; k < 42; ++k) t.later[k] = 2.0f * STEEP_TAPS[2 * k + 1];
  return t;
}

inline constexpr PrototypeTaps PROTOTYPE = prototype_taps();
inline constexpr PolyphaseTaps POLYPHASE = polyphase_taps();

// Sum of four lanes in a fixed order, so every build rounds alike.
inline float horizontal_sum(__m128 v) noexcept {
  alignas(16) float lane[4];
  _mm_store_ps(lane, v);
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

}  // namespace steep_detail

// 2:1 decimator: two consecutive double-rate samples in, one single-rate sample out.
struct SteepDownsampler {
  static constexpr std::size_t SLOTS = 85;

  // 85 slots written twice (at i and i + 85), plus zero padding read by the last vectors.
  alignas(16) std::array<float, 2 * SLOTS + 10> history{};
  std::size_t position = 0;  // slot of the newest sample

  // `first` is the earlier of the two samples.
  float process(float first, float second) noexcept {
    position = position == 0 ? SLOTS - 1 : position - 1;
    history[position] = first;
    history[position + SLOTS] = first;
    position = position == 0 ? SLOTS - 1 : position - 1;
    history[position] = second;
    history[position + SLOTS] = second;

    // h[0] on the newest sample (second), h[1] on first, h[2] on the previous call's second, ...
    const float* x = history.data() + position;
    const float* h = steep_detail::PROTOTYPE.h;
    __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps(), acc2 = _mm_setzero_ps(), acc3 = _mm_setzero_ps();
    for (std::size_t k = 0; k < steep_detail::PADDED_TAPS; k += 16) {
      acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_load_ps(h + k), _mm_loadu_ps(x + k)));
      acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_load_ps(h + k + 4), _mm_loadu_ps(x + k + 4)));
      acc2 = _mm_add_ps(acc2, _mm_mul_ps(_mm_load_ps(h + k + 8), _mm_loadu_ps(x + k + 8)));
      acc3 = _mm_add_ps(acc3, _mm_mul_ps(_mm_load_ps(h + k + 12), _mm_loadu_ps(x + k + 12)));
    }
    return steep_detail::horizontal_sum(_mm_add_ps(_mm_add_ps(acc0, acc1), _mm_add_ps(acc2, acc3)));
  }
};

// The two double-rate samples one single-rate sample becomes, earlier first.
struct SteepPair {
  float earlier;
  float later;
};

// 1:2 interpolator: one single-rate sample in, two double-rate samples out.
struct SteepUpsampler {
  static constexpr std::size_t SLOTS = 48;

  // 48 slots written twice (at i and i + 48); reads never pass index 94.
  alignas(16) std::array<float, 2 * SLOTS> history{};
  std::size_t position = 0;  // slot of the newest sample

  SteepPair process(float x) noexcept {
    position = position == 0 ? SLOTS - 1 : position - 1;
    history[position] = x;
    history[position + SLOTS] = x;

    const float* in = history.data() + position;
    const float* he = steep_detail::POLYPHASE.earlier;
    const float* hl = steep_detail::POLYPHASE.later;
    __m128 e0 = _mm_setzero_ps(), e1 = _mm_setzero_ps(), l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps();
    for (std::size_t k = 0; k < steep_detail::PHASE_TAPS; k += 8) {
      const __m128 v0 = _mm_loadu_ps(in + k);
      const __m128 v1 = _mm_loadu_ps(in + k + 4);
      e0 = _mm_add_ps(e0, _mm_mul_ps(_mm_load_ps(he + k), v0));
      e1 = _mm_add_ps(e1, _mm_mul_ps(_mm_load_ps(he + k + 4), v1));
      l0 = _mm_add_ps(l0, _mm_mul_ps(_mm_load_ps(hl + k), v0));
      l1 = _mm_add_ps(l1, _mm_mul_ps(_mm_load_ps(hl + k + 4), v1));
    }
    return {steep_detail::horizontal_sum(_mm_add_ps(e0, e1)), steep_detail::horizontal_sum(_mm_add_ps(l0, l1))};
  }
};

}  // namespace tarvik::dsp
