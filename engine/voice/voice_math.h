#pragma once

// The voice's own arithmetic: scalar helpers that compute alike on both builds, and the
// four-lane kernels the sources, filter and block control share.
// Everything here is inline and internal to the voice bank.

#include "engine/korvo_dsp/poly/lanes.h"
#include "engine/korvo_dsp/poly/shapes.h"
#include "engine/korvo_dsp/poly/oscillator.h"
#include "support/convert.h"
#include "tarvik-dsp/portable_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace korvo {

namespace voice_math {

// Transcendentals that give the same bits on every build.
namespace pm = tarvik::dsp::portable;

using lanes::F4;
using lanes::I4;
using lanes::splat;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float SQRT2 = std::numbers::sqrt2_v<float>;
constexpr float TANH_LIMIT = 4.3731f;
constexpr float TANH_MAX = 0.9992815f;
constexpr float FAR_LANE_TIME = 3.4028235e38f;

// std::fmin and std::fmax as the C library computes them (a NaN operand gives the other one;
// equal operands give the second), inline on both targets.
inline float minf(float a, float b) noexcept {
  if (b != b) return a;
  if (a != a) return b;
  return a < b ? a : b;
}
inline float maxf(float a, float b) noexcept {
  if (b != b) return a;
  if (a != a) return b;
  return a > b ? a : b;
}

inline float clampf(float x, float lo, float hi) noexcept { return minf(maxf(x, lo), hi); }

// A pure function of x reused while x keeps its bits.
template <typename F>
inline float memo(std::uint32_t& last_x, float& last_y, float x, F f) noexcept {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  if (bits != last_x) {
    last_x = bits;
    last_y = f(x);
  }
  return last_y;
}

inline float finite_or_zero(float x) noexcept { return mosswork::is_finite(x) ? x : 0.0f; }

// Clamped rational tanh, four lanes.
inline F4 tanh4(F4 x) noexcept {
  const F4 c = lanes::min(lanes::max(x, splat(-TANH_LIMIT)), splat(TANH_LIMIT));
  const F4 c2 = c * c;
  const F4 c4 = c2 * c2;
  const F4 num = splat(10395.0f) + splat(1260.0f) * c2 + splat(21.0f) * c4;
  const F4 den = splat(10395.0f) + splat(4725.0f) * c2 + splat(210.0f) * c4 + c4 * c2;
  return c * num / den;
}

// First harmonic of a naive wave at phase phi (pulse width w).
inline F4 fundamental(Waveform wave, F4 phi, F4 w) noexcept {
  using shapes::blend_sine;
  switch (wave) {
    case Waveform::Triangle:
      return splat(-0.8105694f) * blend_sine(phi + splat(0.25f));
    case Waveform::Saw:
      return splat(-0.63661975f) * blend_sine(phi);
    case Waveform::Pulse: {
      const F4 half = w / splat(2.0f);
      return splat(1.2732395f) * blend_sine(half) * blend_sine((phi - half) + splat(0.25f));
    }
    case Waveform::Sine:
      break;
  }
  return splat(0.0f);
}

inline float fundamental_gain(float inc) noexcept {
  const float x = PI * inc;
  const float s = pm::sin(x) / x;
  const float s2 = s * s;
  return s2 * s2;
}

inline bool is_sine_or_triangle(Waveform w) noexcept { return w == Waveform::Sine || w == Waveform::Triangle; }

// 2^x as the voice evaluates pitches: 2^floor(x) times a fifth-order polynomial of
// the fraction; +inf from 128, 0 from -150, NaN kept.
inline float voice_exp2(float x) noexcept { return pm::exp2_coarse(x); }

// voice_exp2 of four lanes, the same bits lane by lane.
inline F4 voice_exp2_4(F4 x) noexcept {
  const I4 nan = x != x;
  const I4 high = x >= splat(128.0f);
  const I4 low = x <= splat(-150.0f);
  const F4 xs = lanes::select(nan | high | low, splat(0.0f), x);
  const I4 whole = lanes::truncate(xs);
  const I4 e = whole + (lanes::to_float(whole) > xs);
  const F4 fl = lanes::to_float(e);
  const F4 f = xs - fl;
  const F4 poly =
      splat(1.0f) +
      f * (splat(0.69314718f) +
           f * (splat(0.24022651f) + f * (splat(0.05550411f) + f * (splat(0.0096181296f) + splat(0.0013333599f) * f))));
  F4 r = poly * lanes::from_bits((e + 127) << 23);
  const I4 subnormal = e < -126;
  if (lanes::any(subnormal)) {
    for (int l = 0; l < 4; ++l) {
      if (subnormal[l] != 0) r[l] = voice_exp2(xs[l]);
    }
  }
  r = lanes::select(low, splat(0.0f), r);
  r = lanes::select(high, splat(std::numeric_limits<float>::infinity()), r);
  return lanes::select(nan, x, r);
}

// maxf(a, x) and minf(a, x) of four lanes for a constant a that is not NaN.
inline F4 max_with(float a, F4 x) noexcept {
  const F4 av = splat(a);
  return lanes::select(x != x, av, lanes::select(av > x, av, x));
}
inline F4 min_with(float a, F4 x) noexcept {
  const F4 av = splat(a);
  return lanes::select(x != x, av, lanes::select(av < x, av, x));
}

// The clamped rational tanh of the voice (never beyond 0.9992815 in magnitude).
inline float voice_tanh(float x) noexcept { return lanes::lane(tanh4(splat(x)), 0); }

}  // namespace voice_math
}  // namespace korvo
