// The sound sources of a bank, per oversampled sample: the two oscillators (plain,
// hard-synced or FM), their fades toward the fundamental, the ring modulators, the
// sub oscillator and the noise, mixed into one input per lane for the filter.

#include "engine/voice/block_plan.h"
#include "engine/voice/voice_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace korvo {

using namespace voice_math;

namespace {

// One side of the diode ring: even in u, 0 at u = 0.
inline F4 diode(F4 u) noexcept {
  constexpr float GAIN = 1.1220185f;
  const F4 x = splat(GAIN) * lanes::abs(u);
  const F4 x2 = x * x;
  const F4 x3 = x2 * x;
  const F4 x4 = x3 * x;
  const F4 x5 = x4 * x;
  const F4 p = ((((splat(0.0451f) * x4 - splat(0.0025f) * x5) - splat(0.3043f) * x3) + splat(0.9589f) * x2) -
                splat(0.3828f) * x) +
               splat(0.0061f);
  // one_if(u != 0) forces an exact zero at u = 0. Without it the polynomial's constant term would
  // leave tanh(0.0061) / GAIN there.
  return lanes::one_if(u != splat(0.0f)) * (tanh4(p) / splat(GAIN));
}

// The diode ring of a and b: D(a + b/2) - D(a - b/2).
inline F4 ring1(F4 a, F4 b_full) noexcept {
  // b is halved here, so ring1(a, b) = D(a + b/2) - D(a - b/2). Because D is even, b = 0 gives
  // exactly 0.
  const F4 b = b_full / splat(2.0f);
  return diode(a + b) - diode(a - b);
}

}  // namespace

void Bank::sources_run(BlockPlan& plan, const BlockSettings& s, float* mix, std::size_t count) noexcept {
  // The plain oscillators (cross mod Off or Ring 1) render the whole run at once; their fades
  // go with them when no ring product needs the sample before its fade.
  const bool plain = s.sync == 0 && !plan.fm_active && (s.ring == 0 || (s.ring == 1 && !plan.any_fade_b));
  // A run longer than the RUN_SAMPLES stack buffers also falls back to per-sample rendering.
  if (!plain || count > RUN_SAMPLES) {
    for (std::size_t t = 0; t < count; ++t) sources(plan, s, mix + t * LANES);
    return;
  }
  // Frames of LANES floats each; sample t starts at offset t * LANES.
  alignas(16) std::array<float, RUN_SAMPLES * LANES> run_a, run_b;
  const float* out_a = plan.out_a.data();
  const float* out_b = plan.out_b.data();
  // When an oscillator is not needed its step stays 0, so every sample reads the plan's current
  // frame unchanged.
  std::size_t step_a = 0, step_b = 0;
  if (plan.osc_a_needed && count > 0) {
    osc_a_.render_run(s.osc1_wave, plan.pw_a, plan.any_fade_a ? &plan.fade_a : nullptr, run_a.data(), count);
    out_a = run_a.data();
    step_a = LANES;
  }
  if (plan.osc_b_needed && count > 0) {
    osc_b_.render_run(s.osc2_wave, plan.pw_b, plan.any_fade_b ? &plan.fade_b : nullptr, run_b.data(), count);
    out_b = run_b.data();
    step_b = LANES;
  }
  const F4 la = splat(s.osc1_level);
  const F4 lb = splat(s.osc2_level);
  // Sync is known to be off on this path, so the sub oscillator follows osc A.
  const bool sync = false;
  for (std::size_t t = 0; t < count; ++t) {
    const float* a = out_a + t * step_a;
    const float* b = out_b + t * step_b;
    float* m = mix + t * LANES;
    for (int g = 0; g < LANES; g += 4) {
      // Ring 1 replaces osc A's contribution with the ring product, mixed at osc A's level. Osc B
      // is still added at its own level.
      const F4 first = s.ring == 1 ? ring1(lanes::load(&a[g]), lanes::load(&b[g])) : lanes::load(&a[g]);
      lanes::store(&m[g], first * la + lanes::load(&b[g]) * lb);
    }
    if (s.sub_level != 0.0f) sub_oscillator(plan, sync, s.sub_level, m);
    if (s.noise_level != 0.0f) noise(s, m);
  }
  // The last rendered frame is copied back into the plan, so out_a and out_b end where the
  // per-sample path would leave them.
  if (count > 0) {
    if (step_a != 0) std::copy_n(out_a + (count - 1) * LANES, LANES, plan.out_a.begin());
    if (step_b != 0) std::copy_n(out_b + (count - 1) * LANES, LANES, plan.out_b.begin());
  }
}

