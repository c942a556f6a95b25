// Phase-modulation pair: the carrier is read at its own phase moved by the
// modulator's output times an amount. The carrier's steps and corners are
// corrected with the instantaneous phase increment, and each step of a Saw or
// Pulse modulator (a jump of the carrier's phase) gets a step and slope
// correction on the carrier.

#include "engine/korvo_dsp/poly/kernel_support.h"
#include "support/fatal.h"

namespace korvo {

using lanes::F4;
using lanes::splat;
using namespace shapes;

namespace {


template <Waveform W>
F4 modulator_value(F4 p, F4 inc, F4 w) noexcept {
  if constexpr (W == Waveform::Sine) {
    return pure_sine(p);
  } else {
    return kernel::plain_value<W>(p, inc, w, shapes::SineShape{});
  }
}

// Slope of the naive modulator per cycle.
template <Waveform W>
F4 modulator_slope(F4 p) noexcept {
  if constexpr (W == Waveform::Sine) {
    return splat(6.2831855f) * pure_sine(p + splat(0.25f));
  } else if constexpr (W == Waveform::Triangle) {
    return lanes::select(p < splat(0.5f), splat(4.0f), splat(-4.0f));
  } else if constexpr (W == Waveform::Saw) {
    return splat(2.0f);
  } else {
    return splat(0.0f);
  }
}

// Carrier at the modulated phase φ; k is the capped instantaneous increment, kg its guarded form.
template <Waveform W>
F4 carrier_value(F4 phi, F4 k, F4 kg, F4 w) noexcept {
  if constexpr (W == Waveform::Sine) {
    return pure_sine(phi);
  } else if constexpr (W == Waveform::Triangle) {
    return triangle(phi, k, kg);
  } else if constexpr (W == Waveform::Saw) {
    return saw(phi, kg);
  } else {
    return pulse(phi, w, kg);
  }
}

// Naive carrier value and slope per cycle, for the corrections at a modulator step.
template <Waveform W>
F4 carrier_naive(F4 phi, F4 w) noexcept {
  if constexpr (W == Waveform::Sine) {
    return pure_sine(phi);
  } else if constexpr (W == Waveform::Triangle) {
    return naive_triangle(phi);
  } else if constexpr (W == Waveform::Saw) {
    return naive_saw(phi);
  } else {
    return naive_pulse(phi, w);
  }
}
template <Waveform W>
F4 carrier_slope(F4 phi) noexcept {
  if constexpr (W == Waveform::Sine) {
    return splat(6.2831855f) * pure_sine(phi + splat(0.25f));
  } else {
    return splat(4.0f) - splat(8.0f) * lanes::one_if(phi >= splat(0.5f));
  }
}

// What the correction pass needs of each lane from the main pass.
struct StepRecord {
  alignas(16) float first[OSCILLATOR_LANES];   // Saw wrap, or Pulse falling edge (±2: none near)
  alignas(16) float second[OSCILLATOR_LANES];  // Pulse rising edge
  alignas(16) float inst_inc[OSCILLATOR_LANES];
  alignas(16) float base_phase[OSCILLATOR_LANES];
};

// The carrier's correction for one modulator step at signed distance x,
// where the modulator jumps from mb to ma.
template <Waveform C>
F4 step_correction(F4 x, F4 mb, F4 ma, F4 base, F4 inc_c, F4 amount, F4 inst, F4 w_c) noexcept {
  const F4 b = base - inc_c * x;
  const F4 phi_b = frac(b + amount * mb);
  const F4 phi_a = frac(b + amount * ma);
  const F4 a = lanes::abs(x);
  const F4 jump = ((-sgn(x) * blep(a)) * (carrier_naive<C>(phi_a, w_c) - carrier_naive<C>(phi_b, w_c))) / splat(2.0f);
  if constexpr (C == Waveform::Sine || C == Waveform::Triangle) {
    // The slope correction scales with the instantaneous increment; beyond a
    // whole cycle per sample it means nothing, so it is held to [-1, 1]
    // (a NaN increment bends nothing).
    inst = lanes::select(inst == inst, lanes::min(lanes::max(inst, splat(-1.0f)), splat(1.0f)), splat(0.0f));
    const F4 bend = (blamp(lanes::min(a, splat(2.0f))) * (carrier_slope<C>(phi_a) - carrier_slope<C>(phi_b))) * inst;
    return jump + bend;
  } else {
    // A Saw or Pulse carrier has the same slope on both sides of the jump.
    return jump;
  }
}

template <Waveform C, Waveform M, bool PerLane>
void fm_lanes(PolyOscillator& car, PolyOscillator& mod, const float* amounts, LaneValues car_widths,
              LaneValues mod_widths, LaneOutput car_out, LaneOutput mod_out) noexcept {
  constexpr bool MODULATOR_STEPS = M == Waveform::Saw || M == Waveform::Pulse;
  StepRecord rec;
  lanes::I4 near{};
  for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
    const F4 amount = PerLane ? lanes::load(amounts + g) : splat(amounts[0]);
    const F4 pm = lanes::load(&mod.phase[g]);
    const F4 inc_m = lanes::load(&mod.increment[g]);
    const F4 pc = lanes::load(&car.phase[g]);
    const F4 inc_c = lanes::load(&car.increment[g]);
    F4 wm{}, wc{};
    if constexpr (M == Waveform::Pulse) wm = lanes::load(&mod_widths[g]);
    if constexpr (C == Waveform::Pulse) wc = lanes::load(&car_widths[g]);

    // Modulator, exactly as the plain kernel renders it (a Sine is pure).
    F4 m;
    if constexpr (M == Waveform::Saw) {
      const F4 x = clamp2(from_wrap(pm) / guard(inc_m));
      m = naive_saw(pm) + sgn(x) * blep(lanes::abs(x));
      lanes::store(&rec.first[g], x);
      near |= lanes::abs(x) < splat(2.0f);
    } else if constexpr (M == Waveform::Pulse) {
      const PulseEdges x = pulse_edges(pm, wm, guard(inc_m));
      m = pulse(pm, wm, x);
      lanes::store(&rec.first[g], x.falling);
      lanes::store(&rec.second[g], x.rising);
      near |= (lanes::abs(x.falling) < splat(2.0f)) | (lanes::abs(x.rising) < splat(2.0f));
    } else {
      m = modulator_value<M>(pm, inc_m, wm);
    }
    lanes::store(&mod_out[g], m);
    const F4 slope = modulator_slope<M>(pm);
    lanes::store(&mod.phase[g], advance(pm, inc_m));

    // Carrier at its modulated phase, band-limited with the instantaneous increment.
    // A Saw or Pulse modulator moves the carrier by its naive value: the
    // jumps are smoothed once, on the carrier, by the correction pass below.
    // (Reading the carrier through the smoothed modulator as well would apply
    // the same correction twice and leave the carrier as rough as a naive one.)
    F4 m_phase = m;
    if constexpr (M == Waveform::Saw) m_phase = naive_saw(pm);
    if constexpr (M == Waveform::Pulse) m_phase = naive_pulse(pm, wm);
    const F4 phi = frac(pc + amount * m_phase);
    const F4 inst = inc_c + (amount * slope) * inc_m;
    const F4 mag = lanes::abs(inst);
    const F4 k = lanes::select(mag < splat(0.25f), mag, splat(0.25f));
    const F4 kg = lanes::max(k, splat(1e-12f));
    lanes::store(&car_out[g], carrier_value<C>(phi, k, kg, wc));
    if constexpr (MODULATOR_STEPS) {
      lanes::store(&rec.inst_inc[g], inst);
      lanes::store(&rec.base_phase[g], pc);
    }
    lanes::store(&car.phase[g], advance(pc, inc_c));
  }

