/*
 * Solves a four-stage saturating ladder one sample at a time on groups of four lanes, with a
 * bank's eight lanes taken as two groups. Each sample first solves the feedback input u using the
 * stage slopes left by the previous sample. It then runs the four stages through the saturator,
 * updating trapezoidal integrator states and storing new secant slopes, and a tap mixes u with the
 * stage outputs. The loops keep states in registers for a whole run, read coefficients from the
 * ramps once per frame and step them afterwards; the grouped form interleaves up to four banks
 * stage by stage.
 */
#include "engine/voice/ladder.h"

#include "engine/voice/voice_math.h"

#include <utility>

namespace korvo {

using namespace voice_math;

namespace {

// One ladder stage's saturator: T(u) and the secant slope T(u)/u for the next solve.
struct Saturated {
  F4 value;
  F4 slope;
};
// Every stage uses this: z is u clamped to ±TANH_LIMIT and z·num/den is a rational tanh
// approximation, so the value saturates while the slope stays finite, and equals 1, at u = 0.
inline Saturated saturate(F4 u) noexcept {
  const F4 z = lanes::min(lanes::max(u, splat(-TANH_LIMIT)), splat(TANH_LIMIT));
  const F4 z2 = z * z;
  const F4 z4 = z2 * z2;
  const F4 num = splat(10395.0f) + splat(1260.0f) * z2 + splat(21.0f) * z4;
  const F4 den = splat(10395.0f) + splat(4725.0f) * z2 + splat(210.0f) * z4 + z4 * z2;
  const F4 ratio = num / den;
  // T(u)/u: the ratio itself inside the clamp, T(limit)/|u| beyond it (rare: skip the division).
  const F4 au = lanes::abs(u);
  // Past the clamp T stays at T(±limit), so the secant slope becomes limit·ratio/|u|, smaller than
  // the clamped ratio.
  const I4 beyond = au > splat(TANH_LIMIT);
  F4 slope = ratio;
  if (lanes::any(beyond)) {
    slope = lanes::select(beyond, ratio * splat(TANH_LIMIT) / au, ratio);
  }
  return {z * ratio, slope};
}

// One group of four ladder lanes: the integrator states s1..s4 and the slopes m1..m4.
struct LadderGroup {
  F4 s0, s1, s2, s3, m0, m1, m2, m3;
};

// Output taps: LP, HP and BP with slope 24 or 12, and Notch.
enum LadderTap { LP24, LP12, HP24, HP12, BP24, BP12, NOTCH };

// Runs fn(integral_constant<0>) .. fn(integral_constant<N - 1>) in order, unrolled.
template <std::size_t N, class Fn>
[[gnu::always_inline]] inline void unrolled(Fn&& fn) noexcept {
  // A lambda template over an index pack, expanded by a comma fold so each call receives its index
  // as a compile-time constant.
  [&]<std::size_t... B>(std::index_sequence<B...>) {
    (fn(std::integral_constant<std::size_t, B>{}), ...);
  }(std::make_index_sequence<N>{});
}

// One sample of G lane groups, stage by stage across the groups so that their independent
// chains sit side by side in the instruction stream; each group's arithmetic is that of
// ladder_sample.
template <int Tap, std::size_t G>
[[gnu::always_inline]] inline void ladder_sample_n(LadderGroup* st, const F4* x, const F4* Gc, const F4* one_minus_g,
                                                   const F4* k, const F4* D, F4* out) noexcept {
  F4 b0[G], b1[G], b2[G], b3[G], u[G], y0[G], y1[G], y2[G], y3[G];
  unrolled<G>([&](auto i) {
    // Each stage is linearised as y_i = a_i·in_i + b_i, where a_i is the previous slope times the
    // gain and b_i is the integrator's share (1 - g)·s_i.
    const F4 a0 = st[i].m0 * Gc[i], a1 = st[i].m1 * Gc[i], a2 = st[i].m2 * Gc[i], a3 = st[i].m3 * Gc[i];
    b0[i] = one_minus_g[i] * st[i].s0;
    b1[i] = one_minus_g[i] * st[i].s1;
    b2[i] = one_minus_g[i] * st[i].s2;
    b3[i] = one_minus_g[i] * st[i].s3;
    // Chaining the four stages gives y3 = gamma·u + S, so S is y3 with zero input and gamma is its
    // gain from u.
    const F4 S = ((b0[i] * a1 + b1[i]) * a2 + b2[i]) * a3 + b3[i];
    const F4 gamma = a0 * a1 * a2 * a3;
    // Solving u = D·x - k·y3 with that y3 gives this closed form, so the feedback uses this
    // sample's y3 rather than the last one's; e.g. k = 0 gives u = D·x.
    u[i] = (D[i] * x[i] - k[i] * S) / (splat(1.0f) + k[i] * gamma);
  });
  unrolled<G>([&](auto i) {
    // The real saturated u drives stage 0, and y0 then feeds stage 1, so these blocks must run in
    // stage order.
    const Saturated t = saturate(u[i]);
    y0[i] = Gc[i] * t.value + b0[i];
    // Trapezoidal state update: the new state is 2y - s.
    st[i].s0 = splat(2.0f) * y0[i] - st[i].s0;
    // This sample's secant slope becomes the next sample's a0 factor.
    st[i].m0 = t.slope;
  });
  unrolled<G>([&](auto i) {
    const Saturated t = saturate(y0[i]);
    y1[i] = Gc[i] * t.value + b1[i];
    st[i].s1 = splat(2.0f) * y1[i] - st[i].s1;
    st[i].m1 = t.slope;
  });
  unrolled<G>([&](auto i) {
    const Saturated t = saturate(y1[i]);
    y2[i] = Gc[i] * t.value + b2[i];
    st[i].s2 = splat(2.0f) * y2[i] - st[i].s2;
    st[i].m2 = t.slope;
  });
  unrolled<G>([&](auto i) {
    const Saturated t = saturate(y2[i]);
    y3[i] = Gc[i] * t.value + b3[i];
    st[i].s3 = splat(2.0f) * y3[i] - st[i].s3;
    st[i].m3 = t.slope;
  });
  // The taps mix u and the stage outputs with binomial weights; Notch is HP12 plus LP12, since (u
  // - 2y0 + y1) + y1 gives its line.
  unrolled<G>([&](auto i) {
    if constexpr (Tap == LP24) out[i] = y3[i];
    else if constexpr (Tap == LP12) out[i] = y1[i];
    else if constexpr (Tap == HP24)
      out[i] = (((u[i] - splat(4.0f) * y0[i]) + splat(6.0f) * y1[i]) - splat(4.0f) * y2[i]) + y3[i];
    else if constexpr (Tap == HP12) out[i] = (u[i] - splat(2.0f) * y0[i]) + y1[i];
    else if constexpr (Tap == BP24) out[i] = (splat(4.0f) * y1[i] - splat(8.0f) * y2[i]) + splat(4.0f) * y3[i];
    else if constexpr (Tap == BP12) out[i] = splat(2.0f) * y0[i] - splat(2.0f) * y1[i];
    else out[i] = (u[i] - splat(2.0f) * y0[i]) + splat(2.0f) * y1[i];
  });
}

// One sample of one lane group; returns the tap's output.
template <int Tap>
[[gnu::always_inline]] inline F4 ladder_sample(LadderGroup& st, F4 x, F4 G, F4 one_minus_g, F4 k, F4 D) noexcept {
  F4 out;
  // One group goes through the G-wide form, so single and grouped runs share the same arithmetic.
  ladder_sample_n<Tap, 1>(&st, &x, &G, &one_minus_g, &k, &D, &out);
  return out;
}

// frames x per_frame samples through both lane groups, the states kept in registers; with
// `ramp` the coefficients step at the end of every frame. in and out may be the same buffer.
template <int Tap>
void ladder_loop(const LadderRun& r, const float* in, float* out, std::size_t frames, std::size_t per_frame,
                 bool ramp) noexcept {
  LadderGroup lo, hi;
  auto load_group = [&r](LadderGroup& st, int g) {
    st.s0 = lanes::load(&(*r.state)[0][g]);
    st.s1 = lanes::load(&(*r.state)[1][g]);
    st.s2 = lanes::load(&(*r.state)[2][g]);
    st.s3 = lanes::load(&(*r.state)[3][g]);
    st.m0 = lanes::load(&(*r.slope)[0][g]);
    st.m1 = lanes::load(&(*r.slope)[1][g]);
    st.m2 = lanes::load(&(*r.slope)[2][g]);
    st.m3 = lanes::load(&(*r.slope)[3][g]);
  };
  auto store_group = [&r](const LadderGroup& st, int g) {
    lanes::store(&(*r.state)[0][g], st.s0);
    lanes::store(&(*r.state)[1][g], st.s1);
    lanes::store(&(*r.state)[2][g], st.s2);
    lanes::store(&(*r.state)[3][g], st.s3);
    lanes::store(&(*r.slope)[0][g], st.m0);
    lanes::store(&(*r.slope)[1][g], st.m1);
    lanes::store(&(*r.slope)[2][g], st.m2);
    lanes::store(&(*r.slope)[3][g], st.m3);
  };
  // Lanes 0-3 and 4-7 each load from their own offset in every stage row.
  load_group(lo, 0);
  load_group(hi, 4);
  for (std::size_t fr = 0; fr < frames; ++fr) {
    // Coefficients are read once per frame, so all per_frame samples of that frame share them.
    const F4 g_lo = lanes::load(&r.g->current[0]), g_hi = lanes::load(&r.g->current[4]);
    const F4 k_lo = lanes::load(&r.k->current[0]), k_hi = lanes::load(&r.k->current[4]);
    const F4 d_lo = lanes::load(&r.drive->current[0]), d_hi = lanes::load(&r.drive->current[4]);
    const F4 omg_lo = splat(1.0f) - g_lo, omg_hi = splat(1.0f) - g_hi;
    for (std::size_t j = 0; j < per_frame; ++j) {
      // Buffers interleave the eight lanes of each sample, and each sample is read before its slot
      // is written, which is why in and out may be the same buffer.
      const float* x = in + (fr * per_frame + j) * LANES;
      float* y = out + (fr * per_frame + j) * LANES;
      const F4 x_lo = lanes::load(x), x_hi = lanes::load(x + 4);
      const F4 y_lo = ladder_sample<Tap>(lo, x_lo, g_lo, omg_lo, k_lo, d_lo);
      const F4 y_hi = ladder_sample<Tap>(hi, x_hi, g_hi, omg_hi, k_hi, d_hi);
      lanes::store(y, y_lo);
      lanes::store(y + 4, y_hi);
    }
    // Adds step to current for g, k and drive after the frame, e.g. current 0.2 with step 0.01
    // gives 0.21 for the next frame.
    if (ramp) {
      for (Ramp* rp : {r.g, r.k, r.drive}) {
        for (int g = 0; g < LANES; g += 4) {
          lanes::store(&rp->current[g], lanes::load(&rp->current[g]) + lanes::load(&rp->step[g]));
        }
      }
    }
  }
  // States and slopes are written back to the bank only at the end of the run.
  store_group(lo, 0);
  store_group(hi, 4);
}

// The filter runs of NB banks, one after another within each sample so that their independent
// chains overlap; each bank's arithmetic and ramps are exactly those of ladder_loop with `ramp`.
template <int Tap, std::size_t NB>
void ladder_loop_group(const LadderRun* r, float* const* buf, std::size_t frames, std::size_t per_frame) noexcept {
  constexpr std::size_t G = 2 * NB;  // group 2b: lanes 0-3 of bank b; 2b + 1: lanes 4-7
  LadderGroup st[G];
  F4 g[G], k[G], d[G], omg[G], x[G], y[G];
  unrolled<G>([&](auto i) {
    // Group i reads bank i / 2 at lane offset 4·(i % 2), e.g. group 5 is lanes 4-7 of bank 2.
    const LadderRun& rr = r[i / 2];
    const int at = static_cast<int>(i % 2) * 4;
    st[i].s0 = lanes::load(&(*rr.state)[0][at]);
    st[i].s1 = lanes::load(&(*rr.state)[1][at]);
    st[i].s2 = lanes::load(&(*rr.state)[2][at]);
    st[i].s3 = lanes::load(&(*rr.state)[3][at]);
    st[i].m0 = lanes::load(&(*rr.slope)[0][at]);
    st[i].m1 = lanes::load(&(*rr.slope)[1][at]);
    st[i].m2 = lanes::load(&(*rr.slope)[2][at]);
    st[i].m3 = lanes::load(&(*rr.slope)[3][at]);
  });
  for (std::size_t fr = 0; fr < frames; ++fr) {
    unrolled<G>([&](auto i) {
      const LadderRun& rr = r[i / 2];
      const int at = static_cast<int>(i % 2) * 4;
      g[i] = lanes::load(&rr.g->current[at]);
      k[i] = lanes::load(&rr.k->current[at]);
      d[i] = lanes::load(&rr.drive->current[at]);
      omg[i] = splat(1.0f) - g[i];
    });
    for (std::size_t j = 0; j < per_frame; ++j) {
      const std::size_t at = (fr * per_frame + j) * LANES;
      unrolled<G>([&](auto i) { x[i] = lanes::load(buf[i / 2] + at + (i % 2) * 4); });
      // All groups advance one sample together, each in its own buffer slot.
      ladder_sample_n<Tap, G>(st, x, g, omg, k, d, y);
      unrolled<G>([&](auto i) { lanes::store(buf[i / 2] + at + (i % 2) * 4, y[i]); });
    }
    // Here the ramps always step, once per frame for each bank, in bank order.
    unrolled<NB>([&](auto b) {
      for (Ramp* rp : {r[b].g, r[b].k, r[b].drive}) {
        for (int q = 0; q < LANES; q += 4) {
          lanes::store(&rp->current[q], lanes::load(&rp->current[q]) + lanes::load(&rp->step[q]));
        }
      }
    });
  }
  unrolled<G>([&](auto i) {
    const LadderRun& rr = r[i / 2];
    const int at = static_cast<int>(i % 2) * 4;
    lanes::store(&(*rr.state)[0][at], st[i].s0);
    lanes::store(&(*rr.state)[1][at], st[i].s1);
    lanes::store(&(*rr.state)[2][at], st[i].s2);
    lanes::store(&(*rr.state)[3][at], st[i].s3);
    lanes::store(&(*rr.slope)[0][at], st[i].m0);
    lanes::store(&(*rr.slope)[1][at], st[i].m1);
    lanes::store(&(*rr.slope)[2][at], st[i].m2);
    lanes::store(&(*rr.slope)[3][at], st[i].m3);
  });
}

template <int Tap>
void ladder_group(const LadderRun* r, float* const* buf, std::size_t count, std::size_t frames,
                  std::size_t per_frame) noexcept {
  // Counts 1 to 3 get their own unrolled width; any other count takes the four-bank form.
  switch (count) {
    case 1: return ladder_loop_group<Tap, 1>(r, buf, frames, per_frame);
    case 2: return ladder_loop_group<Tap, 2>(r, buf, frames, per_frame);
    case 3: return ladder_loop_group<Tap, 3>(r, buf, frames, per_frame);
    default: return ladder_loop_group<Tap, 4>(r, buf, frames, per_frame);
  }
}


}  // namespace

void run_ladder(const LadderRun& r, std::uint8_t mode, bool slope24, const float* mix, float* y, std::size_t frames,
                std::size_t per_frame, bool ramp) noexcept {
  // Mode 0 is LP, 1 HP and 2 BP; any other byte runs Notch, which ignores slope24.
  switch (mode) {
    case 0:
      return slope24 ? ladder_loop<LP24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<LP12>(r, mix, y, frames, per_frame, ramp);
    case 1:
      return slope24 ? ladder_loop<HP24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<HP12>(r, mix, y, frames, per_frame, ramp);
    case 2:
      return slope24 ? ladder_loop<BP24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<BP12>(r, mix, y, frames, per_frame, ramp);
    default:
      return ladder_loop<NOTCH>(r, mix, y, frames, per_frame, ramp);
  }
}

void run_ladder_group(const LadderRun* runs, float* const* buffers, std::size_t count, std::uint8_t mode,
                      bool slope24, std::size_t frames, std::size_t per_frame) noexcept {
  // Same dispatch as run_ladder, for the grouped form, which always ramps.
  switch (mode) {
    case 0:
      return slope24 ? ladder_group<LP24>(runs, buffers, count, frames, per_frame)
                     : ladder_group<LP12>(runs, buffers, count, frames, per_frame);
    case 1:
      return slope24 ? ladder_group<HP24>(runs, buffers, count, frames, per_frame)
                     : ladder_group<HP12>(runs, buffers, count, frames, per_frame);
    case 2:
      return slope24 ? ladder_group<BP24>(runs, buffers, count, frames, per_frame)
                     : ladder_group<BP12>(runs, buffers, count, frames, per_frame);
    default:
      return ladder_group<NOTCH>(runs, buffers, count, frames, per_frame);
  }
}

}  // namespace korvo