void Bank::sources(BlockPlan& plan, const BlockSettings& s, float* mix) noexcept {
  const Waveform wave_a = s.osc1_wave;
  const Waveform wave_b = s.osc2_wave;
  const bool sync = s.sync != 0;
  float* out_a = plan.out_a.data();
  float* out_b = plan.out_b.data();
  std::span<float, LANES> oa(plan.out_a), ob(plan.out_b);
  std::span<const float, LANES> pw_a(plan.pw_a), pw_b(plan.pw_b);
  // Ring 2 with a saw or pulse B: outside sync and FM, step A skips osc B. Step D then computes
  // both its output and its shaped form from the same phase.
  const bool squarer_b = s.ring == 2 && (wave_b == Waveform::Saw || wave_b == Waveform::Pulse);

  // A. Oscillators.
  if (sync) {
    PolyOscillator::render_sync(osc_a_, osc_b_, wave_a, wave_b, pw_a, pw_b, oa, ob);
  } else if (plan.fm_active) {
    if (plan.fm_refresh_any) {
      PolyOscillator::render_fm_per_lane(osc_a_, osc_b_, std::span<const float, LANES>(plan.fm_amount), wave_a, wave_b,
                                         pw_a, pw_b, oa, ob);
    } else {
      PolyOscillator::render_fm(osc_a_, osc_b_, s.fm_amount, wave_a, wave_b, pw_a, pw_b, oa, ob);
    }
    // B. Carrier fade toward the fundamental at the modulated phase.
    if (plan.any_fade_a && wave_a != Waveform::Sine) {
      alignas(16) Lanes phi;
      for (int l = 0; l < LANES; ++l) {
        const std::span<const float, LANES> fm_amounts(plan.fm_amount);
        // Gets each lane's modulated carrier phase. It uses per-lane FM amounts when any lane
        // refreshed, and the shared setting otherwise.
        phi[l] = plan.fm_refresh_any ? fm_lane_phase_per_lane(osc_b_, wave_b, pw_b, osc_a_, fm_amounts, l)
                                     : fm_lane_phase(osc_b_, wave_b, pw_b, osc_a_, s.fm_amount, l);
      }
      for (int g = 0; g < LANES; g += 4) {
        const F4 fund = fundamental(wave_a, lanes::load(&phi[g]), lanes::load(&plan.pw_a[g]));
        const F4 o = lanes::load(&out_a[g]);
        // o + (g·f - o)·c blends toward g·f. For example, c = 0.25 with o = 1 and g·f = 0 gives
        // 0.75; c = 0 keeps o and c = 1 gives g·f.
        lanes::store(&out_a[g], o + (lanes::load(&plan.fade_a.gain[g]) * fund - o) * lanes::load(&plan.fade_a.coef[g]));
      }
    }
  } else {
    if (plan.osc_a_needed) osc_a_.render(wave_a, pw_a, oa);
    // With Ring 2, a sine or triangle B renders even when osc_b_needed is false, because step D
    // shapes out_b.
    if (s.ring == 2 && is_sine_or_triangle(wave_b)) {
      osc_b_.render(wave_b, pw_b, ob);
    } else if (!squarer_b && plan.osc_b_needed) {
      osc_b_.render(wave_b, pw_b, ob);
    }
  }

  // C, D. Ring modulators.
  alignas(16) Lanes ring{};
  if (s.ring == 1) {
    for (int g = 0; g < LANES; g += 4) {
      lanes::store(&ring[g], ring1(lanes::load(&out_a[g]), lanes::load(&out_b[g])));
    }
  } else if (s.ring == 2) {
    alignas(16) Lanes shaped;
    if (!squarer_b) {
      // A sine or triangle B goes through the antiderivative shaper, which keeps per-lane history
      // across calls.
      ring2_adaa(out_b, shaped.data());
    } else {
      for (int g = 0; g < LANES; g += 4) {
        const F4 p = lanes::load(&osc_b_.phase[g]);
        const F4 inc = lanes::load(&osc_b_.increment[g]);
        const F4 guarded = shapes::guard(inc);
        F4 ob4, sh4;
        if (wave_b == Waveform::Saw) {
          const F4 x = shapes::clamp2(shapes::from_wrap(p) / guarded);
          const F4 r = shapes::sgn(x) * shapes::blep(lanes::abs(x));
          const F4 naive = shapes::naive_saw(p);
          ob4 = naive + r;
          // The shaped saw is tanh of eight times the naive saw, plus the same BLEP residual r
          // that corrects ob4, scaled by TANH_MAX.
          sh4 = tanh4(splat(8.0f) * naive) + splat(TANH_MAX) * r;
        } else {
          const F4 w = lanes::load(&plan.pw_b[g]);
          const shapes::PulseEdges e = shapes::pulse_edges(p, w, guarded);
          ob4 = shapes::pulse(p, w, e);
          // square is +1 while the phase is below the pulse width and -1 from there on.
          const F4 square = splat(1.0f) - splat(2.0f) * lanes::one_if(p >= w);
          sh4 = splat(TANH_MAX) * ((square + shapes::sgn(e.falling) * shapes::blep(lanes::abs(e.falling))) -
                                   shapes::sgn(e.rising) * shapes::blep(lanes::abs(e.rising)));
        }
        lanes::store(&out_b[g], ob4);
        lanes::store(&shaped[g], sh4);
        // This branch advances osc B's phase itself.
        lanes::store(&osc_b_.phase[g], shapes::advance(p, inc));
      }
    }
    for (int g = 0; g < LANES; g += 4) {
      // Ring 2's product is osc A times the shaped B, scaled by 0.47.
      lanes::store(&ring[g], lanes::load(&out_a[g]) * lanes::load(&shaped[g]) * splat(0.47f));
    }
  }

  // E. High-pitch fades toward the fundamental.
  if (plan.any_fade_a && !plan.fm_active && !sync) osc_a_.render_fundamental(wave_a, pw_a, plan.fade_a, oa);
  if (plan.any_fade_b) {
    if (!sync) {
      osc_b_.render_fundamental(wave_b, pw_b, plan.fade_b, ob);
    } else if (wave_b != Waveform::Sine) {
      for (int g = 0; g < LANES; g += 4) {
        const F4 p = lanes::load(&osc_b_.phase[g]);
        const F4 inc = lanes::load(&osc_b_.increment[g]);
        // In sync, the B fundamental is taken at the phase two increments back, wrapped by frac.
        // The blend below is the same one used for the FM carrier.
        const F4 phi = shapes::frac(p - splat(2.0f) * inc);
        const F4 fund = fundamental(wave_b, phi, lanes::load(&plan.pw_b[g]));
        const F4 o = lanes::load(&out_b[g]);
        lanes::store(&out_b[g], o + (lanes::load(&plan.fade_b.gain[g]) * fund - o) * lanes::load(&plan.fade_b.coef[g]));
      }
    }
  }

  // F. Mix.
  const F4 la = splat(s.osc1_level);
  const F4 lb = splat(s.osc2_level);
  for (int g = 0; g < LANES; g += 4) {
    // Any ring mode replaces osc A's signal with the ring product before the levels are applied.
    const F4 first = s.ring != 0 ? lanes::load(&ring[g]) : lanes::load(&out_a[g]);
    lanes::store(&mix[g], first * la + lanes::load(&out_b[g]) * lb);
  }

  // G. Sub oscillator, one octave below osc A (osc B in Sync).
  if (s.sub_level != 0.0f) sub_oscillator(plan, sync, s.sub_level, mix);

  // H. Noise.
  if (s.noise_level != 0.0f) noise(s, mix);
}

