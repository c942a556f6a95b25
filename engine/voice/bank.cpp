#include "engine/voice/bank.h"

#include "engine/korvo_dsp/poly/lanes.h"
#include "engine/korvo_dsp/poly/shapes.h"
#include "support/convert.h"
#include "support/fatal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

namespace korvo {

using lanes::F4;
using lanes::I4;
using lanes::splat;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
constexpr float kTanhLimit = 4.3731f;
constexpr float kTanhMax = 0.9992815f;
constexpr float kFar = 3.4028235e38f;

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

float clampf(float x, float lo, float hi) noexcept { return minf(maxf(x, lo), hi); }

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

float finite_or_zero(float x) noexcept { return mosswork::is_finite(x) ? x : 0.0f; }

std::uint64_t splitmix_finalize(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x;
}

// Clamped rational tanh, four lanes.
inline F4 tanh4(F4 x) noexcept {
  const F4 c = lanes::min(lanes::max(x, splat(-kTanhLimit)), splat(kTanhLimit));
  const F4 c2 = c * c;
  const F4 c4 = c2 * c2;
  const F4 num = splat(10395.0f) + splat(1260.0f) * c2 + splat(21.0f) * c4;
  const F4 den = splat(10395.0f) + splat(4725.0f) * c2 + splat(210.0f) * c4 + c4 * c2;
  return c * num / den;
}

// One ladder stage's saturator: T(u) and the secant slope T(u)/u for the next solve.
struct Saturated {
  F4 value;
  F4 slope;
};
inline Saturated saturate(F4 u) noexcept {
  const F4 z = lanes::min(lanes::max(u, splat(-kTanhLimit)), splat(kTanhLimit));
  const F4 z2 = z * z;
  const F4 z4 = z2 * z2;
  const F4 num = splat(10395.0f) + splat(1260.0f) * z2 + splat(21.0f) * z4;
  const F4 den = splat(10395.0f) + splat(4725.0f) * z2 + splat(210.0f) * z4 + z4 * z2;
  const F4 ratio = num / den;
  // T(u)/u: the ratio itself inside the clamp, T(limit)/|u| beyond it (rare: skip the division).
  const F4 au = lanes::abs(u);
  const I4 beyond = au > splat(kTanhLimit);
  F4 slope = ratio;
  if (lanes::any(beyond)) {
    slope = lanes::select(beyond, ratio * splat(kTanhLimit) / au, ratio);
  }
  return {z * ratio, slope};
}

// One side of the diode ring: even in u, 0 at u = 0.
inline F4 diode(F4 u) noexcept {
  constexpr float kGain = 1.1220185f;
  const F4 x = splat(kGain) * lanes::abs(u);
  const F4 x2 = x * x;
  const F4 x3 = x2 * x;
  const F4 x4 = x3 * x;
  const F4 x5 = x4 * x;
  const F4 p = ((((splat(0.0451f) * x4 - splat(0.0025f) * x5) - splat(0.3043f) * x3) + splat(0.9589f) * x2) -
                splat(0.3828f) * x) +
               splat(0.0061f);
  return lanes::one_if(u != splat(0.0f)) * (tanh4(p) / splat(kGain));
}

// The diode ring of a and b: D(a + b/2) - D(a - b/2).
inline F4 ring1(F4 a, F4 b_full) noexcept {
  const F4 b = b_full / splat(2.0f);
  return diode(a + b) - diode(a - b);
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

float fundamental_gain(float inc) noexcept {
  const float x = kPi * inc;
  const float s = std::sin(x) / x;
  const float s2 = s * s;
  return s2 * s2;
}

bool is_sine_or_triangle(Waveform w) noexcept { return w == Waveform::Sine || w == Waveform::Triangle; }

void sanitize(BlockSettings& s) noexcept {
  for (float* f : {&s.osc1_level, &s.osc2_level, &s.sub_level, &s.noise_level, &s.osc1_pulse_width,
                   &s.osc2_pulse_width, &s.osc1_offset, &s.osc2_offset, &s.fm_amount, &s.cutoff, &s.key_track,
                   &s.resonance, &s.drive, &s.layer_pitch, &s.lfo1_rate, &s.lfo1_delay, &s.lfo1_fade, &s.lfo2_value,
                   &s.glide, &s.drift, &s.spread, &s.unison_gain, &s.mod_wheel, &s.pitch_bend}) {
    *f = finite_or_zero(*f);
  }
  // Choice bytes beyond their range read as the last choice.
  s.cross_mod = static_cast<CrossMod>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.cross_mod), 4));
  s.osc1_wave = static_cast<Waveform>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.osc1_wave), 3));
  s.osc2_wave = static_cast<Waveform>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.osc2_wave), 3));
  s.filter_mode = std::min<std::uint8_t>(s.filter_mode, 3);
  s.ring = std::min<std::uint8_t>(s.ring, 2);
  s.lfo1_shape = std::min<std::uint8_t>(s.lfo1_shape, 5);
}

}  // namespace

float voice_exp2(float x) noexcept {
  if (x != x) return x;
  if (x >= 128.0f) return std::numeric_limits<float>::infinity();
  if (x <= -150.0f) return 0.0f;
  // floor(x) through the integer part (exact for -150 < x < 128).
  const int whole = static_cast<int>(x);
  const int e = static_cast<float>(whole) > x ? whole - 1 : whole;
  const float fl = static_cast<float>(e);
  const float f = x - fl;
  const float poly =
      1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.05550411f + f * (0.0096181296f + 0.0013333599f * f))));
  // poly lies in [1, 2): with a normal power of two the product is ldexp exactly.
  if (e >= -126 && e <= 127) return poly * std::bit_cast<float>(static_cast<std::uint32_t>(e + 127) << 23);
  return std::ldexp(poly, e);
}

namespace {

// voice_exp2 of four lanes, the same bits lane by lane.
F4 voice_exp2_4(F4 x) noexcept {
  const I4 nan = x != x;
  const I4 high = x >= splat(128.0f);
  const I4 low = x <= splat(-150.0f);
  const F4 xs = lanes::select(nan | high | low, splat(0.0f), x);
  const I4 whole = reinterpret_cast<I4>(_mm_cvttps_epi32(xs));
  const I4 e = whole + ((lanes::F4)_mm_cvtepi32_ps(reinterpret_cast<__m128i>(whole)) > xs);
  const F4 fl = _mm_cvtepi32_ps(reinterpret_cast<__m128i>(e));
  const F4 f = xs - fl;
  const F4 poly =
      splat(1.0f) +
      f * (splat(0.69314718f) +
           f * (splat(0.24022651f) + f * (splat(0.05550411f) + f * (splat(0.0096181296f) + splat(0.0013333599f) * f))));
  F4 r = poly * lanes::from_bits((e + 127) << 23);
  const I4 subnormal = e < -126;
  if (lanes::any(subnormal)) {
    for (int l = 0; l < 4; ++l) {
      if (subnormal[l] != 0) r[l] = std::ldexp(poly[l], e[l]);
    }
  }
  r = lanes::select(low, splat(0.0f), r);
  r = lanes::select(high, splat(std::numeric_limits<float>::infinity()), r);
  return lanes::select(nan, x, r);
}

}  // namespace

void update_bank_envelopes(std::span<Bank> banks, std::span<const float, PARAM_COUNT> values) noexcept {
  auto v = [&values](ParamId id) { return values[index_of(id)]; };
  auto shape = [&v](ParamId id) -> std::uint8_t { return mosswork::saturating_round<std::int64_t>(v(id)) != 0 ? 1 : 0; };
  const Adsr env1{v(ParamId::env1_attack), v(ParamId::env1_decay), v(ParamId::env1_sustain), v(ParamId::env1_release)};
  const Adsr env2{v(ParamId::env2_attack), v(ParamId::env2_decay), v(ParamId::env2_sustain), v(ParamId::env2_release)};
  for (Bank& bank : banks) {
    bank.set_envelopes(env1, shape(ParamId::env1_shape), env2, shape(ParamId::env2_shape), v(ParamId::master_drift));
  }
}

float voice_tanh(float x) noexcept { return lanes::lane(tanh4(splat(x)), 0); }

// Working values of one render call, handed from the block control to the per-frame render.
struct Bank::Frame {
  std::size_t n = 0;
  std::uint64_t factor = 2;
  float fs_os = 0.0f;
  float sr = 0.0f;
  // Targets of the smoothers and the block's unmodulated pitches.
  alignas(16) Lanes pw_a_target{}, pw_b_target{}, pitch_a{}, pitch_b{}, pitch_target{}, sweep_target{};
  alignas(16) Lanes fm_target{}, pan_target{}, amp_target{};
  alignas(16) Lanes pw_a{}, pw_b{}, fm_amount{};
  alignas(16) Lanes pan_left{}, pan_right{};
  alignas(16) Lanes env1_weight{}, env2_weight{};
  alignas(16) Lanes amp{};
  std::array<std::uint8_t, kLanes> refresh_pitch{}, refresh_pw{}, refresh_fm{}, refresh_pan{};
  bool any_refresh = false;
  bool fm_refresh_any = false;
  std::array<std::uint8_t, kLanes> started{};
  bool envelopes_static = false;
  bool amp_per_frame = true;
  std::uint8_t amp_env_sources = 0;
  FundamentalBlend fade_a{}, fade_b{}, fade_sub{};
  bool any_fade_a = false, any_fade_b = false, any_fade_sub = false;
  bool fm_active = false;
  bool osc_a_needed = false, osc_b_needed = false;
  float gain_a = 1.0f, gain_b = 1.0f;  // sweep gains of the mode
  float level_step = 0.0f;
  float delay_fade = 0.0f;
  // Per-sample oscillator outputs; an oscillator that is not rendered keeps its last values.
  alignas(16) Lanes out_a{}, out_b{};
};

