// The plain oscillator kernel and the first-harmonic blend.

#include "engine/korvo_dsp/poly/kernel_support.h"

namespace korvo {

using lanes::F4;
using lanes::splat;
using namespace shapes;

namespace {

// Each 4-lane group writes its sample before storing the advanced phase. A Pulse reads its widths,
// and only a Sine reads the lane's shaping polynomial; other waves get zero widths and an empty
// shape.
template <Waveform W>
void render_lanes(PolyOscillator& osc, LaneValues widths, LaneOutput out) noexcept {
  for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
    const F4 p = lanes::load(&osc.phase[g]);
    const F4 inc = lanes::load(&osc.increment[g]);
    F4 w{}, y;
    if constexpr (W == Waveform::Pulse) w = lanes::load(&widths[g]);
    if constexpr (W == Waveform::Sine) {
      y = kernel::plain_value<W>(p, inc, w, kernel::sine_shape(osc, g));
    } else {
      y = kernel::plain_value<W>(p, inc, w, shapes::SineShape{});
    }
    lanes::store(&out[g], y);
    lanes::store(&osc.phase[g], advance(p, inc));
  }
}

// Must run after render for the same sample and before the increments change, because it recovers
// that sample's phase by stepping back one increment.
template <Waveform W>
void fundamental_lanes(const PolyOscillator& osc, LaneValues widths, const FundamentalBlend& blend,
                       LaneOutput out) noexcept {
  for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
    // Phase of the sample just written.
    const F4 p = frac(lanes::load(&osc.phase[g]) - lanes::load(&osc.increment[g]));
    F4 f;
    if constexpr (W == Waveform::Saw) {
      f = splat(-0.63661975f) * blend_sine(p);
    } else if constexpr (W == Waveform::Triangle) {
      f = splat(-0.8105694f) * blend_sine(p + splat(0.25f));
    } else {
      const F4 half_width = lanes::load(&widths[g]) / splat(2.0f);
      // The Pulse fundamental's level depends on the width through blend_sine(half_width), and its
      // phase is offset by that half width.
      f = (splat(1.2732395f) * blend_sine(half_width)) * blend_sine((p - half_width) + splat(0.25f));
    }
    const F4 y = lanes::load(&out[g]);
    const F4 coef = lanes::load(&blend.coef[g]);
    const F4 gain = lanes::load(&blend.gain[g]);
    // Linear pull toward gain x f: y 0.5, f 0.8, gain 1, coef 0.25 gives 0.5 + 0.3 x 0.25 = 0.575.
    lanes::store(&out[g], y + (gain * f - y) * coef);
  }
}