void Bank::sub_oscillator(const BlockPlan& plan, bool sync, float level, float* mix) noexcept {
  // The sub runs at half the source increment, one octave down. It follows osc B in sync and osc A
  // otherwise, and keeps its own phase in sub_phase_.
  const float* source_inc = sync ? osc_b_.increment.data() : osc_a_.increment.data();
  for (int g = 0; g < LANES; g += 4) {
    const F4 inc = splat(0.5f) * lanes::load(&source_inc[g]);
    const F4 p = shapes::advance(lanes::load(&sub_phase_[g]), inc);
    lanes::store(&sub_phase_[g], p);
    const F4 gi = shapes::guard(inc);
    // q is a square at the sub's phase: +1 for p < 0.5 and -1 from 0.5.
    const F4 q = splat(1.0f) - splat(2.0f) * lanes::one_if(p >= splat(0.5f));
    // xw and xh measure, in increments, the distance to the wrap at 0 and to the half-cycle edge
    // at 0.5 (found through p + 0.5). Each BLEP term corrects the step nearest it, with opposite
    // signs for the two edges.
    const F4 xw = shapes::clamp2(shapes::from_wrap(p) / gi);
    const F4 e = shapes::frac(p + splat(0.5f));
    const F4 xh = shapes::clamp2(shapes::from_wrap(e) / gi);
    F4 sub = (q - shapes::sgn(xw) * shapes::blep(lanes::abs(xw))) + shapes::sgn(xh) * shapes::blep(lanes::abs(xh));
    if (plan.any_fade_sub) {
      const F4 fund = splat(1.2732395f) * shapes::blend_sine(p);
      sub = sub + (lanes::load(&plan.fade_sub.gain[g]) * fund - sub) * lanes::load(&plan.fade_sub.coef[g]);
    }
    lanes::store(&mix[g], lanes::load(&mix[g]) + sub * splat(level));
  }
}

