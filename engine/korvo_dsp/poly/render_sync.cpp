// Hard-sync pair: the slave restarts at phase 0 whenever the master wraps.
//
// A step is found only in the sample interval where it happens, but its
// residual also belongs on the sample before, so once a lane is primed both
// oscillators output the previous sample and the corrections owed to the next
// three outputs wait in the slave's carries. Every event is evaluated on every
// lane with 0/1 factors (an event that does not happen has amplitude 0).

#include <cfloat>

#include "engine/korvo_dsp/poly/kernel_support.h"

namespace korvo {

using lanes::F4;
using lanes::I4;
using lanes::splat;
using namespace shapes;

namespace {

template <Waveform W>
F4 slave_naive(F4 p, F4 w, const SineShape& shape) noexcept {
  if constexpr (W == Waveform::Sine) {
    return shaped_sine(p, shape);
  } else if constexpr (W == Waveform::Triangle) {
    return naive_triangle(p);
  } else if constexpr (W == Waveform::Saw) {
    return naive_saw(p);
  } else {
    return naive_pulse(p, w);
  }
}

// Value of the slave's wave at phase 0.
template <Waveform W>
F4 slave_start(F4 w, const SineShape& shape) noexcept {
  if constexpr (W == Waveform::Sine) {
    return shape.c0;
  } else if constexpr (W == Waveform::Pulse) {
    return (splat(1.0f) - splat(2.0f) * lanes::one_if(w <= splat(0.0f))) - (splat(2.0f) * w - splat(1.0f));
  } else {
    return splat(-1.0f);
  }
}

// Sums of one interval's events, spread over the four samples they touch.
struct EventSums {
  F4 previous{};  // the sample output now (one behind)
  F4 current{};   // the next output
  F4 next{};      // the one after
  F4 after{};     // and the one after that