  if constexpr (MODULATOR_STEPS) {
    if (!lanes::any(near)) return;
    for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
      const F4 amount = PerLane ? lanes::load(amounts + g) : splat(amounts[0]);
      const F4 inc_c = lanes::load(&car.increment[g]);
      const F4 base = lanes::load(&rec.base_phase[g]);
      const F4 inst = lanes::load(&rec.inst_inc[g]);
      F4 wc{};
      if constexpr (C == Waveform::Pulse) wc = lanes::load(&car_widths[g]);
      F4 y = lanes::load(&car_out[g]);
      if constexpr (M == Waveform::Saw) {
        y = y + step_correction<C>(lanes::load(&rec.first[g]), splat(1.0f), splat(-1.0f), base, inc_c, amount, inst, wc);
      } else {
        const F4 wm = lanes::load(&mod_widths[g]);
        const F4 offset = splat(2.0f) * wm - splat(1.0f);
        const F4 after_fall = splat(-1.0f) - offset;
        const F4 after_rise = (splat(1.0f) - splat(2.0f) * lanes::one_if(wm <= splat(0.0f))) - offset;
        y = y + step_correction<C>(lanes::load(&rec.first[g]), after_fall + splat(2.0f), after_fall, base, inc_c,
                                   amount, inst, wc);
        y = y + step_correction<C>(lanes::load(&rec.second[g]), after_rise - splat(2.0f), after_rise, base, inc_c,
                                   amount, inst, wc);
      }
      lanes::store(&car_out[g], y);
    }
  }
}