void Bank::ring2_adaa(const float* out_b, float* shaped) noexcept {
  RingState& st = ring_state_;
  // On first use, each lane's previous input is seeded with the current one and the cached log
  // term is marked empty. With x = x1, the first sample therefore takes either the polynomial or
  // the midpoint tanh.
  if (st.ready == 0) {
    for (int l = 0; l < LANES; ++l) {
      st.x1[l] = 8.0f * out_b[l];
      st.l1[l] = std::numeric_limits<float>::quiet_NaN();
    }
    st.ready = 1;
  }
  for (int l = 0; l < LANES; ++l) {
    const float x = 8.0f * out_b[l];
    const float x1 = st.x1[l];
    st.x1[l] = x;
    float result;
    // With both inputs small, h[k] = (x^(k+1) - x1^(k+1)) / (x - x1) comes from the recurrence
    // rather than from a division. The result is the series form of the same divided difference as
    // the last branch, and it stays exact when x is near x1.
    if (std::fabs(x) < 0.5f && std::fabs(x1) < 0.5f) {
      const float sum = x + x1;
      const float prod = x * x1;
      float h[10];
      h[1] = sum;
      h[2] = sum * sum - prod;
      for (int k = 3; k <= 9; ++k) h[k] = sum * h[k - 1] - prod * h[k - 2];
      result = 0.5f * h[1] - h[3] / 12.0f + h[5] / 45.0f - 17.0f * h[7] / 2520.0f + 31.0f * h[9] / 14175.0f;
      st.l1[l] = std::numeric_limits<float>::quiet_NaN();
    } else if (std::fabs(x - x1) < 0.001f) {
      result = pm::tanh((x + x1) / 2.0f);
      st.l1[l] = std::numeric_limits<float>::quiet_NaN();
    } else {
      // |x| + log1p(exp(-2|x|)) equals log cosh x plus a constant, and its divided difference over
      // x - x1 gives the shaped value. lx is kept in l1 so the next sample reuses it as lx1; NaN
      // marks that no cached value exists.
      const float lx = pm::log1p(pm::exp(-2.0f * std::fabs(x)));
      const float lx1 = st.l1[l] != st.l1[l] ? pm::log1p(pm::exp(-2.0f * std::fabs(x1))) : st.l1[l];
      result = ((std::fabs(x) - std::fabs(x1)) + (lx - lx1)) / (x - x1);
      st.l1[l] = lx;
    }
    shaped[l] = result;
  }
}