  // A step of amplitude a (half its height) at time d in [0, 1] of the interval.
  void add(F4 d, F4 a) noexcept {
    const F4 e = splat(1.0f) - d;
    const F4 e2 = e * e;
    const F4 d2 = d * d;
    previous = previous + ((e2 * e2) * splat(0.083333336f)) * a;
    current = current + blep(d) * a;
    next = next + blep(e) * a;
    after = after + ((d2 * d2) * splat(0.083333336f)) * a;
  }
};

inline F4 clamp01(F4 t) noexcept { return lanes::min(lanes::max(t, splat(0.0f)), splat(1.0f)); }

template <Waveform S, Waveform M>
void sync_lanes(PolyOscillator& slave, PolyOscillator& master, LaneValues slave_widths, LaneValues master_widths,
                LaneOutput slave_out, LaneOutput master_out) noexcept {
  for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
    const F4 primed = lanes::load(&slave.sync_primed[g]);
    const F4 fresh = splat(1.0f) - primed;

    // Master: the plain render, delayed by one sample once the lane is primed.
    const F4 pm = lanes::load(&master.phase[g]);
    const F4 inc_m = lanes::load(&master.increment[g]);
    F4 wm{};
    if constexpr (M == Waveform::Pulse) wm = lanes::load(&master_widths[g]);
    SineShape master_shape{};
    if constexpr (M == Waveform::Sine) master_shape = kernel::sine_shape(master, g);
    const F4 mv = kernel::plain_value<M>(pm, inc_m, wm, master_shape);
    lanes::store(&master_out[g], fresh * mv + primed * lanes::load(&master.sync_held[g]));
    lanes::store(&master.sync_held[g], mv);

    // Master wrap and the restart time within this interval (1 without a wrap).
    const F4 sum_m = pm + inc_m;
    const I4 wraps = sum_m >= splat(1.0f);
    const F4 wrapped = lanes::one_if(wraps);
    const F4 tau = lanes::min(
        lanes::max(splat(1.0f) - (sum_m - splat(1.0f)) / guard(inc_m), splat(FLT_MIN)), splat(1.0f));
    lanes::store(&master.phase[g], wrap(sum_m));

    // Slave.
    const F4 ps = lanes::load(&slave.phase[g]);
    const F4 inc_s = lanes::load(&slave.increment[g]);
    const F4 gs = guard(inc_s);
    F4 ws{};
    if constexpr (S == Waveform::Pulse) ws = lanes::load(&slave_widths[g]);
    SineShape slave_shape{};
    if constexpr (S == Waveform::Sine) slave_shape = kernel::sine_shape(slave, g);
    const F4 n = slave_naive<S>(ps, ws, slave_shape);
    const F4 limit = lanes::select(wraps, tau, splat(1.0f));

    EventSums ev;
    // Restart: from the value reached at τ back to the value at phase 0.
    const F4 phase_at_restart = wrap(ps + inc_s * tau);
    ev.add(tau, (wrapped * (slave_start<S>(ws, slave_shape) - slave_naive<S>(phase_at_restart, ws, slave_shape))) /
                    splat(2.0f));
    if constexpr (S == Waveform::Saw) {
      const F4 t_wrap = (splat(1.0f) - ps) / gs;
      ev.add(clamp01(t_wrap), -lanes::one_if(t_wrap <= limit));
    } else if constexpr (S == Waveform::Pulse) {
      const F4 t_fall = (ws - ps) / gs;
      ev.add(clamp01(t_fall), -lanes::one_if((ps < ws) & (t_fall <= limit)));
      const F4 t_rise = (splat(1.0f) - ps) / gs;
      const I4 rises = t_rise <= limit;
      ev.add(clamp01(t_rise), lanes::one_if(rises));
      const F4 t_fall_after_wrap = t_rise + ws / gs;
      ev.add(clamp01(t_fall_after_wrap), -lanes::one_if(rises & (t_fall_after_wrap <= limit)));
      const F4 t_fall_after_restart = tau + ws / gs;
      ev.add(clamp01(t_fall_after_restart), -lanes::one_if(wraps & (t_fall_after_restart <= splat(1.0f))));
    }

    const F4 held = lanes::load(&slave.sync_held[g]);
    const F4 carry1 = lanes::load(&slave.sync_carry1[g]);
    const F4 carry2 = lanes::load(&slave.sync_carry2[g]);
    const F4 carry3 = lanes::load(&slave.sync_carry3[g]);
    lanes::store(&slave_out[g], ((fresh * n + primed * held) + ev.previous) + primed * carry1);
    lanes::store(&slave.sync_carry1[g], ev.current + primed * carry2);
    lanes::store(&slave.sync_carry2[g], primed * carry3 - ev.next);
    lanes::store(&slave.sync_carry3[g], -ev.after);
    lanes::store(&slave.sync_held[g], n);
    lanes::store(&slave.sync_primed[g], splat(1.0f));

    // Restarted at τ and run for the rest of the interval, or a plain advance.
    lanes::store(&slave.phase[g], wrap(lanes::select(wraps, (splat(1.0f) - tau) * inc_s, ps + inc_s)));
  }
}

template <Waveform S>
void dispatch_master(Waveform mw, PolyOscillator& s, PolyOscillator& m, LaneValues sw_, LaneValues mw_,
                     LaneOutput so, LaneOutput mo) noexcept {
  switch (mw) {
    case Waveform::Sine: return sync_lanes<S, Waveform::Sine>(s, m, sw_, mw_, so, mo);
    case Waveform::Triangle: return sync_lanes<S, Waveform::Triangle>(s, m, sw_, mw_, so, mo);
    case Waveform::Saw: return sync_lanes<S, Waveform::Saw>(s, m, sw_, mw_, so, mo);
    case Waveform::Pulse: return sync_lanes<S, Waveform::Pulse>(s, m, sw_, mw_, so, mo);
  }
  kernel::bad_wave();
}

}  // namespace

void PolyOscillator::render_sync(PolyOscillator& slave, PolyOscillator& master, Waveform slave_wave,
                                 Waveform master_wave, LaneValues slave_widths, LaneValues master_widths,
                                 LaneOutput slave_out, LaneOutput master_out) noexcept {
  switch (slave_wave) {
    case Waveform::Sine:
      return dispatch_master<Waveform::Sine>(master_wave, slave, master, slave_widths, master_widths, slave_out,
                                             master_out);
    case Waveform::Triangle:
      return dispatch_master<Waveform::Triangle>(master_wave, slave, master, slave_widths, master_widths, slave_out,
                                                 master_out);
    case Waveform::Saw:
      return dispatch_master<Waveform::Saw>(master_wave, slave, master, slave_widths, master_widths, slave_out,
                                            master_out);
    case Waveform::Pulse:
      return dispatch_master<Waveform::Pulse>(master_wave, slave, master, slave_widths, master_widths, slave_out,
                                              master_out);
  }
  kernel::bad_wave();
}

}  // namespace korvo