// Both lane groups of one sample, phases kept in registers over the run.
template <Waveform W, bool Fade>
void run_lanes(PolyOscillator& osc, LaneValues widths, const FundamentalBlend* blend, float* out,
               std::size_t count) noexcept {
  // Phases, increments, widths, shapes and blend values are loaded once and held for the whole
  // run. osc.phase is not updated until the loop ends.
  constexpr int GROUPS = OSCILLATOR_LANES / 4;
  F4 p[GROUPS], inc[GROUPS], w[GROUPS], coef[GROUPS], gain[GROUPS], half_width[GROUPS];
  shapes::SineShape shape[GROUPS];
  for (int q = 0; q < GROUPS; ++q) {
    const int g = 4 * q;
    p[q] = lanes::load(&osc.phase[g]);
    inc[q] = lanes::load(&osc.increment[g]);
    w[q] = F4{};
    if constexpr (W == Waveform::Pulse) w[q] = lanes::load(&widths[g]);
    // Only a Sine carries the lane's polynomial; the other waves ignore the shape.
    shape[q] = W == Waveform::Sine ? kernel::sine_shape(osc, g) : shapes::SineShape{};
    if constexpr (Fade) {
      coef[q] = lanes::load(&blend->coef[g]);
      gain[q] = lanes::load(&blend->gain[g]);
      half_width[q] = lanes::load(&widths[g]) / splat(2.0f);
    }
  }
  for (std::size_t t = 0; t < count; ++t) {
    float* o = out + t * OSCILLATOR_LANES;
    for (int q = 0; q < GROUPS; ++q) {
      F4 y = kernel::plain_value<W>(p[q], inc[q], w[q], shape[q]);
      p[q] = advance(p[q], inc[q]);
      if constexpr (Fade) {
        // Recovers the phase the same way fundamental_lanes does, so a faded run matches render
        // followed by render_fundamental.
        const F4 ph = frac(p[q] - inc[q]);
        F4 f;
        if constexpr (W == Waveform::Saw) {
          f = splat(-0.63661975f) * blend_sine(ph);
        } else if constexpr (W == Waveform::Triangle) {
          f = splat(-0.8105694f) * blend_sine(ph + splat(0.25f));
        } else {
          f = (splat(1.2732395f) * blend_sine(half_width[q])) * blend_sine((ph - half_width[q]) + splat(0.25f));
        }
        // Same blend formula as fundamental_lanes, applied before the store, so out only ever
        // holds faded values.
        y = y + (gain[q] * f - y) * coef[q];
      }
      lanes::store(o + 4 * q, y);
    }
  }
  // Phases are written back only here; a count of 0 leaves them unchanged.
  for (int q = 0; q < GROUPS; ++q) lanes::store(&osc.phase[4 * q], p[q]);
}

template <Waveform W>
void run_wave(PolyOscillator& osc, LaneValues widths, const FundamentalBlend* blend, float* out,
              std::size_t count) noexcept {
  // The fade is compiled in only for a non-Sine wave with a blend. A Sine always runs plain,
  // matching render_fundamental's early return for Sine.
  if (W != Waveform::Sine && blend != nullptr) {
    run_lanes<W, W != Waveform::Sine>(osc, widths, blend, out, count);
  } else {
    run_lanes<W, false>(osc, widths, blend, out, count);
  }
}

}  // namespace

void PolyOscillator::render_run(Waveform wave, LaneValues widths, const FundamentalBlend* blend, float* out,
                                std::size_t count) noexcept {
  switch (wave) {
    case Waveform::Sine: return run_wave<Waveform::Sine>(*this, widths, blend, out, count);
    case Waveform::Triangle: return run_wave<Waveform::Triangle>(*this, widths, blend, out, count);
    case Waveform::Saw: return run_wave<Waveform::Saw>(*this, widths, blend, out, count);
    case Waveform::Pulse: return run_wave<Waveform::Pulse>(*this, widths, blend, out, count);
  }
  // Reached only when the byte matches no Waveform enumerator.
  kernel::bad_wave();
}

void PolyOscillator::render(Waveform wave, LaneValues widths, LaneOutput out) noexcept {
  switch (wave) {
    case Waveform::Sine: return render_lanes<Waveform::Sine>(*this, widths, out);
    case Waveform::Triangle: return render_lanes<Waveform::Triangle>(*this, widths, out);
    case Waveform::Saw: return render_lanes<Waveform::Saw>(*this, widths, out);
    case Waveform::Pulse: return render_lanes<Waveform::Pulse>(*this, widths, out);
  }
  kernel::bad_wave();
}

void PolyOscillator::render_fundamental(Waveform wave, LaneValues widths, const FundamentalBlend& blend,
                                        LaneOutput out) const noexcept {
  switch (wave) {
    // A Sine leaves out untouched, whatever the blend holds.
    case Waveform::Sine: return;
    case Waveform::Triangle: return fundamental_lanes<Waveform::Triangle>(*this, widths, blend, out);
    case Waveform::Saw: return fundamental_lanes<Waveform::Saw>(*this, widths, blend, out);
    case Waveform::Pulse: return fundamental_lanes<Waveform::Pulse>(*this, widths, blend, out);
  }
  kernel::bad_wave();
}

}  // namespace korvo