void Bank::noise(const BlockSettings& s, float* mix) noexcept {
  alignas(16) Lanes w;
  // 0x1p-16f scales the summed 16-bit words by 2^-16 before white_gain is applied.
  const F4 scale = splat(0x1p-16f) * splat(noise_shaper_.white_gain);
  for (int g = 0; g < LANES; g += 4) {
    // Two generators per register; lanes g, g+1 and g+2, g+3. Each draw is the xorshift64*
    // output's four 16-bit words summed: a bell-shaped white sample.
    const lanes::W2 a = lanes::xorshift64(lanes::load_w2(&noise_rng_[g]));
    const lanes::W2 b = lanes::xorshift64(lanes::load_w2(&noise_rng_[g + 2]));
    lanes::store(&noise_rng_[g], a);
    lanes::store(&noise_rng_[g + 2], b);
    constexpr std::uint64_t SCRAMBLE = 0x2545F4914F6CDD1Dull;
    const F4 words = lanes::word_sums(lanes::multiply_low64(a, SCRAMBLE), lanes::multiply_low64(b, SCRAMBLE));
    lanes::store(&w[g], words * scale);
  }
  for (int g = 0; g < LANES; g += 4) {
    F4 u = lanes::load(&w[g]);
    if (noise_shaper_.lowpass_on != 0) {
      for (int sec = 0; sec < 2; ++sec) {
        const auto& c = sec == 0 ? noise_shaper_.section1 : noise_shaper_.section2;
        // Two transposed direct form II biquads with c as b0, b1, b2, a1, a2. The states are
        // stored as four blocks of LANES: s1 and s2 of section 1, then s1 and s2 of section 2.
        float* s1p = &noise_lowpass_state_[(sec * 2 + 0) * LANES + g];
        float* s2p = &noise_lowpass_state_[(sec * 2 + 1) * LANES + g];
        const F4 s1 = lanes::load(s1p);
        const F4 s2 = lanes::load(s2p);
        const F4 out = splat(c[0]) * u + s1;
        lanes::store(s1p, (splat(c[1]) * u - splat(c[3]) * out) + s2);
        lanes::store(s2p, splat(c[2]) * u - splat(c[4]) * out);
        u = out;
      }
    }
    F4 value = u;
    // Colour 1 passes the white noise, lowpassed if enabled, through three one-pole stages (pk
    // pairs: feedback, input gain) plus a direct term. Other colours add it as is.
    if (s.noise_colour == 1) {
      const auto& pk = noise_shaper_.pink;
      F4 total = splat(0.0f);
      for (int k = 0; k < 3; ++k) {
        float* state = &pink_state_[k * LANES + g];
        const F4 b = splat(pk[2 * k]) * lanes::load(state) + splat(pk[2 * k + 1]) * u;
        lanes::store(state, b);
        total = total + b;
      }
      value = (total + splat(0.1848f) * u) * splat(0.11f);
    }
    lanes::store(&mix[g], lanes::load(&mix[g]) + value * splat(s.noise_level));
  }
}

}  // namespace korvo