Bank::Bank(float sample_rate, std::uint64_t seed) noexcept
    : sample_rate_(sample_rate),
      seed_(seed),
      osc_a_(PolyOscillator::make_default()),
      osc_b_(PolyOscillator::make_default()) {
  for (int k = 0; k < kLanes; ++k) {
    const auto lane = static_cast<std::uint64_t>(k + 1);
    noise_rng_[k] = (seed * 0x2545F4914F6CDD1Dull + lane * 0x9E3779B1ull) | 1u;
    LfoState& lfo = lfo1_[k];
    lfo.rng = (seed * 0x9E3779B97F4A7C15ull | 1u) + lane * 0x632BE5A6ull;
    lfo.rate_base = sample_rate / 32.0f;
    lfo.phase = 0.0f;
    lfo.increment = 32.0f / sample_rate;
    lfo.held = 0.0f;
  }
  constexpr std::uint64_t rows[4] = {0xC3D90601ull, 0xD4EA0602ull, 0xE5FB0603ull, 0xF60C0604ull};
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < kLanes; ++k) {
      const std::uint64_t x = splitmix_finalize(seed + rows[g] + static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull);
      spread_[g][k] = static_cast<float>(x >> 40) * 0x1p-24f * 2.0f - 1.0f;
    }
  }
  for (int k = 0; k < kLanes; ++k) {
    env1_[k].sample_rate = sample_rate;
    env2_[k].sample_rate = sample_rate;
  }
  lane_time_.fill(kFar);
  level_.fill(1.0f);
  env1_scale_applied_.fill(1.0f);
  env2_scale_applied_.fill(1.0f);
  ring_state_.l1.fill(std::numeric_limits<float>::quiet_NaN());
  filter_g_ = {};
  filter_g_.current.fill(0.5f);
  filter_g_.target.fill(0.5f);
  filter_drive_.current.fill(1.0f);
  filter_drive_.target.fill(1.0f);
  for (auto& row : shaper_state_) row.fill(1.0f);
  const auto low = static_cast<std::uint32_t>(seed);
  osc_a_.seed(low + 0xA1F70501u);
  osc_b_.seed(low + 0xB2E80502u);
  for (int k = 0; k < kLanes; ++k) {
    rate_memo_[k].y = std::exp2(0.0f);
    tan_memo_[k].y = std::tan(0.0f);
    pan_memo_[k].y = std::cos(0.0f);
    pan_memo_[k].y2 = std::sin(0.0f);
  }
  pitch_smoothing_ = 1.0f - std::exp(-1.0f / maxf((32.0f / sample_rate) * (sample_rate / 16.0f), 1.0f));
  control_smoothing_ = 1.0f - std::exp(-1.0f / maxf(0.005f * sample_rate / 16.0f, 1.0f));
  amp_smoothing_ = 1.0f - std::exp(-1.0f / maxf(0.005f * sample_rate, 1.0f));
}

void Bank::reset() noexcept {
  osc_a_ = PolyOscillator::make_default();
  osc_b_ = PolyOscillator::make_default();
  const auto low = static_cast<std::uint32_t>(seed_);
  osc_a_.seed(low + 0xA1F70501u);
  osc_b_.seed(low + 0xB2E80502u);
  ring_state_ = {};
  ring_state_.l1.fill(std::numeric_limits<float>::quiet_NaN());
  noise_lowpass_state_.fill(0.0f);
  pink_state_.fill(0.0f);
  sub_phase_.fill(0.0f);
  for (auto& row : ladder_state_) row.fill(0.0f);
  for (auto& row : shaper_state_) row.fill(1.0f);
  for (int k = 0; k < kLanes; ++k) {
    env1_[k].stage = EnvelopeStage::Idle;
    env1_[k].level = 0.0f;
    env2_[k].stage = EnvelopeStage::Idle;
    env2_[k].level = 0.0f;
    lfo1_[k].phase = 0.0f;
  }
  lane_time_.fill(kFar);
  glide_pitch_.fill(0.0f);
  glided_.fill(0);
  started_.fill(0);
  level_.fill(1.0f);
  for (Lanes* l : {&pitch_mod_1_, &pitch_mod_2_, &sweep_1_, &sweep_2_, &pw_a_mod_, &pw_b_mod_, &fm_amount_mod_, &pan_,
                   &amp_offset_, &env1_sustain_applied_, &env2_sustain_applied_, &lfo1_rate_mod_}) {
    l->fill(0.0f);
  }
  env1_scale_applied_.fill(1.0f);
  env2_scale_applied_.fill(1.0f);
  for (int k = 0; k < kLanes; ++k) refresh_envelopes(static_cast<std::size_t>(k));
}

void Bank::start_slot(std::size_t lane, std::uint32_t flags, std::optional<float> phase) noexcept {
  if (lane >= static_cast<std::size_t>(kLanes)) mosswork::fatal("voice lane out of range");
  started_[lane] = 1;
  level_[lane] = 1.0f;
  lane_time_[lane] = 0.0f;
  if ((flags & START_LFO1_FREE) == 0) {
    const std::uint32_t shape = std::min<std::uint32_t>(flags >> 24, 5);
    lfo1_[lane].phase = LFO_START_PHASE[shape];
  }
  sub_phase_[lane] = 0.0f;
  float p = phase ? *phase : (static_cast<float>(lane + 1) * 0.618034f);
  if (!phase) p -= std::floor(p);
  if (!(p >= 0.0f && p < 1.0f)) p = 0.0f;
  for (PolyOscillator* osc : {&osc_a_, &osc_b_}) {
    osc->sync_held[lane] = 0.0f;
    osc->sync_carry1[lane] = 0.0f;
    osc->sync_carry2[lane] = 0.0f;
    osc->sync_carry3[lane] = 0.0f;
    osc->sync_primed[lane] = 0.0f;
  }
  if ((flags & START_OSC1_FREE) == 0) osc_a_.phase[lane] = p;
  if ((flags & START_OSC2_FREE) == 0) osc_b_.phase[lane] = p;
  // A filter state that went non-finite never carries into a new note.
  for (int i = 0; i < 4; ++i) {
    if (!mosswork::is_finite(ladder_state_[i][lane]) || !mosswork::is_finite(shaper_state_[i][lane])) {
      for (int j = 0; j < 4; ++j) {
        ladder_state_[j][lane] = 0.0f;
        shaper_state_[j][lane] = 1.0f;
      }
      break;
    }
  }
}

void Bank::set_envelopes(const Adsr& env1, std::uint8_t env1_shape, const Adsr& env2, std::uint8_t env2_shape,
                         float drift) noexcept {
  env1_settings_ = env1;
  env2_settings_ = env2;
  env1_shape_ = env1_shape;
  env2_shape_ = env2_shape;
  drift_ = drift;
  for (int k = 0; k < kLanes; ++k) refresh_envelopes(static_cast<std::size_t>(k));
}

void Bank::refresh_envelopes(std::size_t l) noexcept {
  const float r = 1.0f + 0.12f * drift_ * spread_[0][l];
  const float u = 1.0f + 0.03f * drift_ * spread_[1][l];
  env1_[l].configure(env1_settings_, r * env1_scale_applied_[l], u, env1_sustain_applied_[l], env1_shape_);
  env2_[l].configure(env2_settings_, r * env2_scale_applied_[l], u, env2_sustain_applied_[l], env2_shape_);
}

ModSources Bank::mod_sources(const BlockSettings& s, const VoiceSlices& v, const Lanes& lfo1_out,
                             std::size_t l) const noexcept {
  if (l >= static_cast<std::size_t>(kLanes)) mosswork::fatal("voice lane out of range");
  float fade_gain;
  const float t = lane_time_[l];
  if (t < s.lfo1_delay) {
    fade_gain = 0.0f;
  } else if (s.lfo1_fade <= 0.0f) {
    fade_gain = 1.0f;
  } else {
    fade_gain = minf((t - s.lfo1_delay) / s.lfo1_fade, 1.0f);
  }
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
  for (float& x : m) x = finite_or_zero(x);
  return m;
}

