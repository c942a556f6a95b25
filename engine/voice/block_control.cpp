// The block control of a bank: once per sub-block it advances LFO 1 and the glide,
// evaluates the modulation matrix, sets the lanes' targets and the filter's ramps and
// plans the envelopes and sources; every 16 frames it refreshes the smoothed controls.

#include "engine/voice/block_plan.h"
#include "engine/voice/voice_math.h"
#include "support/convert.h"
#include "support/fatal.h"

#include <algorithm>
#include <cmath>

namespace korvo {

using namespace voice_math;

// Reads both ADSR sets and the drift amount from the flat parameter array and hands the same
// values to each bank. A shape value that rounds to zero selects shape 0; any other value selects
// shape 1.
void update_bank_envelopes(std::span<Bank> banks, std::span<const float, PARAM_COUNT> values) noexcept {
  auto v = [&values](ParamId id) { return values[index_of(id)]; };
  auto shape = [&v](ParamId id) -> std::uint8_t { return mosswork::saturating_round<std::int64_t>(v(id)) != 0 ? 1 : 0; };
  const Adsr env1{v(ParamId::env1_attack), v(ParamId::env1_decay), v(ParamId::env1_sustain), v(ParamId::env1_release)};
  const Adsr env2{v(ParamId::env2_attack), v(ParamId::env2_decay), v(ParamId::env2_sustain), v(ParamId::env2_release)};
  for (Bank& bank : banks) {
    bank.set_envelopes(env1, shape(ParamId::env1_shape), env2, shape(ParamId::env2_shape), v(ParamId::master_drift));
  }
}

// Applies per-lane drift to both envelopes. r scales the time factor and u is passed as a second
// factor; for example, drift_ 1 with spread_[0][l] 0.5 gives r = 1.06. Rows 0 and 1 of spread_
// serve the envelopes, and rows 2 and 3 serve the filter in filter_targets. This must run again
// whenever a lane's applied scale or sustain changes, as lane_targets does.
void Bank::refresh_envelopes(std::size_t l) noexcept {
  const float r = 1.0f + 0.12f * drift_ * spread_[0][l];
  const float u = 1.0f + 0.03f * drift_ * spread_[1][l];
  env1_[l].configure(env1_settings_, r * env1_scale_applied_[l], u, env1_sustain_applied_[l], env1_shape_);
  env2_[l].configure(env2_settings_, r * env2_scale_applied_[l], u, env2_sustain_applied_[l], env2_shape_);
}

ModSources Bank::mod_sources(const BlockSettings& s, const VoiceSlices& v, const Lanes& lfo1_out,
                             std::size_t l) const noexcept {
  if (l >= static_cast<std::size_t>(LANES)) mosswork::fatal("voice lane out of range");
  float fade_gain;
  const float t = lane_time_[l];
  // The LFO 1 fade gain stays 0 until the lane's time passes the delay, then rises linearly over
  // the fade time. With delay 0.5, fade 1.0 and t 1.0, the gain is 0.5. A fade of zero or less
  // jumps straight to 1.
  if (t < s.lfo1_delay) {
    fade_gain = 0.0f;
  } else if (s.lfo1_fade <= 0.0f) {
    fade_gain = 1.0f;
  } else {
    fade_gain = minf((t - s.lfo1_delay) / s.lfo1_fade, 1.0f);
  }
  // The order here is the source index order. Slots count from 1 (source 1 reads m[0], Env 1)
  // while compiled routes count from 0. The key source is the distance from key 60 in octaves, so
  // key 72 gives 1.0.
  ModSources m{
      env1_[l].level,
      env2_[l].level,
      lfo1_out[l] * fade_gain,
      s.lfo2_value,
      v.velocity[l],
      (static_cast<float>(v.key[l]) - 60.0f) / 12.0f,
      s.mod_wheel,
      s.pitch_bend,
      v.pressure[l],
      v.note_random[l],
      s.spread * v.stack_position[l],
      v.stack_position[l],
  };
  // Any non-finite source is zeroed here, so a NaN input cannot reach the amp routes or the route
  // sums.
  for (float& x : m) x = finite_or_zero(x);
  return m;
}

// Sets the coefficients of a fifth-order polynomial applied to the sine. The terms are x plus the
// Chebyshev polynomials T2, T3 and T5 scaled by a2, a3 and a5, with the T2 and T3 terms negated.
// In FM mode the polynomial is left as the plain identity.
void Bank::sine_character(PolyOscillator& osc, std::size_t l, bool fm, float fs_os) noexcept {
  if (fm) {
    osc.c0[l] = 0.0f;
    osc.c1[l] = 1.0f;
    osc.c2[l] = 0.0f;
    osc.c3[l] = 0.0f;
    osc.c5[l] = 0.0f;
    return;
  }
  // f is the oscillator's frequency in Hz. Above 1 Hz the harmonic gain grows by 0.06 per octave
  // above 110 Hz, then is clamped to 0.6..1.4; at 440 Hz, g = 1.12.
  const float f = osc.increment[l] * fs_os;
  float g = f <= 1.0f ? 1.0f : 1.0f + 0.06f * pm::log2(f / 110.0f);
  g = clampf(g, 0.6f, 1.4f);
  // Harmonic k is at full strength while k·f is at most 16 kHz and is gone from 20 kHz up. For
  // example, f = 6000 with k = 3 gives 18 kHz and a fade of 0.5.
  auto fade = [f](float k) { return clampf((20000.0f - k * f) / 4000.0f, 0.0f, 1.0f); };
  const AnalogCharacter& ch = osc.character[l];
  const float a2 = fade(2.0f) * g * ch.h2;
  const float a3 = fade(3.0f) * g * ch.h3;
  const float a5 = fade(5.0f) * g * ch.h5;
  osc.c0[l] = ch.dc + a2;
  osc.c1[l] = 1.0f + 3.0f * a3 + 5.0f * a5;
  osc.c2[l] = -2.0f * a2;
  osc.c3[l] = -4.0f * a3 - 20.0f * a5;
  osc.c5[l] = 16.0f * a5;
}

// Works out, for osc A, osc B and the sub, how far each lane fades toward its fundamental and at
// what gain. Only lanes flagged in lanes_to_set are written; every other lane keeps the
// coefficient and gain already in the plan.
void Bank::fundamental_blends(BlockPlan& plan, const BlockSettings& s,
                              const std::array<std::uint8_t, LANES>& lanes_to_set,
                              const VoiceSlices& voices) const noexcept {
  const bool sync = s.sync != 0;
  // Osc A takes no fade when it is a sine, silent, synced or in any ring mode. Osc B is excluded
  // only when it is a sine or silent.
  const bool en_a = s.osc1_wave != Waveform::Sine && s.osc1_level != 0.0f && !sync && s.ring == 0;
  const bool en_b = s.osc2_wave != Waveform::Sine && s.osc2_level != 0.0f;
  const bool en_sub = s.sub_level != 0.0f;
  const F4 fs_os = splat(plan.fs_os);
  // Four lanes at a time; minps/maxps give what clampf and maxf give here (no operand is NaN
  // after the first max), and the sine of the gain is taken only for the lanes that fade.
  auto blend = [&fs_os](bool enabled, F4 inc, I4 active, I4 set, FundamentalBlend& out, int g) {
    const I4 on = enabled ? active : I4{};
    // by_step rises from 0 at an increment of 0.25 cycles per sample to 1 at 0.45. by_hz rises
    // from 0 at 10 kHz to 1 at 18 kHz, so 14 kHz gives 0.5. The larger of the two wins.
    const F4 by_step = lanes::min(lanes::max((inc - splat(0.25f)) / splat(0.2f), splat(0.0f)), splat(1.0f));
    const F4 by_hz =
        lanes::min(lanes::max((inc * fs_os - splat(10000.0f)) / splat(8000.0f), splat(0.0f)), splat(1.0f));
    const F4 coef = lanes::select(on, lanes::max(by_step, by_hz), splat(0.0f));
    alignas(16) Lanes gain_lanes{};
    lanes::store(&gain_lanes[0], splat(1.0f));
    // fundamental_gain is evaluated only for lanes with a positive coefficient and a positive
    // increment; every other lane keeps a gain of 1.
    const I4 fading = (coef > splat(0.0f)) & (splat(PI) * inc > splat(0.0f));
    if (lanes::any(fading)) {
      for (int l = 0; l < 4; ++l) {
        if (fading[l] != 0) gain_lanes[l] = fundamental_gain(inc[l]);
      }
    }
    lanes::store(&out.coef[g], lanes::select(set, coef, lanes::load(&out.coef[g])));
    lanes::store(&out.gain[g], lanes::select(set, lanes::load(&gain_lanes[0]), lanes::load(&out.gain[g])));
  };
  for (int g = 0; g < LANES; g += 4) {
    I4 set{}, active{};
    for (int l = 0; l < 4; ++l) {
      set[l] = lanes_to_set[g + l] != 0 ? -1 : 0;
      active[l] = voices.active[g + l] != 0 ? -1 : 0;
    }
    // A group of four with no lane to set is skipped without loading anything.
    if (!lanes::any(set)) continue;
    const F4 inc_a = lanes::load(&osc_a_.increment[g]);
    const F4 inc_b = lanes::load(&osc_b_.increment[g]);
    blend(en_a, inc_a, active, set, plan.fade_a, g);
    blend(en_b, inc_b, active, set, plan.fade_b, g);
    // The sub runs at half the increment of osc A, or at half of osc B's increment under sync.
    blend(en_sub, splat(0.5f) * (sync ? inc_b : inc_a), active, set, plan.fade_sub, g);
  }
}

// Caches cos and sin per lane, keyed on the exact bit pattern of theta, so an unchanged pan skips
// the trigonometry. The √2 factor makes a centred lane (theta π/4, where cos = sin ≈ 0.7071) come
// out at the full gain on both sides.
void Bank::pan_gains(float theta, float gain, float& left, float& right, int l) noexcept {
  Memo& m = pan_memo_[l];
  const auto bits = std::bit_cast<std::uint32_t>(theta);
  if (bits != m.x) {
    m.x = bits;
    m.y = pm::cos(theta);
    m.y2 = pm::sin(theta);
  }
  left = m.y * SQRT2 * gain;
  right = m.y2 * SQRT2 * gain;
}

// The block control, step by step. Each step works lane by lane; a lane's values
// never depend on another lane's, so the steps may run one after another.
bool Bank::prepare(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, std::size_t samples) noexcept {
  plan.factor = s.factor;
  plan.fs_os = s.oversampled_rate;
  plan.sr = plan.fs_os / static_cast<float>(s.factor);
  // n counts frames at the base rate. For example, 128 oversampled samples at factor 4 give n =
  // 32. sr recovers the base rate from the oversampled one.
  plan.n = samples / s.factor;
  plan.delay_fade = s.lfo1_delay + s.lfo1_fade;
  const float nf = static_cast<float>(plan.n);

  // LFO 1 and the drift advance before the idle check, so they keep moving while the bank is
  // silent.
  alignas(16) const Lanes lfo_out = advance_lfo1(s, nf);
  osc_a_.advance_drift(s.drift);
  osc_b_.advance_drift(s.drift);
  if (!any_voice(voices)) {
    // Idle: only the lane timers move.
    const float dt = nf / plan.sr;
    for (int l = 0; l < LANES; ++l) {
      // Lane timers stop at delay + fade, because from there on the fade gain is 1 whatever the
      // time.
      if (lane_time_[l] < plan.delay_fade) lane_time_[l] = minf(lane_time_[l] + dt, plan.delay_fade);
    }
    return false;
  }

  // The sources of every lane at the start of the block feed the matrix.
  std::array<ModSources, LANES> src;
  for (int l = 0; l < LANES; ++l) src[l] = mod_sources(s, voices, lfo_out, static_cast<std::size_t>(l));
  // The amp routes must run before envelope_plan, which reads amp_target and the envelope weights
  // they accumulate.
  amp_routes(plan, s, src);
  const RouteSums sums = route_sums(s, src);

  // glide fills pitch_a and pitch_b, which lane_targets needs for the increments, so glide must
  // come first.
  glide(plan, s, voices, nf);
  lane_targets(plan, s, voices, sums);
  filter_targets(plan, s, voices, sums, nf);
  // The started flags are copied into the plan and then cleared. A lane therefore counts as
  // started for exactly one block, and started lanes are treated as active by any_voice until this
  // point.
  plan.started = started_;
  started_.fill(0);
  // pan_targets reads pan_, which lane_targets has just snapped to the target for started lanes.
  pan_targets(plan, s);
  source_plan(plan, s);
  envelope_plan(plan, s, voices);
  fundamental_plan(plan, s, voices);
  // The level ramps over 8 ms of base-rate frames; at 48 kHz each frame steps by 1/384.
  plan.level_step = 1.0f / (0.008f * plan.sr);
  // A block of zero frames still updates every state above but renders nothing.
  if (plan.n == 0) return false;
  clear_broken_filter_states();
  return true;
}

bool Bank::any_voice(const VoiceSlices& voices) const noexcept {
  bool any = false;
  // A lane started this block counts as sounding even if it is not yet flagged active.
  for (int l = 0; l < LANES; ++l) any = any || voices.active[l] != 0 || started_[l] != 0;
  return any;
}

// A lane's LFO 1 rate: the layer's rate times 2^(its LFO 1 Rate route, within +-2 octaves).
void Bank::set_lfo1_rate(int l, float layer_rate) noexcept {
  // The route is clamped to ±2 octaves, which gives a factor of 0.25 to 4. Its exp2 is cached per
  // lane, and the resulting rate is clamped to 0.001..40 Hz. For example, a layer rate of 5 Hz
  // with a route of +1 gives 10 Hz.
  const float rate = clampf(memo(rate_memo_[l].x, rate_memo_[l].y, clampf(lfo1_rate_mod_[l], -2.0f, 2.0f),
                                 [](float v) { return pm::exp2(v); }) *
                                layer_rate,
                            0.001f, 40.0f);
  // The rate is divided by the LFO's rate_base, so advance(nf) moves by nf nominal steps at this
  // speed.
  lfo1_[l].increment = rate / lfo1_[l].rate_base;
}

// LFO 1 moves one nominal step scaled by the sub-block's length and is read once.
Lanes Bank::advance_lfo1(const BlockSettings& s, float nf) noexcept {
  alignas(16) Lanes out{};
  for (int l = 0; l < LANES; ++l) {
    set_lfo1_rate(l, s.lfo1_rate);
    lfo1_[l].advance(nf);
    out[l] = lfo1_[l].output(s.lfo1_shape);
  }
  return out;
}

// The Amp routes, straight from the slots: Env 1 and Env 2 through a linear curve weight
// the envelopes frame by frame, every other route adds to the amplitude offset.
void Bank::amp_routes(BlockPlan& plan, const BlockSettings& s, const std::array<ModSources, LANES>& src) noexcept {
  // Both the per-lane weights and amp_target are accumulated with +=, so the results add onto
  // whatever the plan holds on entry.
  if (s.slots == nullptr) return;
  for (const Slot& slot : *s.slots) {
    // Skips a slot that is off, that targets another destination, or that has a source out of
    // range or a depth that is zero or non-finite.
    if (slot.dest != static_cast<std::uint8_t>(ModDest::Amp) || slot.on != 1 || slot.source == 0 ||
        slot.source > MOD_SOURCE_COUNT || slot.depth == 0.0f || !mosswork::is_finite(slot.depth)) {
      continue;
    }
    const bool env_source = slot.source == 1 || slot.source == 2;
    // Bit 1 records a route from Env 1 and bit 2 a route from Env 2, whatever the curve.
    if (slot.source == 1) plan.amp_env_sources |= 1;
    if (slot.source == 2) plan.amp_env_sources |= 2;
    const bool lin = slot.curve_row == 0 && slot.curve_col == 0;
    const bool scaled = slot.scale_by >= 1 && slot.scale_by <= MOD_SOURCE_COUNT;
    const std::uint8_t scale_class = scale_class_of(slot.scale_curve_row, slot.scale_by);
    for (int l = 0; l < LANES; ++l) {
      const float sc = scaled ? route_scale(src[l][slot.scale_by - 1], scale_class, slot.scale_curve_col) : 1.0f;
      const float a = slot.depth * sc;
      // An envelope source through a linear curve becomes a per-lane weight, so the render can
      // follow the envelope frame by frame. Every other route contributes only its block-start
      // value to the amplitude offset.
      if (env_source && lin) {
        (slot.source == 1 ? plan.env1_weight : plan.env2_weight)[l] += a;
      } else {
        plan.amp_target[l] += a * route_curve(src[l][slot.source - 1], slot.curve_row, slot.curve_col);
      }
    }
  }
}

// The matrix's other routes, summed per destination.
Bank::RouteSums Bank::route_sums(const BlockSettings& s, const std::array<ModSources, LANES>& src) const noexcept {
  if (s.routes.count > MATRIX_SLOTS) mosswork::fatal("more matrix routes than slots");
  RouteSums sums;
  for (std::uint64_t i = 0; i < s.routes.count; ++i) {
    const Route& r = s.routes.routes[i];
    // A compiled route whose destination or source is out of range is ignored rather than indexed.
    if (r.dest >= MOD_DEST_COUNT || r.source >= MOD_SOURCE_COUNT) continue;
    for (int l = 0; l < LANES; ++l) {
      const float sc = r.has_scale && r.scale < MOD_SOURCE_COUNT
                           ? route_scale(src[l][r.scale], r.scale_class, r.scale_curve_col)
                           : 1.0f;
      const float y = route_curve(src[l][r.source], r.curve_row, r.curve_col);
      // Each route adds amount × scale × curved source to its destination, lane by lane.
      sums.sum[r.dest][l] += r.amount * sc * y;
    }
  }
  for (Lanes& d : sums.sum) {
    // Non-finite totals are zeroed so that one bad route cannot poison the targets.
    for (float& x : d) x = finite_or_zero(x);
  }
  return sums;
}

// Glide toward the key (a started lane jumps unless it glides from its last note), then the
// block's unmodulated oscillator pitches.
void Bank::glide(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, float nf) noexcept {
  // This is a one-pole coefficient per sub-block, 1 − e^(−dt/glide). For example, 32 frames at 48
  // kHz (dt ≈ 0.000667 s) with a glide of 0.1 s gives about 0.00664. A glide of zero or less gives
  // 1, so the pitch jumps to the key.
  const float glide_coef = s.glide > 0.0f ? 1.0f - pm::exp(-(nf / plan.sr) / s.glide) : 1.0f;
  for (int l = 0; l < LANES; ++l) {
    const float key = static_cast<float>(voices.key[l]);
    if (started_[l] != 0) {
      // A started lane snaps to its key unless glide is on and the lane has glided before. Because
      // glided_ is then set, later notes on the lane glide from its previous pitch.
      if (s.glide <= 0.0f || glided_[l] != 1) glide_pitch_[l] = key;
      glided_[l] = 1;
    }
    glide_pitch_[l] += (key - glide_pitch_[l]) * glide_coef;
    // Detune arrives in cents and is converted to semitones. The pitches are key numbers in
    // semitones, before any pitch modulation.
    const float detune = voices.detune[l] / 100.0f;
    plan.pitch_a[l] = glide_pitch_[l] + s.layer_pitch + s.osc1_offset + detune + osc_a_.drift[l];
    plan.pitch_b[l] = glide_pitch_[l] + s.layer_pitch + s.osc2_offset + detune + osc_b_.drift[l];
  }
}

// The smoothers' targets from the route sums; a started lane takes them at once (and its
// envelope scales and sustains), a sounding lane flags the smoothers still moving. Then the
// block's pulse widths, FM amounts and oscillator increments.
void Bank::lane_targets(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices,
                        const RouteSums& dest) noexcept {
  const bool fm_mode = s.cross_mod == CrossMod::FM;
  // Indexed by the cross-mod mode, these tables say whether the sweep reaches osc A and osc B.
  // Modes above 4 use the last entry.
  static constexpr float SWEEP_A[5] = {1, 1, 0, 1, 1};
  static constexpr float SWEEP_B[5] = {1, 0, 1, 1, 1};
  const auto mode = std::min<std::size_t>(static_cast<std::size_t>(s.cross_mod), 4);
  plan.gain_a = SWEEP_A[mode];
  plan.gain_b = SWEEP_B[mode];

  for (int l = 0; l < LANES; ++l) {
    plan.pw_a_target[l] = dest(ModDest::PwmBoth, l) + dest(ModDest::Osc1Pwm, l);
    plan.pw_b_target[l] = dest(ModDest::PwmBoth, l) + dest(ModDest::Osc2Pwm, l);
    plan.pitch_target[l] = dest(ModDest::Pitch, l);
    plan.sweep_target[l] = dest(ModDest::CrossModSweep, l);
    plan.fm_target[l] = fm_mode ? dest(ModDest::CrossModAmt, l) : 0.0f;
    plan.pan_target[l] = clampf(dest(ModDest::Pan, l), -1.0f, 1.0f);
    lfo1_rate_mod_[l] = dest(ModDest::Lfo1Rate, l);

    // A started lane copies every target straight into its smoothed state, so a new note does not
    // slide from the previous note's modulation.
    if (started_[l] != 0) {
      const float s1 = pm::exp2(clampf(dest(ModDest::Env1Scale, l), -1.0f, 1.0f));
      const float s2 = pm::exp2(clampf(dest(ModDest::Env2Scale, l), -1.0f, 1.0f));
      const float m1 = dest(ModDest::Env1Sustain, l);
      const float m2 = dest(ModDest::Env2Sustain, l);
      // The envelopes are reconfigured only when an applied scale or sustain actually changes.
      if (s1 != env1_scale_applied_[l] || s2 != env2_scale_applied_[l] || m1 != env1_sustain_applied_[l] ||
          m2 != env2_sustain_applied_[l]) {
        env1_scale_applied_[l] = s1;
        env2_scale_applied_[l] = s2;
        env1_sustain_applied_[l] = m1;
        env2_sustain_applied_[l] = m2;
        refresh_envelopes(static_cast<std::size_t>(l));
      }
      // lfo1_rate_mod_ was just written above, so the started lane's LFO takes its new rate at
      // once.
      set_lfo1_rate(l, s.lfo1_rate);
      pitch_mod_1_[l] = pitch_mod_2_[l] = plan.pitch_target[l];
      sweep_1_[l] = sweep_2_[l] = plan.sweep_target[l];
      pw_a_mod_[l] = plan.pw_a_target[l];
      pw_b_mod_[l] = plan.pw_b_target[l];
      fm_amount_mod_[l] = plan.fm_target[l];
      pan_[l] = plan.pan_target[l];
      amp_offset_[l] = plan.amp_target[l];
    }

    // The refresh flags are written only for active lanes; an inactive lane keeps whatever flags
    // the plan held on entry.
    if (voices.active[l] != 0) {
      constexpr float e = 1e-4f;
      // A control needs smoothing while either its value or its distance to the target exceeds
      // 1e-4.
      plan.refresh_pw[l] = std::fabs(pw_a_mod_[l]) > e || std::fabs(plan.pw_a_target[l] - pw_a_mod_[l]) > e ||
                           std::fabs(plan.pw_b_target[l] - pw_b_mod_[l]) > e || std::fabs(pw_b_mod_[l]) > e;
      plan.refresh_pan[l] = std::fabs(pan_[l]) > e || std::fabs(plan.pan_target[l] - pan_[l]) > e;
      plan.refresh_fm[l] =
          fm_mode && (std::fabs(fm_amount_mod_[l]) > e || std::fabs(plan.fm_target[l] - fm_amount_mod_[l]) > e);
      plan.refresh_pitch[l] = std::fabs(plan.pitch_target[l]) > e || std::fabs(pitch_mod_2_[l]) > e ||
                              std::fabs(plan.sweep_target[l]) > e || std::fabs(pitch_mod_1_[l]) > e ||
                              std::fabs(sweep_2_[l]) > e || std::fabs(sweep_1_[l]) > e;
    }
    plan.any_refresh =
        plan.any_refresh || plan.refresh_pw[l] || plan.refresh_pan[l] || plan.refresh_fm[l] || plan.refresh_pitch[l];
    plan.fm_refresh_any = plan.fm_refresh_any || plan.refresh_fm[l];

    // Pulse widths are clamped to 0.05..0.95.
    plan.pw_a[l] = minf(maxf(s.osc1_pulse_width + pw_a_mod_[l], 0.05f), 0.95f);
    plan.pw_b[l] = minf(maxf(s.osc2_pulse_width + pw_b_mod_[l], 0.05f), 0.95f);
    plan.fm_amount[l] = maxf(s.fm_amount + fm_amount_mod_[l], 0.0f);

    // Increments are in cycles per oversampled sample. Pitch 60 gives about 261.6 Hz, which is
    // about 0.002725 at 96 kHz. These increments carry no pitch modulation; control_refresh adds
    // it for flagged lanes.
    const float inc_a = 8.1757994f * voice_exp2(plan.pitch_a[l] / 12.0f) / plan.fs_os;
    const float inc_b = 8.1757994f * voice_exp2(plan.pitch_b[l] / 12.0f) / plan.fs_os;
    osc_a_.increment[l] = finite_or_zero(inc_a);
    osc_b_.increment[l] = finite_or_zero(inc_b);
    if (s.osc1_wave == Waveform::Sine) sine_character(osc_a_, static_cast<std::size_t>(l), fm_mode, plan.fs_os);
    if (s.osc2_wave == Waveform::Sine) sine_character(osc_b_, static_cast<std::size_t>(l), fm_mode, plan.fs_os);
  }
}

// The filter's cutoff and resonance per lane, and its coefficient ramps over the sub-block.
void Bank::filter_targets(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, const RouteSums& dest,
                          float nf) noexcept {
  alignas(16) Lanes cutoff_hz{}, res{};
  for (int l = 0; l < LANES; ++l) {
    const float key = static_cast<float>(voices.key[l]);
    // The cutoff offset is in octaves. Key tracking is measured from key 12 and also follows the
    // mean oscillator drift. For example, key_track 1 at key 72 with no other terms gives 5
    // octaves, which is the base cutoff × 32 before clamping.
    const float c = (dest(ModDest::Cutoff, l) + s.key_track * (key - 12.0f) +
                     s.key_track * (osc_a_.drift[l] + osc_b_.drift[l]) / 2.0f + 0.03f * s.drift * spread_[2][l]) /
                    12.0f;
    cutoff_hz[l] = s.cutoff * voice_exp2(c);
    res[l] = clampf(s.resonance + dest(ModDest::Resonance, l), 0.0f, 1.0f) * (1.0f + 0.07f * s.drift * spread_[3][l]);
  }
  const float fc_max = 0.45f * plan.fs_os;
  // The negated comparison also stops on a NaN rate.
  if (!(fc_max >= 5.0f)) mosswork::fatal("oversampled rate too low for the voice filter");
  for (int l = 0; l < LANES; ++l) {
    const float fc = minf(maxf(cutoff_hz[l], 5.0f), fc_max);
    // The prewarped tan of the cutoff is cached per lane, and g = t/(1+t) is the one-pole
    // integrator coefficient, kept within 1e-5..0.999.
    const float t = memo(tan_memo_[l].x, tan_memo_[l].y, PI * fc / plan.fs_os, [](float v) { return pm::tan(v); });
    filter_g_.target[l] = clampf(t / (1.0f + t), 1e-5f, 0.999f);
    filter_k_.target[l] = 4.2f * clampf(res[l], 0.0f, 1.0f);
    filter_drive_.target[l] = maxf(s.drive, 0.0f);
  }
  filter_mode_ = s.filter_mode;
  slope24_ = s.slope24;
  for (Ramp* ramp : {&filter_g_, &filter_k_, &filter_drive_}) {
    for (int l = 0; l < LANES; ++l) {
      // With fewer than 2 frames the ramps jump to their targets. Otherwise they step evenly so
      // they land on the target after n frames; for example, 0.2 to 0.3 over 32 frames steps by
      // 0.003125.
      if (plan.n < 2) {
        ramp->current[l] = ramp->target[l];
        ramp->step[l] = 0.0f;
      } else {
        ramp->step[l] = (ramp->target[l] - ramp->current[l]) / nf;
      }
    }
  }
}

void Bank::pan_targets(BlockPlan& plan, const BlockSettings& s) noexcept {
  for (int l = 0; l < LANES; ++l) {
    const float p = pan_[l];
    // Pan −1 maps to theta 0 (all left), 0 maps to π/4 and 1 maps to π/2 (all right).
    const float theta = p > 1.0f ? PI / 2.0f : (maxf(p, -1.0f) + 1.0f) * PI / 4.0f;
    pan_gains(theta, s.unison_gain, plan.pan_left[l], plan.pan_right[l], l);
  }
}

// Which oscillators the block renders, the noise filter for the factor, the Ring 2 priming.
void Bank::source_plan(BlockPlan& plan, const BlockSettings& s) noexcept {
  // The Ring 2 squarer primes again after any switch into it.
  if (!(s.ring == 2 && is_sine_or_triangle(s.osc2_wave))) ring_state_.ready = 0;
  // The noise antialias filter is redesigned only when the factor changes, and its state is
  // cleared so the old design's history is not carried over.
  if (noise_shaper_.factor != s.factor) {
    noise_shaper_ = design_antialias(s.factor);
    noise_lowpass_state_.fill(0.0f);
  }
  // FM stays active while any lane is still smoothing its FM amount, even if the base amount is
  // zero.
  plan.fm_active = s.fm_amount != 0.0f || plan.fm_refresh_any;
  if (s.sync != 0) {
    plan.osc_a_needed = plan.osc_b_needed = true;
  } else {
    plan.osc_a_needed = s.osc1_level != 0.0f || s.sub_level != 0.0f || s.ring != 0 || plan.fm_active;
    plan.osc_b_needed = s.osc2_level != 0.0f || s.ring != 0 || plan.fm_active;
    // The sync priming is cleared on every block without sync, so turning sync on starts from
    // fresh.
    osc_a_.sync_primed.fill(0.0f);
    osc_b_.sync_primed.fill(0.0f);
  }
}

// Whether the envelopes move this block and whether the amplitudes need working out frame by
// frame; when every sounding lane sustains with its amplitude settled, they are set here once.
void Bank::envelope_plan(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) const noexcept {
  bool any_started = false;
  for (auto b : plan.started) any_started = any_started || b != 0;
  // A block that starts any lane works out envelopes and amplitudes frame by frame.
  if (any_started) {
    plan.envelopes_static = false;
    plan.amp_per_frame = true;
    return;
  }
  bool all_sustain = true;
  bool settled = true;
  for (int l = 0; l < LANES; ++l) {
    // Inactive lanes are ignored; with no active lane both flags stay true.
    if (voices.active[l] == 0) continue;
    all_sustain = all_sustain && voices.gate[l] != 0 && env1_[l].stage == EnvelopeStage::Sustain &&
                  env2_[l].stage == EnvelopeStage::Sustain;
    settled = settled && !(std::fabs(amp_offset_[l] - plan.amp_target[l]) > 1e-4f);
  }
  plan.envelopes_static = all_sustain;
  plan.amp_per_frame = !(all_sustain && settled);
  if (!(all_sustain && settled)) return;
  for (int l = 0; l < LANES; ++l) {
    if (voices.active[l] == 0) {
      plan.amp[l] = 0.0f;
    } else if (s.amp_gate != 0) {
      // With the amp gate on, the amplitude is just the lane level while the gate is held.
      plan.amp[l] = level_[l] * (voices.gate[l] != 0 ? 1.0f : 0.0f);
    } else {
      // Otherwise the amplitude is the offset plus the weighted envelope levels, floored at zero.
      plan.amp[l] = level_[l] * maxf(0.0f, amp_offset_[l] + env1_[l].level * plan.env1_weight[l] +
                                                  env2_[l].level * plan.env2_weight[l]);
    }
  }
}

// The fades toward the fundamental of every lane, and whether any source fades at all.
void Bank::fundamental_plan(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) const noexcept {
  std::array<std::uint8_t, LANES> every{};
  every.fill(1);
  fundamental_blends(plan, s, every, voices);
  // note_fades must follow the blends, since it reads the coefficients they just wrote.
  note_fades(plan);
}

void Bank::note_fades(BlockPlan& plan) noexcept {
  plan.any_fade_a = plan.any_fade_b = plan.any_fade_sub = false;
  for (int l = 0; l < LANES; ++l) {
    plan.any_fade_a = plan.any_fade_a || plan.fade_a.coef[l] > 0.0f;
    plan.any_fade_b = plan.any_fade_b || plan.fade_b.coef[l] > 0.0f;
    plan.any_fade_sub = plan.any_fade_sub || plan.fade_sub.coef[l] > 0.0f;
  }
}

// A filter state that went non-finite is cleared before it can spread.
void Bank::clear_broken_filter_states() noexcept {
  // A non-finite value in any stage of either state resets the lane: the ladder stages go to 0 and
  // the shaper stages to 1.
  for (int l = 0; l < LANES; ++l) {
    bool bad = false;
    for (int i = 0; i < 4; ++i) {
      bad = bad || !mosswork::is_finite(ladder_state_[i][l]) || !mosswork::is_finite(shaper_state_[i][l]);
    }
    if (bad) {
      for (int i = 0; i < 4; ++i) {
        ladder_state_[i][l] = 0.0f;
        shaper_state_[i][l] = 1.0f;
      }
    }
  }
}

// Moves each flagged control one smoothing step toward the targets lane_targets set, and
// recomputes whatever depends on it. Pitch and sweep use two cascaded one-pole stages; pulse
// width, FM amount and pan use one stage each.
void Bank::control_refresh(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) noexcept {
  const bool fm_mode = s.cross_mod == CrossMod::FM;
  bool any_pitch = false;
  // Pitch, four lanes at a time; only the flagged lanes take the new values.
  for (int g = 0; g < LANES; g += 4) {
    I4 set{};
    for (int l = 0; l < 4; ++l) set[l] = plan.refresh_pitch[g + l] != 0 ? -1 : 0;
    if (!lanes::any(set)) continue;
    any_pitch = true;
    const F4 ps = splat(pitch_smoothing_);
    auto smooth = [&set](float* value, F4 target, F4 coef) {
      const F4 v = lanes::load(value);
      // next is computed for all four lanes and feeds the second stage, but only the flagged lanes
      // store it.
      const F4 next = v + (target - v) * coef;
      lanes::store(value, lanes::select(set, next, v));
      return next;
    };
    const F4 pm1 = smooth(&pitch_mod_1_[g], lanes::load(&plan.pitch_target[g]), ps);
    const F4 pm2 = smooth(&pitch_mod_2_[g], pm1, ps);
    const F4 sw1 = smooth(&sweep_1_[g], lanes::load(&plan.sweep_target[g]), ps);
    const F4 sw2 = smooth(&sweep_2_[g], sw1, ps);
    // Each oscillator's note is its unmodulated pitch plus the smoothed pitch modulation, plus the
    // sweep where this mode's table enables it.
    const F4 na = (lanes::load(&plan.pitch_a[g]) + pm2) + splat(plan.gain_a) * sw2;
    const F4 nb = (pm2 + lanes::load(&plan.pitch_b[g])) + splat(plan.gain_b) * sw2;
    const F4 fs_os = splat(plan.fs_os);
    auto increment = [&set, &fs_os](float* out, F4 note) {
      const F4 inc = (splat(8.1757994f) * voice_exp2_4(note / splat(12.0f))) / fs_os;
      // Non-finite increments become 0, and unflagged lanes keep their stored increments.
      lanes::store(out, lanes::select(set, lanes::select(lanes::finite(inc), inc, splat(0.0f)), lanes::load(out)));
    };
    increment(&osc_a_.increment[g], na);
    increment(&osc_b_.increment[g], nb);
    for (int l = g; l < g + 4; ++l) {
      // The sine shaping depends on the increment, so it is redone only for lanes whose pitch
      // moved.
      if (!plan.refresh_pitch[l]) continue;
      const auto lane = static_cast<std::size_t>(l);
      if (s.osc1_wave == Waveform::Sine) sine_character(osc_a_, lane, fm_mode, plan.fs_os);
      if (s.osc2_wave == Waveform::Sine) sine_character(osc_b_, lane, fm_mode, plan.fs_os);
    }
  }
  for (int l = 0; l < LANES; ++l) {
    if (plan.refresh_pw[l]) {
      pw_a_mod_[l] += (plan.pw_a_target[l] - pw_a_mod_[l]) * control_smoothing_;
      pw_b_mod_[l] += (plan.pw_b_target[l] - pw_b_mod_[l]) * control_smoothing_;
      plan.pw_a[l] = minf(maxf(s.osc1_pulse_width + pw_a_mod_[l], 0.05f), 0.95f);
      plan.pw_b[l] = minf(maxf(s.osc2_pulse_width + pw_b_mod_[l], 0.05f), 0.95f);
    }
    if (plan.refresh_fm[l]) {
      fm_amount_mod_[l] += (plan.fm_target[l] - fm_amount_mod_[l]) * control_smoothing_;
      plan.fm_amount[l] = maxf(fm_amount_mod_[l] + s.fm_amount, 0.0f);
    }
    if (plan.refresh_pan[l]) {
      pan_[l] += (plan.pan_target[l] - pan_[l]) * control_smoothing_;
      // Unlike pan_targets, the smoothed pan is clamped before mapping, which gives the same theta
      // for any finite pan.
      const float theta = (clampf(pan_[l], -1.0f, 1.0f) + 1.0f) * PI / 4.0f;
      pan_gains(theta, s.unison_gain, plan.pan_left[l], plan.pan_right[l], l);
    }
  }
  // The fundamental blends follow the new increments of the pitch-flagged lanes.
  if (any_pitch) fundamental_blends(plan, s, plan.refresh_pitch, voices);
  // note_fades rescans every lane, because the blends just rewritten may turn a source's fade on
  // or off.
  if (any_pitch) note_fades(plan);
}

}  // namespace korvo
