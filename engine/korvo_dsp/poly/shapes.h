#pragma once

// The oscillator shapes, their polynomial step and corner residuals and the
// phase helpers, four lanes at a time. Shared by the plain, phase-modulation
// and hard-sync kernels; all arithmetic is single precision, in the order the
// formulas are written.

#include "engine/korvo_dsp/poly/lanes.h"

namespace korvo::shapes {

using lanes::F4;
using lanes::I4;
using lanes::splat;

// x - 1 when x >= 1: one subtraction.
inline F4 frac1(F4 x) noexcept { return x - lanes::one_if(x >= splat(1.0f)); }

// x - floor(x), kept inside [0, 1): a result that rounds up to 1 (a tiny
// negative x) or that is not finite reads as 0.
inline F4 frac(F4 x) noexcept {
  const F4 f = x - lanes::floor(x);
  return lanes::select((f >= splat(0.0f)) & (f < splat(1.0f)), f, splat(0.0f));
}

// Phase advance: the sum less its whole cycles. For a phase in [0, 1) and an
// increment under 1 this is exactly frac1 (x - 0 or x - 1, both exact); any
// larger or negative increment still leaves the phase in [0, 1), and a phase
// that is not finite restarts at 0.
inline F4 wrap(F4 sum) noexcept {
  // The usual case, every lane in [0, 2): floor is 0 or 1, so frac is one
  // subtraction (the same bits as the general path below).
  const I4 usual = (sum >= splat(0.0f)) & (sum < splat(2.0f));
  if (lanes::all(usual)) return frac1(sum);
  return frac(sum);
}
inline F4 advance(F4 phase, F4 inc) noexcept { return wrap(phase + inc); }

// Increments used as divisors: at least 1e-12 (a NaN increment also gives 1e-12).
inline F4 guard(F4 inc) noexcept { return lanes::select(inc > splat(1e-12f), inc, splat(1e-12f)); }

// Phase measured from the wrap: negative ahead of it (p >= 0.5), positive after it.
inline F4 from_wrap(F4 p) noexcept { return p - lanes::one_if(p >= splat(0.5f)); }

inline F4 clamp2(F4 x) noexcept { return lanes::min(lanes::max(x, splat(-2.0f)), splat(2.0f)); }

// +1 for x >= 0 (and -0), -1 below.
inline F4 sgn(F4 x) noexcept { return lanes::select(x >= splat(0.0f), splat(1.0f), splat(-1.0f)); }

// Step residual for a distance a = |x| in [0, 2] samples; r(0) = 1, r(2) = 0.
inline F4 blep(F4 a) noexcept {
  const F4 near = ((splat(0.6666667f) - splat(0.25f) * a) * (a * a) - splat(1.3333334f)) * a + splat(1.0f);
  const F4 t = splat(2.0f) - a;
  const F4 t2 = t * t;
  const F4 far = (t2 * t2) * splat(0.083333336f);
  return lanes::select(a < splat(1.0f), near, far);
}

// Corner (slope change) residual for a distance a in [0, 2]; q(2) = 0.
inline F4 blamp(F4 a) noexcept {
  const F4 near =
      (((splat(0.025f) * a - splat(0.083333336f)) * (a * a) + splat(0.33333334f)) * a - splat(0.5f)) * a +
      splat(0.23333333f);
  const F4 t = splat(2.0f) - a;
  const F4 t2 = t * t;
  const F4 far = ((t2 * t2) * t) * splat(0.008333334f);
  return lanes::select(a < splat(1.0f), near, far);
}

// sin 2πp from a folded triangle and an odd polynomial (p in [0, 1)).
inline F4 pure_sine(F4 p) noexcept {
  const F4 f = splat(1.0f) - splat(4.0f) * lanes::abs(frac1(p + splat(0.25f)) - splat(0.5f));
  const F4 f2 = f * f;
  return f * (splat(1.5707964f) +
              f2 * (splat(-0.6459641f) +
                    f2 * (splat(0.079692625f) +
                          f2 * (splat(-0.004681754f) + f2 * (splat(0.00016044118f) - splat(3.598843e-6f) * f2)))));
}

// The sine through the lane's shaping polynomial c0 + c1 s + c2 s^2 + c3 s^3 + c5 s^5.
struct SineShape {
  F4 c0, c1, c2, c3, c5;
};
inline F4 shaped_sine(F4 p, const SineShape& c) noexcept {
  const F4 s = pure_sine(p);
  const F4 s2 = s * s;
  return (s2 * (c.c5 * s2 + c.c3) + c.c1) * s + (c.c2 * s2 + c.c0);
}

// Naive shapes.
inline F4 naive_saw(F4 p) noexcept { return splat(2.0f) * p - splat(1.0f); }
inline F4 naive_triangle(F4 p) noexcept {
  return splat(1.0f) - splat(4.0f) * lanes::abs(p - splat(0.5f));
}
inline F4 naive_pulse(F4 p, F4 w) noexcept {
  return (splat(1.0f) - splat(2.0f) * lanes::one_if(p >= w)) - (splat(2.0f) * w - splat(1.0f));
}

// Band-limited shapes at phase p; g is the guarded increment.
inline F4 saw(F4 p, F4 g) noexcept {
  const F4 w = from_wrap(p);
  // Two samples or more from the wrap in every lane: x clamps to +-2, where the residual is
  // 0, and the sum below is the naive saw itself (2p - 1 is never -0).
  if (lanes::all(lanes::abs(w) >= splat(2.0f) * g)) return naive_saw(p);
  const F4 x = clamp2(w / g);
  return naive_saw(p) + sgn(x) * blep(lanes::abs(x));
}

// `slope_scale` multiplies the corner residuals: the plain increment. A
// correction that is not finite (an infinite or NaN increment) counts as 0.
inline F4 triangle(F4 p, F4 slope_scale, F4 g) noexcept {
  const F4 a0 = lanes::min(lanes::abs(from_wrap(p) / g), splat(2.0f));
  const F4 ah = lanes::min(lanes::abs((p - splat(0.5f)) / g), splat(2.0f));
  const F4 corners = (splat(8.0f) * slope_scale) * (blamp(a0) - blamp(ah));
  return naive_triangle(p) + lanes::select(lanes::finite(corners), corners, splat(0.0f));
}

// Distances of a pulse's two edges: the falling edge at p = w and the rising one at the wrap.
struct PulseEdges {
  F4 falling, rising;
};
inline PulseEdges pulse_edges(F4 p, F4 w, F4 g) noexcept {
  const F4 e = frac((p - w) + splat(1.0f));
  return {clamp2(from_wrap(e) / g), clamp2(from_wrap(p) / g)};
}
inline F4 pulse(F4 p, F4 w, const PulseEdges& x) noexcept {
  return (naive_pulse(p, w) + sgn(x.falling) * blep(lanes::abs(x.falling))) - sgn(x.rising) * blep(lanes::abs(x.rising));
}
inline F4 pulse(F4 p, F4 w, F4 g) noexcept { return pulse(p, w, pulse_edges(p, w, g)); }

// sin 2πv for the first-harmonic blends: reduced to [-0.25, 0.25] cycles, then an odd polynomial.
inline F4 blend_sine(F4 v) noexcept {
  v = v - lanes::floor(v + splat(0.5f));
  const F4 half = lanes::select(v >= splat(0.0f), splat(0.5f), splat(-0.5f));
  v = lanes::select(lanes::abs(v) > splat(0.25f), half - v, v);
  const F4 x = splat(6.2831855f) * v;
  const F4 x2 = x * x;
  return x * (splat(1.0f) +
              x2 * (splat(-0.16666667f) +
                    x2 * (splat(0.008333334f) + x2 * (splat(-0.0001984127f) + x2 * splat(2.7557319e-6f)))));
}

}  // namespace korvo::shapes