void Bank::sine_character(PolyOscillator& osc, std::size_t l, bool fm, float fs_os) noexcept {
  if (fm) {
    osc.c0[l] = 0.0f;
    osc.c1[l] = 1.0f;
    osc.c2[l] = 0.0f;
    osc.c3[l] = 0.0f;
    osc.c5[l] = 0.0f;
    return;
  }
  const float f = osc.increment[l] * fs_os;
  float g = f <= 1.0f ? 1.0f : 1.0f + 0.06f * std::log2(f / 110.0f);
  g = clampf(g, 0.6f, 1.4f);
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

void Bank::fundamental_blends(Frame& f, const BlockSettings& s, const std::array<std::uint8_t, kLanes>& lanes_to_set,
                              const VoiceSlices& voices) const noexcept {
  const bool sync = s.sync != 0;
  const bool en_a = s.osc1_wave != Waveform::Sine && s.osc1_level != 0.0f && !sync && s.ring == 0;
  const bool en_b = s.osc2_wave != Waveform::Sine && s.osc2_level != 0.0f;
  const bool en_sub = s.sub_level != 0.0f;
  const F4 fs_os = splat(f.fs_os);
  // Four lanes at a time; minps/maxps give what clampf and maxf give here (no operand is NaN
  // after the first max), and the sine of the gain is taken only for the lanes that fade.
  auto blend = [&fs_os](bool enabled, F4 inc, I4 active, I4 set, FundamentalBlend& out, int g) {
    const I4 on = enabled ? active : I4{};
    const F4 by_step = lanes::min(lanes::max((inc - splat(0.25f)) / splat(0.2f), splat(0.0f)), splat(1.0f));
    const F4 by_hz =
        lanes::min(lanes::max((inc * fs_os - splat(10000.0f)) / splat(8000.0f), splat(0.0f)), splat(1.0f));
    const F4 coef = lanes::select(on, lanes::max(by_step, by_hz), splat(0.0f));
    alignas(16) Lanes gain_lanes{};
    lanes::store(&gain_lanes[0], splat(1.0f));
    const I4 fading = (coef > splat(0.0f)) & (splat(kPi) * inc > splat(0.0f));
    if (lanes::any(fading)) {
      for (int l = 0; l < 4; ++l) {
        if (fading[l] != 0) gain_lanes[l] = fundamental_gain(inc[l]);
      }
    }
    lanes::store(&out.coef[g], lanes::select(set, coef, lanes::load(&out.coef[g])));
    lanes::store(&out.gain[g], lanes::select(set, lanes::load(&gain_lanes[0]), lanes::load(&out.gain[g])));
  };
  for (int g = 0; g < kLanes; g += 4) {
    I4 set{}, active{};
    for (int l = 0; l < 4; ++l) {
      set[l] = lanes_to_set[g + l] != 0 ? -1 : 0;
      active[l] = voices.active[g + l] != 0 ? -1 : 0;
    }
    if (!lanes::any(set)) continue;
    const F4 inc_a = lanes::load(&osc_a_.increment[g]);
    const F4 inc_b = lanes::load(&osc_b_.increment[g]);
    blend(en_a, inc_a, active, set, f.fade_a, g);
    blend(en_b, inc_b, active, set, f.fade_b, g);
    blend(en_sub, splat(0.5f) * (sync ? inc_b : inc_a), active, set, f.fade_sub, g);
  }
}

void Bank::pan_gains(float theta, float gain, float& left, float& right, int l) noexcept {
  Memo& m = pan_memo_[l];
  const auto bits = std::bit_cast<std::uint32_t>(theta);
  if (bits != m.x) {
    m.x = bits;
    m.y = std::cos(theta);
    m.y2 = std::sin(theta);
  }
  left = m.y * kSqrt2 * gain;
  right = m.y2 * kSqrt2 * gain;
}

void Bank::render(const BlockSettings& settings, const VoiceSlices& voices, std::span<float> left,
                  std::span<float> right) noexcept {
  if (settings.factor == 0) mosswork::fatal("oversampling factor 0");
  BlockSettings s = settings;
  sanitize(s);
  Frame f;
  if (prepare(f, s, voices, std::min(left.size(), right.size()))) {
    render_frames(f, s, voices, left.data(), right.data(), f.n);
  }
}

bool Bank::prepare(Frame& f, const BlockSettings& s, const VoiceSlices& voices, std::size_t samples) noexcept {
  f.factor = s.factor;
  f.fs_os = s.oversampled_rate;
  f.sr = f.fs_os / static_cast<float>(s.factor);
  f.n = samples / s.factor;
  const float nf = static_cast<float>(f.n);
  const float sr = f.sr;
  const bool fm_mode = s.cross_mod == CrossMod::FM;
  f.delay_fade = s.lfo1_delay + s.lfo1_fade;

  // 1. LFO 1 moves one nominal step scaled by the sub-block's length and is read once.
  alignas(16) Lanes lfo_out{};
  for (int l = 0; l < kLanes; ++l) {
    const float rate =
        clampf(memo(rate_memo_[l].x, rate_memo_[l].y, clampf(lfo1_rate_mod_[l], -2.0f, 2.0f),
                    [](float v) { return std::exp2(v); }) *
                   s.lfo1_rate,
               0.001f, 40.0f);
    lfo1_[l].increment = rate / lfo1_[l].rate_base;
    lfo1_[l].advance(nf);
    lfo_out[l] = lfo1_[l].output(s.lfo1_shape);
  }

  // 2. Drift.
  osc_a_.advance_drift(s.drift);
  osc_b_.advance_drift(s.drift);

  // 3. Idle exit: only the lane timers move.
  bool any_voice = false;
  for (int l = 0; l < kLanes; ++l) any_voice = any_voice || voices.active[l] != 0 || started_[l] != 0;
  if (!any_voice) {
    const float dt = nf / sr;
    for (int l = 0; l < kLanes; ++l) {
      if (lane_time_[l] < f.delay_fade) lane_time_[l] = minf(lane_time_[l] + dt, f.delay_fade);
    }
    return false;
  }

  // 4. Glide.
  const float glide_coef = s.glide > 0.0f ? 1.0f - std::exp(-(nf / sr) / s.glide) : 1.0f;

  // 6. Sources of every lane at the start of the block.
  std::array<ModSources, kLanes> src;
  for (int l = 0; l < kLanes; ++l) src[l] = mod_sources(s, voices, lfo_out, static_cast<std::size_t>(l));

  // 5. Amp routes, straight from the slots.
  if (s.slots != nullptr) {
    for (const Slot& slot : *s.slots) {
      if (slot.dest != static_cast<std::uint8_t>(ModDest::Amp) || slot.on != 1 || slot.source == 0 ||
          slot.source > MOD_SOURCE_COUNT || slot.depth == 0.0f || !mosswork::is_finite(slot.depth)) {
        continue;
      }
      const bool env_source = slot.source == 1 || slot.source == 2;
      if (slot.source == 1) f.amp_env_sources |= 1;
      if (slot.source == 2) f.amp_env_sources |= 2;
      const bool lin = slot.curve_row == 0 && slot.curve_col == 0;
      const bool scaled = slot.scale_by >= 1 && slot.scale_by <= MOD_SOURCE_COUNT;
      const std::uint8_t scale_class = scale_class_of(slot.scale_curve_row, slot.scale_by);
      for (int l = 0; l < kLanes; ++l) {
        const float sc = scaled ? route_scale(src[l][slot.scale_by - 1], scale_class, slot.scale_curve_col) : 1.0f;
        const float a = slot.depth * sc;
        if (env_source && lin) {
          (slot.source == 1 ? f.env1_weight : f.env2_weight)[l] += a;
        } else {
          f.amp_target[l] += a * route_curve(src[l][slot.source - 1], slot.curve_row, slot.curve_col);
        }
      }
    }
  }

  // 7. Route sums per destination.
  if (s.routes.count > MATRIX_SLOTS) mosswork::fatal("more matrix routes than slots");
  std::array<Lanes, MOD_DEST_COUNT> sum{};
  for (std::uint64_t i = 0; i < s.routes.count; ++i) {
    const Route& r = s.routes.routes[i];
    if (r.dest >= MOD_DEST_COUNT || r.source >= MOD_SOURCE_COUNT) continue;
    for (int l = 0; l < kLanes; ++l) {
      const float sc = r.has_scale && r.scale < MOD_SOURCE_COUNT
                           ? route_scale(src[l][r.scale], r.scale_class, r.scale_curve_col)
                           : 1.0f;
      const float y = route_curve(src[l][r.source], r.curve_row, r.curve_col);
      sum[r.dest][l] += r.amount * sc * y;
    }
  }
  for (Lanes& d : sum) {
    for (float& x : d) x = finite_or_zero(x);
  }
  auto dest = [&sum](ModDest d, int l) { return sum[static_cast<std::size_t>(d) - 1][l]; };

  static constexpr float kSweepA[5] = {1, 1, 0, 1, 1};
  static constexpr float kSweepB[5] = {1, 0, 1, 1, 1};
  const auto mode = std::min<std::size_t>(static_cast<std::size_t>(s.cross_mod), 4);
  f.gain_a = kSweepA[mode];
  f.gain_b = kSweepB[mode];

  // 8. Per lane.
  alignas(16) Lanes cutoff_hz{}, res{};
  for (int l = 0; l < kLanes; ++l) {
    const float key = static_cast<float>(voices.key[l]);
    const bool started = started_[l] != 0;
    if (started) {
      if (s.glide <= 0.0f || glided_[l] != 1) glide_pitch_[l] = key;
      glided_[l] = 1;
    }
    glide_pitch_[l] += (key - glide_pitch_[l]) * glide_coef;
    const float detune = voices.detune[l] / 100.0f;
    f.pitch_a[l] = glide_pitch_[l] + s.layer_pitch + s.osc1_offset + detune + osc_a_.drift[l];
    f.pitch_b[l] = glide_pitch_[l] + s.layer_pitch + s.osc2_offset + detune + osc_b_.drift[l];

    f.pw_a_target[l] = dest(ModDest::PwmBoth, l) + dest(ModDest::Osc1Pwm, l);
    f.pw_b_target[l] = dest(ModDest::PwmBoth, l) + dest(ModDest::Osc2Pwm, l);
    f.pitch_target[l] = dest(ModDest::Pitch, l);
    f.sweep_target[l] = dest(ModDest::CrossModSweep, l);
    f.fm_target[l] = fm_mode ? dest(ModDest::CrossModAmt, l) : 0.0f;
    f.pan_target[l] = clampf(dest(ModDest::Pan, l), -1.0f, 1.0f);
    lfo1_rate_mod_[l] = dest(ModDest::Lfo1Rate, l);

    if (started) {
      const float s1 = std::exp2(clampf(dest(ModDest::Env1Scale, l), -1.0f, 1.0f));
      const float s2 = std::exp2(clampf(dest(ModDest::Env2Scale, l), -1.0f, 1.0f));
      const float m1 = dest(ModDest::Env1Sustain, l);
      const float m2 = dest(ModDest::Env2Sustain, l);
      if (s1 != env1_scale_applied_[l] || s2 != env2_scale_applied_[l] || m1 != env1_sustain_applied_[l] ||
          m2 != env2_sustain_applied_[l]) {
        env1_scale_applied_[l] = s1;
        env2_scale_applied_[l] = s2;
        env1_sustain_applied_[l] = m1;
        env2_sustain_applied_[l] = m2;
        refresh_envelopes(static_cast<std::size_t>(l));
      }
      const float rate =
          clampf(memo(rate_memo_[l].x, rate_memo_[l].y, clampf(lfo1_rate_mod_[l], -2.0f, 2.0f),
                    [](float v) { return std::exp2(v); }) *
                   s.lfo1_rate,
               0.001f, 40.0f);
      lfo1_[l].increment = rate / lfo1_[l].rate_base;
      pitch_mod_1_[l] = pitch_mod_2_[l] = f.pitch_target[l];
      sweep_1_[l] = sweep_2_[l] = f.sweep_target[l];
      pw_a_mod_[l] = f.pw_a_target[l];
      pw_b_mod_[l] = f.pw_b_target[l];
      fm_amount_mod_[l] = f.fm_target[l];
      pan_[l] = f.pan_target[l];
      amp_offset_[l] = f.amp_target[l];
    }

    if (voices.active[l] != 0) {
      constexpr float e = 1e-4f;
      f.refresh_pw[l] = std::fabs(pw_a_mod_[l]) > e || std::fabs(f.pw_a_target[l] - pw_a_mod_[l]) > e ||
                        std::fabs(f.pw_b_target[l] - pw_b_mod_[l]) > e || std::fabs(pw_b_mod_[l]) > e;
      f.refresh_pan[l] = std::fabs(pan_[l]) > e || std::fabs(f.pan_target[l] - pan_[l]) > e;
      f.refresh_fm[l] =
          fm_mode && (std::fabs(fm_amount_mod_[l]) > e || std::fabs(f.fm_target[l] - fm_amount_mod_[l]) > e);
      f.refresh_pitch[l] = std::fabs(f.pitch_target[l]) > e || std::fabs(pitch_mod_2_[l]) > e ||
                           std::fabs(f.sweep_target[l]) > e || std::fabs(pitch_mod_1_[l]) > e ||
                           std::fabs(sweep_2_[l]) > e || std::fabs(sweep_1_[l]) > e;
    }
    f.any_refresh = f.any_refresh || f.refresh_pw[l] || f.refresh_pan[l] || f.refresh_fm[l] || f.refresh_pitch[l];
    f.fm_refresh_any = f.fm_refresh_any || f.refresh_fm[l];

    f.pw_a[l] = minf(maxf(s.osc1_pulse_width + pw_a_mod_[l], 0.05f), 0.95f);
    f.pw_b[l] = minf(maxf(s.osc2_pulse_width + pw_b_mod_[l], 0.05f), 0.95f);
    f.fm_amount[l] = maxf(s.fm_amount + fm_amount_mod_[l], 0.0f);

    const float inc_a = 8.1757994f * voice_exp2(f.pitch_a[l] / 12.0f) / f.fs_os;
    const float inc_b = 8.1757994f * voice_exp2(f.pitch_b[l] / 12.0f) / f.fs_os;
    osc_a_.increment[l] = finite_or_zero(inc_a);
    osc_b_.increment[l] = finite_or_zero(inc_b);
    if (s.osc1_wave == Waveform::Sine) sine_character(osc_a_, static_cast<std::size_t>(l), fm_mode, f.fs_os);
    if (s.osc2_wave == Waveform::Sine) sine_character(osc_b_, static_cast<std::size_t>(l), fm_mode, f.fs_os);

    const float c = (dest(ModDest::Cutoff, l) + s.key_track * (key - 12.0f) +
                     s.key_track * (osc_a_.drift[l] + osc_b_.drift[l]) / 2.0f + 0.03f * s.drift * spread_[2][l]) /
                    12.0f;
    cutoff_hz[l] = s.cutoff * voice_exp2(c);
    res[l] = clampf(s.resonance + dest(ModDest::Resonance, l), 0.0f, 1.0f) * (1.0f + 0.07f * s.drift * spread_[3][l]);
  }

  // 9. Filter targets and their ramps over the sub-block.
  const float fc_max = 0.45f * f.fs_os;
  if (!(fc_max >= 5.0f)) mosswork::fatal("oversampled rate too low for the voice filter");
  for (int l = 0; l < kLanes; ++l) {
    const float fc = minf(maxf(cutoff_hz[l], 5.0f), fc_max);
    const float t = memo(tan_memo_[l].x, tan_memo_[l].y, kPi * fc / f.fs_os, [](float v) { return std::tan(v); });
    filter_g_.target[l] = clampf(t / (1.0f + t), 1e-5f, 0.999f);
    filter_k_.target[l] = 4.2f * clampf(res[l], 0.0f, 1.0f);
    filter_drive_.target[l] = maxf(s.drive, 0.0f);
  }
  filter_mode_ = s.filter_mode;
  slope24_ = s.slope24;
  for (Ramp* ramp : {&filter_g_, &filter_k_, &filter_drive_}) {
    for (int l = 0; l < kLanes; ++l) {
      if (f.n < 2) {
        ramp->current[l] = ramp->target[l];
        ramp->step[l] = 0.0f;
      } else {
        ramp->step[l] = (ramp->target[l] - ramp->current[l]) / nf;
      }
    }
  }

  // 10. The starts of this call.
  f.started = started_;
  started_.fill(0);

  // 11. Pan gains.
  for (int l = 0; l < kLanes; ++l) {
    const float p = pan_[l];
    const float theta = p > 1.0f ? kPi / 2.0f : (maxf(p, -1.0f) + 1.0f) * kPi / 4.0f;
    pan_gains(theta, s.unison_gain, f.pan_left[l], f.pan_right[l], l);
  }

  // 12. The Ring 2 squarer primes again after any switch into it.
  if (!(s.ring == 2 && is_sine_or_triangle(s.osc2_wave))) ring_state_.ready = 0;

  // 13. Sound-source preparation.
  if (noise_shaper_.factor != s.factor) {
    noise_shaper_ = design_antialias(s.factor);
    noise_lowpass_state_.fill(0.0f);
  }
  f.fm_active = s.fm_amount != 0.0f || f.fm_refresh_any;
  if (s.sync != 0) {
    f.osc_a_needed = f.osc_b_needed = true;
  } else {
    f.osc_a_needed = s.osc1_level != 0.0f || s.sub_level != 0.0f || s.ring != 0 || f.fm_active;
    f.osc_b_needed = s.osc2_level != 0.0f || s.ring != 0 || f.fm_active;
    osc_a_.sync_primed.fill(0.0f);
    osc_b_.sync_primed.fill(0.0f);
  }

  // 14. Envelope plan.
  bool any_started = false;
  for (auto b : f.started) any_started = any_started || b != 0;
  if (any_started) {
    f.envelopes_static = false;
    f.amp_per_frame = true;
  } else {
    bool all_sustain = true;
    bool settled = true;
    for (int l = 0; l < kLanes; ++l) {
      if (voices.active[l] == 0) continue;
      all_sustain = all_sustain && voices.gate[l] != 0 && env1_[l].stage == EnvelopeStage::Sustain &&
                    env2_[l].stage == EnvelopeStage::Sustain;
      settled = settled && !(std::fabs(amp_offset_[l] - f.amp_target[l]) > 1e-4f);
    }
    f.envelopes_static = all_sustain;
    f.amp_per_frame = !(all_sustain && settled);
    if (all_sustain && settled) {
      for (int l = 0; l < kLanes; ++l) {
        if (voices.active[l] == 0) {
          f.amp[l] = 0.0f;
        } else if (s.amp_gate != 0) {
          f.amp[l] = level_[l] * (voices.gate[l] != 0 ? 1.0f : 0.0f);
        } else {
          f.amp[l] = level_[l] * maxf(0.0f, amp_offset_[l] + env1_[l].level * f.env1_weight[l] +
                                                     env2_[l].level * f.env2_weight[l]);
        }
      }
    }
  }

  // 15. Fundamental blends.
  {
    std::array<std::uint8_t, kLanes> every{};
    every.fill(1);
    fundamental_blends(f, s, every, voices);
  }
  for (int l = 0; l < kLanes; ++l) {
    f.any_fade_a = f.any_fade_a || f.fade_a.coef[l] > 0.0f;
    f.any_fade_b = f.any_fade_b || f.fade_b.coef[l] > 0.0f;
    f.any_fade_sub = f.any_fade_sub || f.fade_sub.coef[l] > 0.0f;
  }

  // 16.
  f.level_step = 1.0f / (0.008f * sr);
  if (f.n == 0) return false;

  // A filter state that went non-finite is cleared before it can spread.
  for (int l = 0; l < kLanes; ++l) {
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

  return true;
}

void Bank::control_refresh(Frame& f, const BlockSettings& s, const VoiceSlices& voices) noexcept {
  const bool fm_mode = s.cross_mod == CrossMod::FM;
  bool any_pitch = false;
  // Pitch, four lanes at a time; only the flagged lanes take the new values.
  for (int g = 0; g < kLanes; g += 4) {
    I4 set{};
    for (int l = 0; l < 4; ++l) set[l] = f.refresh_pitch[g + l] != 0 ? -1 : 0;
    if (!lanes::any(set)) continue;
    any_pitch = true;
    const F4 ps = splat(pitch_smoothing_);
    auto smooth = [&set](float* value, F4 target, F4 coef) {
      const F4 v = lanes::load(value);
      const F4 next = v + (target - v) * coef;
      lanes::store(value, lanes::select(set, next, v));
      return next;
    };
    const F4 pm1 = smooth(&pitch_mod_1_[g], lanes::load(&f.pitch_target[g]), ps);
    const F4 pm2 = smooth(&pitch_mod_2_[g], pm1, ps);
    const F4 sw1 = smooth(&sweep_1_[g], lanes::load(&f.sweep_target[g]), ps);
    const F4 sw2 = smooth(&sweep_2_[g], sw1, ps);
    const F4 na = (lanes::load(&f.pitch_a[g]) + pm2) + splat(f.gain_a) * sw2;
    const F4 nb = (pm2 + lanes::load(&f.pitch_b[g])) + splat(f.gain_b) * sw2;
    const F4 fs_os = splat(f.fs_os);
    auto increment = [&set, &fs_os](float* out, F4 note) {
      const F4 inc = (splat(8.1757994f) * voice_exp2_4(note / splat(12.0f))) / fs_os;
      lanes::store(out, lanes::select(set, lanes::select(lanes::finite(inc), inc, splat(0.0f)), lanes::load(out)));
    };
    increment(&osc_a_.increment[g], na);
    increment(&osc_b_.increment[g], nb);
    for (int l = g; l < g + 4; ++l) {
      if (!f.refresh_pitch[l]) continue;
      const auto lane = static_cast<std::size_t>(l);
      if (s.osc1_wave == Waveform::Sine) sine_character(osc_a_, lane, fm_mode, f.fs_os);
      if (s.osc2_wave == Waveform::Sine) sine_character(osc_b_, lane, fm_mode, f.fs_os);
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    if (f.refresh_pw[l]) {
      pw_a_mod_[l] += (f.pw_a_target[l] - pw_a_mod_[l]) * control_smoothing_;
      pw_b_mod_[l] += (f.pw_b_target[l] - pw_b_mod_[l]) * control_smoothing_;
      f.pw_a[l] = minf(maxf(s.osc1_pulse_width + pw_a_mod_[l], 0.05f), 0.95f);
      f.pw_b[l] = minf(maxf(s.osc2_pulse_width + pw_b_mod_[l], 0.05f), 0.95f);
    }
    if (f.refresh_fm[l]) {
      fm_amount_mod_[l] += (f.fm_target[l] - fm_amount_mod_[l]) * control_smoothing_;
      f.fm_amount[l] = maxf(fm_amount_mod_[l] + s.fm_amount, 0.0f);
    }
    if (f.refresh_pan[l]) {
      pan_[l] += (f.pan_target[l] - pan_[l]) * control_smoothing_;
      const float theta = (clampf(pan_[l], -1.0f, 1.0f) + 1.0f) * kPi / 4.0f;
      pan_gains(theta, s.unison_gain, f.pan_left[l], f.pan_right[l], l);
    }
  }
  // The fundamental blends follow the new increments of the pitch-flagged lanes.
  if (any_pitch) fundamental_blends(f, s, f.refresh_pitch, voices);
  if (any_pitch) {
    f.any_fade_a = f.any_fade_b = f.any_fade_sub = false;
    for (int l = 0; l < kLanes; ++l) {
      f.any_fade_a = f.any_fade_a || f.fade_a.coef[l] > 0.0f;
      f.any_fade_b = f.any_fade_b || f.fade_b.coef[l] > 0.0f;
      f.any_fade_sub = f.any_fade_sub || f.fade_sub.coef[l] > 0.0f;
    }
  }
}

namespace {

// Frames between two control refreshes, and the most oversampled samples one run buffers.
constexpr std::size_t kRefreshFrames = 16;
constexpr std::size_t kRunSamples = 128;

// Sums the lanes of four samples, each in lane order ((v0 + v1) + v2) + ... + v7, and adds them
// to out[0..3]. rows[k][0] and rows[k][1] hold lanes 0-3 and 4-7 of sample k.
inline void add_lane_sums(const F4 (&rows)[4][2], float* out) noexcept {
  __m128 c0 = rows[0][0], c1 = rows[1][0], c2 = rows[2][0], c3 = rows[3][0];
  __m128 c4 = rows[0][1], c5 = rows[1][1], c6 = rows[2][1], c7 = rows[3][1];
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  _MM_TRANSPOSE4_PS(c4, c5, c6, c7);
  const F4 sum = ((((((F4(c0) + F4(c1)) + F4(c2)) + F4(c3)) + F4(c4)) + F4(c5)) + F4(c6)) + F4(c7);
  lanes::store(out, lanes::load(out) + sum);
}

}  // namespace

namespace {

// maxf(a, x) and minf(a, x) of four lanes for a constant a that is not NaN.
inline F4 max_with(float a, F4 x) noexcept {
  const F4 av = splat(a);
  return lanes::select(x != x, av, lanes::select(av > x, av, x));
}
inline F4 min_with(float a, F4 x) noexcept {
  const F4 av = splat(a);
  return lanes::select(x != x, av, lanes::select(av < x, av, x));
}

}  // namespace

void Bank::frame_amps(Frame& f, const BlockSettings& s, const VoiceSlices& voices, std::size_t i) noexcept {
  if (!f.amp_per_frame) return;
  alignas(16) Lanes e1, e2;
  if (!f.envelopes_static) {
    for (int l = 0; l < kLanes; ++l) {
      const bool gate = voices.gate[l] != 0;
      if (i == 0 && f.started[l]) {
        env1_[l].stage = EnvelopeStage::Attack;
        env2_[l].stage = EnvelopeStage::Attack;
      }
      env1_[l].advance(gate);
      env2_[l].advance(gate);
      e1[l] = env1_[l].level;
      e2[l] = env2_[l].level;
    }
  } else {
    for (int l = 0; l < kLanes; ++l) {
      e1[l] = env1_[l].level;
      e2[l] = env2_[l].level;
    }
  }
  const F4 smoothing = splat(amp_smoothing_);
  for (int g = 0; g < kLanes; g += 4) {
    F4 v1 = lanes::load(&e1[g]), v2 = lanes::load(&e2[g]);
    if (!f.envelopes_static) {
      v1 = min_with(1.0f, max_with(0.0f, v1));
      v2 = min_with(1.0f, max_with(0.0f, v2));
    }
    const F4 o = lanes::load(&amp_offset_[g]);
    const F4 offset = o + (lanes::load(&f.amp_target[g]) - o) * smoothing;
    lanes::store(&amp_offset_[g], offset);
    const F4 level = lanes::load(&level_[g]);
    I4 active{}, gate{};
    for (int l = 0; l < 4; ++l) {
      active[l] = voices.active[g + l] != 0 ? -1 : 0;
      gate[l] = voices.gate[g + l] != 0 ? -1 : 0;
    }
    F4 amp;
    if (s.amp_gate != 0) {
      amp = lanes::one_if(gate) * level;
    } else {
      amp = max_with(0.0f, (offset + v1 * lanes::load(&f.env1_weight[g])) + v2 * lanes::load(&f.env2_weight[g])) *
            level;
    }
    lanes::store(&f.amp[g], lanes::select(active, amp, splat(0.0f)));
  }
}

void Bank::frame_tail(const Frame& f, const VoiceSlices& voices, float frame_time) noexcept {
  for (int l = 0; l < kLanes; ++l) {
    if (lane_time_[l] < f.delay_fade) lane_time_[l] = minf(f.delay_fade, lane_time_[l] + frame_time);
  }
  if (!f.envelopes_static) {
    for (int l = 0; l < kLanes; ++l) {
      if (voices.active[l] == 0) continue;
      if (voices.gate[l] != 0) {
        level_[l] = 1.0f;
        continue;
      }
      const bool env1_done = (f.amp_env_sources & 1) == 0 || env1_[l].stage == EnvelopeStage::Idle;
      const bool env2_done = (f.amp_env_sources & 2) == 0 || env2_[l].stage == EnvelopeStage::Idle;
      if (env1_done && env2_done) {
        level_[l] -= f.level_step;
        if (level_[l] <= 0.0f) {
          voices.active[l] = 0;
          level_[l] = 1.0f;
        }
      }
    }
  }
}

void Bank::step_ramps() noexcept {
  for (Ramp* ramp : {&filter_g_, &filter_k_, &filter_drive_}) {
    for (int g = 0; g < kLanes; g += 4) {
      lanes::store(&ramp->current[g], lanes::load(&ramp->current[g]) + lanes::load(&ramp->step[g]));
    }
  }
}

// Filtered samples y[t] times the amplitude of their frame and the pan gains, summed in lane order
// into the output. amps holds eight amplitudes per frame of `per_frame` samples.
void Bank::mix_down(const Frame& f, const float* y, const float* amps, std::size_t per_frame, float* left,
                    float* right, std::size_t count) const noexcept {
  const F4 pl0 = lanes::load(&f.pan_left[0]), pl1 = lanes::load(&f.pan_left[4]);
  const F4 pr0 = lanes::load(&f.pan_right[0]), pr1 = lanes::load(&f.pan_right[4]);
  std::size_t frame = 0, j = 0;
  std::size_t t = 0;
  for (; t + 4 <= count; t += 4) {
    F4 rl[4][2], rr[4][2];
    for (int k = 0; k < 4; ++k) {
      const float* amp = amps + frame * kLanes;
      const float* yt = y + (t + static_cast<std::size_t>(k)) * kLanes;
      const F4 v0 = lanes::load(yt) * lanes::load(amp);
      const F4 v1 = lanes::load(yt + 4) * lanes::load(amp + 4);
      rl[k][0] = v0 * pl0;
      rl[k][1] = v1 * pl1;
      rr[k][0] = v0 * pr0;
      rr[k][1] = v1 * pr1;
      if (++j == per_frame) {
        j = 0;
        ++frame;
      }
    }
    add_lane_sums(rl, left + t);
    add_lane_sums(rr, right + t);
  }
  for (; t < count; ++t) {
    const float* amp = amps + frame * kLanes;
    const float* yt = y + t * kLanes;
    alignas(16) Lanes pl, pr;
    const F4 v0 = lanes::load(yt) * lanes::load(amp);
    const F4 v1 = lanes::load(yt + 4) * lanes::load(amp + 4);
    lanes::store(&pl[0], v0 * pl0);
    lanes::store(&pl[4], v1 * pl1);
    lanes::store(&pr[0], v0 * pr0);
    lanes::store(&pr[4], v1 * pr1);
    float sum_l = pl[0], sum_r = pr[0];
    for (int l = 1; l < kLanes; ++l) {
      sum_l += pl[l];
      sum_r += pr[l];
    }
    left[t] += sum_l;
    right[t] += sum_r;
    if (++j == per_frame) {
      j = 0;
      ++frame;
    }
  }
}

void Bank::render_frames(Frame& f, const BlockSettings& s, const VoiceSlices& voices, float* left, float* right,
                         std::size_t n) noexcept {
  const std::size_t factor = f.factor;
  const float frame_time = 1.0f / f.sr;
  // Up to 16 frames run together: the sources of all their samples, then the filter over them
  // (its ramps stepping at each frame's end), then each frame's amplitudes, output and tail.
  // A factor above 8 runs frame by frame, in pieces of at most kRunSamples samples.
  const bool whole_frames = factor * kRefreshFrames <= kRunSamples;
  alignas(16) std::array<float, kRunSamples * kLanes> run;  // the mix, then the filter output in place
  alignas(16) std::array<float, kRefreshFrames * kLanes> amps;
  std::size_t i = 0;
  while (i < n) {
    if (i % kRefreshFrames == 0 && f.any_refresh) control_refresh(f, s, voices);
    if (whole_frames) {
      const std::size_t frames = std::min(kRefreshFrames - i % kRefreshFrames, n - i);
      const std::size_t count = frames * factor;
      sources_run(f, s, run.data(), count);
      ladder_run(run.data(), run.data(), frames, factor, true);
      for (std::size_t k = 0; k < frames; ++k) {
        frame_amps(f, s, voices, i + k);
        std::copy(f.amp.begin(), f.amp.end(), amps.begin() + static_cast<std::ptrdiff_t>(k * kLanes));
        frame_tail(f, voices, frame_time);
      }
      mix_down(f, run.data(), amps.data(), factor, left + i * factor, right + i * factor, count);
      i += frames;
    } else {
      frame_amps(f, s, voices, i);
      for (std::size_t j = 0; j < factor; j += kRunSamples) {
        const std::size_t count = std::min(kRunSamples, factor - j);
        sources_run(f, s, run.data(), count);
        ladder_run(run.data(), run.data(), 1, count, false);
        mix_down(f, run.data(), f.amp.data(), count, left + i * factor + j, right + i * factor + j, count);
      }
      step_ramps();
      frame_tail(f, voices, frame_time);
      ++i;
    }
  }
}

void Bank::render_group(std::span<Bank* const> banks, const BlockSettings& settings,
                        std::span<const VoiceSlices> voices, std::span<float> left, std::span<float> right) noexcept {
  if (settings.factor == 0) mosswork::fatal("oversampling factor 0");
  if (voices.size() < banks.size()) mosswork::fatal("render_group: fewer voice slices than banks");
  BlockSettings s = settings;
  sanitize(s);
  const std::size_t samples = std::min(left.size(), right.size());
  constexpr std::size_t kGroup = 4;
  for (std::size_t first = 0; first < banks.size(); first += kGroup) {
    std::array<Frame, kGroup> frames;
    std::array<Bank*, kGroup> live{};
    std::array<const VoiceSlices*, kGroup> live_voices{};
    int count = 0;
    // Each bank's state is its own and each adds into the buffers in bank order, sample by
    // sample, so preparing them all first and interleaving their runs leaves every sum as it was.
    for (std::size_t b = first; b < std::min(banks.size(), first + kGroup); ++b) {
      Frame& f = frames[static_cast<std::size_t>(count)];
      if (banks[b]->prepare(f, s, voices[b], samples)) {
        live[static_cast<std::size_t>(count)] = banks[b];
        live_voices[static_cast<std::size_t>(count)] = &voices[b];
        ++count;
      }
    }
    if (count > 0) {
      render_frames_group(live.data(), frames.data(), live_voices.data(), count, s, left.data(), right.data());
    }
  }
}

void Bank::sources_run(Frame& f, const BlockSettings& s, float* mix, std::size_t count) noexcept {
  // The plain oscillators (cross mod Off or Ring 1) render the whole run at once; their fades
  // go with them when no ring product needs the sample before its fade.
  const bool plain = s.sync == 0 && !f.fm_active && (s.ring == 0 || (s.ring == 1 && !f.any_fade_b));
  if (!plain || count > kRunSamples) {
    for (std::size_t t = 0; t < count; ++t) sources(f, s, mix + t * kLanes);
    return;
  }
  alignas(16) std::array<float, kRunSamples * kLanes> run_a, run_b;
  const float* out_a = f.out_a.data();
  const float* out_b = f.out_b.data();
  std::size_t step_a = 0, step_b = 0;
  if (f.osc_a_needed && count > 0) {
    osc_a_.render_run(s.osc1_wave, f.pw_a, f.any_fade_a ? &f.fade_a : nullptr, run_a.data(), count);
    out_a = run_a.data();
    step_a = kLanes;
  }
  if (f.osc_b_needed && count > 0) {
    osc_b_.render_run(s.osc2_wave, f.pw_b, f.any_fade_b ? &f.fade_b : nullptr, run_b.data(), count);
    out_b = run_b.data();
    step_b = kLanes;
  }
  const F4 la = splat(s.osc1_level);
  const F4 lb = splat(s.osc2_level);
  const bool sync = false;
  for (std::size_t t = 0; t < count; ++t) {
    const float* a = out_a + t * step_a;
    const float* b = out_b + t * step_b;
    float* m = mix + t * kLanes;
    for (int g = 0; g < kLanes; g += 4) {
      const F4 first = s.ring == 1 ? ring1(lanes::load(&a[g]), lanes::load(&b[g])) : lanes::load(&a[g]);
      lanes::store(&m[g], first * la + lanes::load(&b[g]) * lb);
    }
    if (s.sub_level != 0.0f) sub_oscillator(f, sync, s.sub_level, m);
    if (s.noise_level != 0.0f) noise(s, m);
  }
  if (count > 0) {
    if (step_a != 0) std::copy_n(out_a + (count - 1) * kLanes, kLanes, f.out_a.begin());
    if (step_b != 0) std::copy_n(out_b + (count - 1) * kLanes, kLanes, f.out_b.begin());
  }
}

void Bank::sources(Frame& f, const BlockSettings& s, float* mix) noexcept {
  const Waveform wave_a = s.osc1_wave;
  const Waveform wave_b = s.osc2_wave;
  const bool sync = s.sync != 0;
  float* out_a = f.out_a.data();
  float* out_b = f.out_b.data();
  std::span<float, kLanes> oa(f.out_a), ob(f.out_b);
  std::span<const float, kLanes> pw_a(f.pw_a), pw_b(f.pw_b);
  const bool squarer_b = s.ring == 2 && (wave_b == Waveform::Saw || wave_b == Waveform::Pulse);

  // A. Oscillators.
  if (sync) {
    PolyOscillator::render_sync(osc_a_, osc_b_, wave_a, wave_b, pw_a, pw_b, oa, ob);
  } else if (f.fm_active) {
    if (f.fm_refresh_any) {
      PolyOscillator::render_fm_per_lane(osc_a_, osc_b_, std::span<const float, kLanes>(f.fm_amount), wave_a, wave_b,
                                         pw_a, pw_b, oa, ob);
    } else {
      PolyOscillator::render_fm(osc_a_, osc_b_, s.fm_amount, wave_a, wave_b, pw_a, pw_b, oa, ob);
    }
    // B. Carrier fade toward the fundamental at the modulated phase.
    if (f.any_fade_a && wave_a != Waveform::Sine) {
      alignas(16) Lanes phi;
      for (int l = 0; l < kLanes; ++l) {
        phi[l] = f.fm_refresh_any
                     ? fm_lane_phase_per_lane(osc_b_, wave_b, pw_b, osc_a_, std::span<const float, kLanes>(f.fm_amount), l)
                     : fm_lane_phase(osc_b_, wave_b, pw_b, osc_a_, s.fm_amount, l);
      }
      for (int g = 0; g < kLanes; g += 4) {
        const F4 fund = fundamental(wave_a, lanes::load(&phi[g]), lanes::load(&f.pw_a[g]));
        const F4 o = lanes::load(&out_a[g]);
        lanes::store(&out_a[g], o + (lanes::load(&f.fade_a.gain[g]) * fund - o) * lanes::load(&f.fade_a.coef[g]));
      }
    }
  } else {
    if (f.osc_a_needed) osc_a_.render(wave_a, pw_a, oa);
    if (s.ring == 2 && is_sine_or_triangle(wave_b)) {
      osc_b_.render(wave_b, pw_b, ob);
    } else if (!squarer_b && f.osc_b_needed) {
      osc_b_.render(wave_b, pw_b, ob);
    }
  }

  // C, D. Ring modulators.
  alignas(16) Lanes ring{};
  if (s.ring == 1) {
    for (int g = 0; g < kLanes; g += 4) {
      lanes::store(&ring[g], ring1(lanes::load(&out_a[g]), lanes::load(&out_b[g])));
    }
  } else if (s.ring == 2) {
    alignas(16) Lanes shaped;
    if (!squarer_b) {
      ring2_adaa(out_b, shaped.data());
    } else {
      for (int g = 0; g < kLanes; g += 4) {
        const F4 p = lanes::load(&osc_b_.phase[g]);
        const F4 inc = lanes::load(&osc_b_.increment[g]);
        const F4 guarded = shapes::guard(inc);
        F4 ob4, sh4;
        if (wave_b == Waveform::Saw) {
          const F4 x = shapes::clamp2(shapes::from_wrap(p) / guarded);
          const F4 r = shapes::sgn(x) * shapes::blep(lanes::abs(x));
          const F4 naive = shapes::naive_saw(p);
          ob4 = naive + r;
          sh4 = tanh4(splat(8.0f) * naive) + splat(kTanhMax) * r;
        } else {
          const F4 w = lanes::load(&f.pw_b[g]);
          const shapes::PulseEdges e = shapes::pulse_edges(p, w, guarded);
          ob4 = shapes::pulse(p, w, e);
          const F4 square = splat(1.0f) - splat(2.0f) * lanes::one_if(p >= w);
          sh4 = splat(kTanhMax) * ((square + shapes::sgn(e.falling) * shapes::blep(lanes::abs(e.falling))) -
                                   shapes::sgn(e.rising) * shapes::blep(lanes::abs(e.rising)));
        }
        lanes::store(&out_b[g], ob4);
        lanes::store(&shaped[g], sh4);
        lanes::store(&osc_b_.phase[g], shapes::advance(p, inc));
      }
    }
    for (int g = 0; g < kLanes; g += 4) {
      lanes::store(&ring[g], lanes::load(&out_a[g]) * lanes::load(&shaped[g]) * splat(0.47f));
    }
  }

  // E. High-pitch fades toward the fundamental.
  if (f.any_fade_a && !f.fm_active && !sync) osc_a_.render_fundamental(wave_a, pw_a, f.fade_a, oa);
  if (f.any_fade_b) {
    if (!sync) {
      osc_b_.render_fundamental(wave_b, pw_b, f.fade_b, ob);
    } else if (wave_b != Waveform::Sine) {
      for (int g = 0; g < kLanes; g += 4) {
        const F4 p = lanes::load(&osc_b_.phase[g]);
        const F4 inc = lanes::load(&osc_b_.increment[g]);
        const F4 phi = shapes::frac(p - splat(2.0f) * inc);
        const F4 fund = fundamental(wave_b, phi, lanes::load(&f.pw_b[g]));
        const F4 o = lanes::load(&out_b[g]);
        lanes::store(&out_b[g], o + (lanes::load(&f.fade_b.gain[g]) * fund - o) * lanes::load(&f.fade_b.coef[g]));
      }
    }
  }

  // F. Mix.
  const F4 la = splat(s.osc1_level);
  const F4 lb = splat(s.osc2_level);
  for (int g = 0; g < kLanes; g += 4) {
    const F4 first = s.ring != 0 ? lanes::load(&ring[g]) : lanes::load(&out_a[g]);
    lanes::store(&mix[g], first * la + lanes::load(&out_b[g]) * lb);
  }

  // G. Sub oscillator, one octave below osc A (osc B in Sync).
  if (s.sub_level != 0.0f) sub_oscillator(f, sync, s.sub_level, mix);

  // H. Noise.
  if (s.noise_level != 0.0f) noise(s, mix);
}

void Bank::sub_oscillator(const Frame& f, bool sync, float level, float* mix) noexcept {
  const float* source_inc = sync ? osc_b_.increment.data() : osc_a_.increment.data();
  for (int g = 0; g < kLanes; g += 4) {
    const F4 inc = splat(0.5f) * lanes::load(&source_inc[g]);
    const F4 p = shapes::advance(lanes::load(&sub_phase_[g]), inc);
    lanes::store(&sub_phase_[g], p);
    const F4 gi = shapes::guard(inc);
    const F4 q = splat(1.0f) - splat(2.0f) * lanes::one_if(p >= splat(0.5f));
    const F4 xw = shapes::clamp2(shapes::from_wrap(p) / gi);
    const F4 e = shapes::frac(p + splat(0.5f));
    const F4 xh = shapes::clamp2(shapes::from_wrap(e) / gi);
    F4 sub = (q - shapes::sgn(xw) * shapes::blep(lanes::abs(xw))) + shapes::sgn(xh) * shapes::blep(lanes::abs(xh));
    if (f.any_fade_sub) {
      const F4 fund = splat(1.2732395f) * shapes::blend_sine(p);
      sub = sub + (lanes::load(&f.fade_sub.gain[g]) * fund - sub) * lanes::load(&f.fade_sub.coef[g]);
    }
    lanes::store(&mix[g], lanes::load(&mix[g]) + sub * splat(level));
  }
}

void Bank::ring2_adaa(const float* out_b, float* shaped) noexcept {
  RingState& st = ring_state_;
  if (st.ready == 0) {
    for (int l = 0; l < kLanes; ++l) {
      st.x1[l] = 8.0f * out_b[l];
      st.l1[l] = std::numeric_limits<float>::quiet_NaN();
    }
    st.ready = 1;
  }
  for (int l = 0; l < kLanes; ++l) {
    const float x = 8.0f * out_b[l];
    const float x1 = st.x1[l];
    st.x1[l] = x;
    float result;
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
      result = std::tanh((x + x1) / 2.0f);
      st.l1[l] = std::numeric_limits<float>::quiet_NaN();
    } else {
      const float lx = std::log1p(std::exp(-2.0f * std::fabs(x)));
      const float lx1 = st.l1[l] != st.l1[l] ? std::log1p(std::exp(-2.0f * std::fabs(x1))) : st.l1[l];
      result = ((std::fabs(x) - std::fabs(x1)) + (lx - lx1)) / (x - x1);
      st.l1[l] = lx;
    }
    shaped[l] = result;
  }
}

namespace {

// One xorshift64 step (13, 7, 17) of two 64-bit generators.
inline __m128i xorshift_step(__m128i x) noexcept {
  x = _mm_xor_si128(x, _mm_slli_epi64(x, 13));
  x = _mm_xor_si128(x, _mm_srli_epi64(x, 7));
  return _mm_xor_si128(x, _mm_slli_epi64(x, 17));
}

// Low 64 bits of x * 0x2545F4914F6CDD1D for two 64-bit lanes, from 32-bit products.
inline __m128i mul_scramble(__m128i x) noexcept {
  const __m128i c_lo = _mm_set1_epi64x(0x4F6CDD1Dll);
  const __m128i c_hi = _mm_set1_epi64x(0x2545F491ll);
  const __m128i lo = _mm_mul_epu32(x, c_lo);
  const __m128i cross = _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), c_lo), _mm_mul_epu32(x, c_hi));
  return _mm_add_epi64(lo, _mm_slli_epi64(cross, 32));
}

