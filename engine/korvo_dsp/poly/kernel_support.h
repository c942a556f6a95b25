#pragma once

// What the kernel sources share: the public types, the lane shapes and a few
// accessors of oscillator state as lane groups.

#include "engine/korvo_dsp/poly/oscillator.h"
#include "engine/korvo_dsp/poly/shapes.h"

namespace korvo::kernel {

inline shapes::SineShape sine_shape(const PolyOscillator& osc, int g) noexcept {
  return {lanes::load(&osc.c0[g]), lanes::load(&osc.c1[g]), lanes::load(&osc.c2[g]), lanes::load(&osc.c3[g]),
          lanes::load(&osc.c5[g])};
}

// A wave byte outside the four shapes: the caller broke its own invariant.
[[noreturn]] void bad_wave() noexcept;

// Plain band-limited value of `W` at phase p (increment inc, pulse width w,
// sine shaped by `shape`): what the plain kernel outputs before advancing.
template <Waveform W>
inline lanes::F4 plain_value(lanes::F4 p, lanes::F4 inc, lanes::F4 w, const shapes::SineShape& shape) noexcept {
  using namespace shapes;
  if constexpr (W == Waveform::Sine) {
    return shaped_sine(p, shape);
  } else if constexpr (W == Waveform::Saw) {
    return saw(p, guard(inc));
  } else if constexpr (W == Waveform::Triangle) {
    return triangle(p, inc, guard(inc));
  } else {
    return pulse(p, w, guard(inc));
  }
}

}  // namespace korvo::kernel