template <bool PerLane, Waveform C>
void dispatch_modulator(Waveform mw, PolyOscillator& car, PolyOscillator& mod, const float* amounts,
                        LaneValues cw_, LaneValues mw_, LaneOutput co, LaneOutput mo) noexcept {
  switch (mw) {
    case Waveform::Sine: return fm_lanes<C, Waveform::Sine, PerLane>(car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Triangle: return fm_lanes<C, Waveform::Triangle, PerLane>(car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Saw: return fm_lanes<C, Waveform::Saw, PerLane>(car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Pulse: return fm_lanes<C, Waveform::Pulse, PerLane>(car, mod, amounts, cw_, mw_, co, mo);
  }
  kernel::bad_wave();
}

template <bool PerLane>
void dispatch(Waveform cw, Waveform mw, PolyOscillator& car, PolyOscillator& mod, const float* amounts,
              LaneValues cw_, LaneValues mw_, LaneOutput co, LaneOutput mo) noexcept {
  switch (cw) {
    case Waveform::Sine: return dispatch_modulator<PerLane, Waveform::Sine>(mw, car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Triangle:
      return dispatch_modulator<PerLane, Waveform::Triangle>(mw, car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Saw: return dispatch_modulator<PerLane, Waveform::Saw>(mw, car, mod, amounts, cw_, mw_, co, mo);
    case Waveform::Pulse: return dispatch_modulator<PerLane, Waveform::Pulse>(mw, car, mod, amounts, cw_, mw_, co, mo);
  }
  kernel::bad_wave();
}

// The modulator's value of the last sample, without its step residuals.
float last_modulator_value(const PolyOscillator& mod, Waveform wave, LaneValues widths, int lane) {
  if (lane < 0 || lane >= OSCILLATOR_LANES) mosswork::fatal("fm_lane_phase: lane index out of range (0 to 7)");
  const F4 inc = splat(mod.increment[lane]);
  const F4 p = frac(splat(mod.phase[lane]) - inc);
  switch (wave) {
    case Waveform::Sine: return lanes::lane(pure_sine(p), 0);
    case Waveform::Triangle: return lanes::lane(triangle(p, inc, guard(inc)), 0);
    case Waveform::Saw: return lanes::lane(naive_saw(p), 0);
    case Waveform::Pulse: return lanes::lane(naive_pulse(p, splat(widths[lane])), 0);
  }
  kernel::bad_wave();
}

float modulated_phase(const PolyOscillator& carrier, float m, float amount, int lane) {
  const F4 pc = splat(carrier.phase[lane]) - splat(carrier.increment[lane]);
  return lanes::lane(frac(splat(m) * splat(amount) + pc), 0);
}

}  // namespace

void PolyOscillator::render_fm(PolyOscillator& carrier, PolyOscillator& modulator, float amount,
                               Waveform carrier_wave, Waveform modulator_wave, LaneValues carrier_widths,
                               LaneValues modulator_widths, LaneOutput carrier_out,
                               LaneOutput modulator_out) noexcept {
  dispatch<false>(carrier_wave, modulator_wave, carrier, modulator, &amount, carrier_widths, modulator_widths,
                  carrier_out, modulator_out);
}

void PolyOscillator::render_fm_per_lane(PolyOscillator& carrier, PolyOscillator& modulator, LaneValues amounts,
                                        Waveform carrier_wave, Waveform modulator_wave, LaneValues carrier_widths,
                                        LaneValues modulator_widths, LaneOutput carrier_out,
                                        LaneOutput modulator_out) noexcept {
  dispatch<true>(carrier_wave, modulator_wave, carrier, modulator, amounts.data(), carrier_widths, modulator_widths,
                 carrier_out, modulator_out);
}

float fm_lane_phase(const PolyOscillator& modulator, Waveform modulator_wave, LaneValues modulator_widths,
                    const PolyOscillator& carrier, float amount, int lane) {
  const float m = last_modulator_value(modulator, modulator_wave, modulator_widths, lane);
  return modulated_phase(carrier, m, amount, lane);
}

float fm_lane_phase_per_lane(const PolyOscillator& modulator, Waveform modulator_wave, LaneValues modulator_widths,
                             const PolyOscillator& carrier, LaneValues amounts, int lane) {
  const float m = last_modulator_value(modulator, modulator_wave, modulator_widths, lane);
  return modulated_phase(carrier, m, amounts[static_cast<std::size_t>(lane)], lane);
}

}  // namespace korvo