// The sum of the four signed 16-bit words of each 64-bit lane, in the low 32 bits of the lane.
inline __m128i word_sums(__m128i y) noexcept {
  const __m128i pairs = _mm_madd_epi16(y, _mm_set1_epi16(1));
  return _mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32));
}

}  // namespace

void Bank::noise(const BlockSettings& s, float* mix) noexcept {
  alignas(16) Lanes w;
  const F4 scale = splat(0x1p-16f) * splat(noise_shaper_.white_gain);
  for (int g = 0; g < kLanes; g += 4) {
    // Two generators per register; lanes g, g+1 and g+2, g+3.
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&noise_rng_[g]));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&noise_rng_[g + 2]));
    a = xorshift_step(a);
    b = xorshift_step(b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&noise_rng_[g]), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&noise_rng_[g + 2]), b);
    const __m128i sa = _mm_shuffle_epi32(word_sums(mul_scramble(a)), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i sb = _mm_shuffle_epi32(word_sums(mul_scramble(b)), _MM_SHUFFLE(3, 3, 2, 0));
    const F4 words = _mm_cvtepi32_ps(_mm_unpacklo_epi64(sa, sb));
    lanes::store(&w[g], words * scale);
  }
  for (int g = 0; g < kLanes; g += 4) {
    F4 u = lanes::load(&w[g]);
    if (noise_shaper_.lowpass_on != 0) {
      for (int sec = 0; sec < 2; ++sec) {
        const auto& c = sec == 0 ? noise_shaper_.section1 : noise_shaper_.section2;
        float* s1p = &noise_lowpass_state_[(sec * 2 + 0) * kLanes + g];
        float* s2p = &noise_lowpass_state_[(sec * 2 + 1) * kLanes + g];
        const F4 s1 = lanes::load(s1p);
        const F4 s2 = lanes::load(s2p);
        const F4 out = splat(c[0]) * u + s1;
        lanes::store(s1p, (splat(c[1]) * u - splat(c[3]) * out) + s2);
        lanes::store(s2p, splat(c[2]) * u - splat(c[4]) * out);
        u = out;
      }
    }
    F4 value = u;
    if (s.noise_colour == 1) {
      const auto& pk = noise_shaper_.pink;
      F4 total = splat(0.0f);
      for (int k = 0; k < 3; ++k) {
        float* state = &pink_state_[k * kLanes + g];
        const F4 b = splat(pk[2 * k]) * lanes::load(state) + splat(pk[2 * k + 1]) * u;
        lanes::store(state, b);
        total = total + b;
      }
      value = (total + splat(0.1848f) * u) * splat(0.11f);
    }
    lanes::store(&mix[g], lanes::load(&mix[g]) + value * splat(s.noise_level));
  }
}

namespace {

// One group of four ladder lanes: the integrator states s1..s4 and the slopes m1..m4.
struct LadderGroup {
  F4 s0, s1, s2, s3, m0, m1, m2, m3;
};

// Output taps: LP, HP and BP with slope 24 or 12, and Notch.
enum LadderTap { kLp24, kLp12, kHp24, kHp12, kBp24, kBp12, kNotch };

// Runs fn(integral_constant<0>) .. fn(integral_constant<N - 1>) in order, unrolled.
template <std::size_t N, class Fn>
[[gnu::always_inline]] inline void unrolled(Fn&& fn) noexcept {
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
    const F4 a0 = st[i].m0 * Gc[i], a1 = st[i].m1 * Gc[i], a2 = st[i].m2 * Gc[i], a3 = st[i].m3 * Gc[i];
    b0[i] = one_minus_g[i] * st[i].s0;
    b1[i] = one_minus_g[i] * st[i].s1;
    b2[i] = one_minus_g[i] * st[i].s2;
    b3[i] = one_minus_g[i] * st[i].s3;
    const F4 S = ((b0[i] * a1 + b1[i]) * a2 + b2[i]) * a3 + b3[i];
    const F4 gamma = a0 * a1 * a2 * a3;
    u[i] = (D[i] * x[i] - k[i] * S) / (splat(1.0f) + k[i] * gamma);
  });
  unrolled<G>([&](auto i) {
    const Saturated t = saturate(u[i]);
    y0[i] = Gc[i] * t.value + b0[i];
    st[i].s0 = splat(2.0f) * y0[i] - st[i].s0;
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
  unrolled<G>([&](auto i) {
    if constexpr (Tap == kLp24) out[i] = y3[i];
    else if constexpr (Tap == kLp12) out[i] = y1[i];
    else if constexpr (Tap == kHp24)
      out[i] = (((u[i] - splat(4.0f) * y0[i]) + splat(6.0f) * y1[i]) - splat(4.0f) * y2[i]) + y3[i];
    else if constexpr (Tap == kHp12) out[i] = (u[i] - splat(2.0f) * y0[i]) + y1[i];
    else if constexpr (Tap == kBp24) out[i] = (splat(4.0f) * y1[i] - splat(8.0f) * y2[i]) + splat(4.0f) * y3[i];
    else if constexpr (Tap == kBp12) out[i] = splat(2.0f) * y0[i] - splat(2.0f) * y1[i];
    else out[i] = (u[i] - splat(2.0f) * y0[i]) + splat(2.0f) * y1[i];
  });
}

// One sample of one lane group; returns the tap's output.
template <int Tap>
[[gnu::always_inline]] inline F4 ladder_sample(LadderGroup& st, F4 x, F4 G, F4 one_minus_g, F4 k, F4 D) noexcept {
  F4 out;
  ladder_sample_n<Tap, 1>(&st, &x, &G, &one_minus_g, &k, &D, &out);
  return out;
}

struct LadderRun {
  std::array<Lanes, 4>* state;  // [stage][lane]
  std::array<Lanes, 4>* slope;  // [stage][lane]
  Ramp* g;
  Ramp* k;
  Ramp* drive;
};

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
  load_group(lo, 0);
  load_group(hi, 4);
  for (std::size_t fr = 0; fr < frames; ++fr) {
    const F4 g_lo = lanes::load(&r.g->current[0]), g_hi = lanes::load(&r.g->current[4]);
    const F4 k_lo = lanes::load(&r.k->current[0]), k_hi = lanes::load(&r.k->current[4]);
    const F4 d_lo = lanes::load(&r.drive->current[0]), d_hi = lanes::load(&r.drive->current[4]);
    const F4 omg_lo = splat(1.0f) - g_lo, omg_hi = splat(1.0f) - g_hi;
    for (std::size_t j = 0; j < per_frame; ++j) {
      const float* x = in + (fr * per_frame + j) * kLanes;
      float* y = out + (fr * per_frame + j) * kLanes;
      const F4 x_lo = lanes::load(x), x_hi = lanes::load(x + 4);
      const F4 y_lo = ladder_sample<Tap>(lo, x_lo, g_lo, omg_lo, k_lo, d_lo);
      const F4 y_hi = ladder_sample<Tap>(hi, x_hi, g_hi, omg_hi, k_hi, d_hi);
      lanes::store(y, y_lo);
      lanes::store(y + 4, y_hi);
    }
    if (ramp) {
      for (Ramp* rp : {r.g, r.k, r.drive}) {
        for (int g = 0; g < kLanes; g += 4) {
          lanes::store(&rp->current[g], lanes::load(&rp->current[g]) + lanes::load(&rp->step[g]));
        }
      }
    }
  }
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
      const std::size_t at = (fr * per_frame + j) * kLanes;
      unrolled<G>([&](auto i) { x[i] = lanes::load(buf[i / 2] + at + (i % 2) * 4); });
      ladder_sample_n<Tap, G>(st, x, g, omg, k, d, y);
      unrolled<G>([&](auto i) { lanes::store(buf[i / 2] + at + (i % 2) * 4, y[i]); });
    }
    unrolled<NB>([&](auto b) {
      for (Ramp* rp : {r[b].g, r[b].k, r[b].drive}) {
        for (int q = 0; q < kLanes; q += 4) {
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
  switch (count) {
    case 1: return ladder_loop_group<Tap, 1>(r, buf, frames, per_frame);
    case 2: return ladder_loop_group<Tap, 2>(r, buf, frames, per_frame);
    case 3: return ladder_loop_group<Tap, 3>(r, buf, frames, per_frame);
    default: return ladder_loop_group<Tap, 4>(r, buf, frames, per_frame);
  }
}

}  // namespace

void Bank::render_frames_group(Bank* const* banks, Frame* frames, const VoiceSlices* const* voices, int count,
                               const BlockSettings& s, float* left, float* right) noexcept {
  const std::size_t factor = frames[0].factor;
  const std::size_t n = frames[0].n;
  bool together = factor * kRefreshFrames <= kRunSamples && count > 1;
  for (int b = 1; b < count; ++b) {
    together = together && banks[b]->filter_mode_ == banks[0]->filter_mode_ &&
               banks[b]->slope24_ == banks[0]->slope24_ && frames[b].factor == factor && frames[b].n == n;
  }
  if (!together) {
    for (int b = 0; b < count; ++b) banks[b]->render_frames(frames[b], s, *voices[b], left, right, frames[b].n);
    return;
  }
  constexpr std::size_t kGroup = 4;
  alignas(16) std::array<std::array<float, kRunSamples * kLanes>, kGroup> runs;
  alignas(16) std::array<float, kRefreshFrames * kLanes> amps;
  std::array<float*, kGroup> buf{};
  std::array<LadderRun, kGroup> ladders{};
  const auto nb = static_cast<std::size_t>(count);
  for (std::size_t b = 0; b < nb; ++b) {
    Bank& k = *banks[b];
    buf[b] = runs[b].data();
    ladders[b] = LadderRun{&k.ladder_state_, &k.shaper_state_, &k.filter_g_, &k.filter_k_, &k.filter_drive_};
  }
  const bool slope24 = banks[0]->slope24_ != 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run_frames = std::min(kRefreshFrames - i % kRefreshFrames, n - i);
    const std::size_t run_count = run_frames * factor;
    for (std::size_t b = 0; b < nb; ++b) {
      Frame& f = frames[b];
      if (i % kRefreshFrames == 0 && f.any_refresh) banks[b]->control_refresh(f, s, *voices[b]);
      banks[b]->sources_run(f, s, buf[b], run_count);
    }
    switch (banks[0]->filter_mode_) {
      case 0:
        slope24 ? ladder_group<kLp24>(ladders.data(), buf.data(), nb, run_frames, factor)
                : ladder_group<kLp12>(ladders.data(), buf.data(), nb, run_frames, factor);
        break;
      case 1:
        slope24 ? ladder_group<kHp24>(ladders.data(), buf.data(), nb, run_frames, factor)
                : ladder_group<kHp12>(ladders.data(), buf.data(), nb, run_frames, factor);
        break;
      case 2:
        slope24 ? ladder_group<kBp24>(ladders.data(), buf.data(), nb, run_frames, factor)
                : ladder_group<kBp12>(ladders.data(), buf.data(), nb, run_frames, factor);
        break;
      default:
        ladder_group<kNotch>(ladders.data(), buf.data(), nb, run_frames, factor);
        break;
    }
    for (std::size_t b = 0; b < nb; ++b) {
      Bank& k = *banks[b];
      Frame& f = frames[b];
      const float frame_time = 1.0f / f.sr;
      for (std::size_t q = 0; q < run_frames; ++q) {
        k.frame_amps(f, s, *voices[b], i + q);
        std::copy(f.amp.begin(), f.amp.end(), amps.begin() + static_cast<std::ptrdiff_t>(q * kLanes));
        k.frame_tail(f, *voices[b], frame_time);
      }
      k.mix_down(f, buf[b], amps.data(), factor, left + i * factor, right + i * factor, run_count);
    }
    i += run_frames;
  }
}

void Bank::ladder_run(const float* mix, float* y, std::size_t frames, std::size_t per_frame, bool ramp) noexcept {
  const LadderRun r{&ladder_state_, &shaper_state_, &filter_g_, &filter_k_, &filter_drive_};
  const bool slope24 = slope24_ != 0;
  switch (filter_mode_) {
    case 0:
      return slope24 ? ladder_loop<kLp24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<kLp12>(r, mix, y, frames, per_frame, ramp);
    case 1:
      return slope24 ? ladder_loop<kHp24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<kHp12>(r, mix, y, frames, per_frame, ramp);
    case 2:
      return slope24 ? ladder_loop<kBp24>(r, mix, y, frames, per_frame, ramp)
                     : ladder_loop<kBp12>(r, mix, y, frames, per_frame, ramp);
    default:
      return ladder_loop<kNotch>(r, mix, y, frames, per_frame, ramp);
  }
}

}  // namespace korvo
