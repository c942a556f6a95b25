/*
 * Builds each oscillator lane's analog character and keeps its pitch drift moving. A character
 * holds small 2nd, 3rd and 5th harmonic levels plus a dc offset. It comes either from a fixed
 * table or from a seeded generator, and is then folded into the coefficients c0, c1, c2, c3 and c5
 * that the kernels read through sine_shape. advance_drift steps a bounded random walk per lane and
 * writes scaled offsets to drift. bad_wave is the kernels' fatal exit for a wave outside 0 to 3.
 */
#include "engine/korvo_dsp/poly/oscillator.h"

#include <cmath>

#include "engine/korvo_dsp/poly/kernel_support.h"
#include "engine/korvo_dsp/poly/lanes.h"
#include "support/fatal.h"
#include "tarvik-dsp/portable_math.h"
#include "tarvik-dsp/xorshift.h"

namespace korvo {
namespace {

// The character that seeding with 0xD1F70001 draws, kept as a table so a
// default oscillator needs no generator.
constexpr std::array<AnalogCharacter, OSCILLATOR_LANES> DEFAULT_CHARACTER{{
    {0.004571952f, 0.019145831f, -0.0046324558f, 0.002f},
    {0.0045915963f, 0.015328012f, -0.005491443f, 0.002f},
    {0.0026574738f, 0.020613348f, -0.006357314f, 0.002f},
    {-0.0027055764f, 0.021280816f, -0.0073281326f, -0.002f},
    {0.0060749655f, 0.01506772f, -0.0058152364f, 0.002f},
    {-0.005789921f, 0.021106694f, -0.006747569f, -0.002f},
    {0.0020263225f, 0.014326421f, -0.005311178f, 0.002f},
    {-0.004317667f, 0.02090652f, -0.005128282f, -0.002f},
}};

// Lane l starts its walk from this value plus l.
constexpr std::uint32_t DEFAULT_DRIFT_STATE = 0xD1F70001u;
constexpr float DRIFT_STEP = 0.005f;

// The sine plus h2 cos 2θ + h3 sin 3θ + h5 sin 5θ + dc, written as a
// polynomial of s = sin θ (Chebyshev identities).
void shape_from_character(PolyOscillator& osc) noexcept {
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    const AnalogCharacter& c = osc.character[l];
    osc.c0[l] = c.h2 + c.dc;
    // These follow from cos 2θ = 1 - 2s², sin 3θ = 3s - 4s³ and sin 5θ = 5s - 20s³ + 16s⁵. No
    // identity has an s⁴ term, so there is no c4.
    osc.c1[l] = 1.0f + 3.0f * c.h3 + 5.0f * c.h5;
    osc.c2[l] = -2.0f * c.h2;
    osc.c3[l] = -4.0f * c.h3 - 20.0f * c.h5;
    osc.c5[l] = 16.0f * c.h5;
  }
}

// u = 2d - 1 in [-1, 1), drawn in double precision and used in single precision.
float signed_draw(tarvik::dsp::Xorshift& rng) { return static_cast<float>(2.0 * rng.next_f64() - 1.0); }

float decibels_to_gain(float db) { return tarvik::dsp::portable::pow(10.0f, db / 20.0f); }

}  // namespace

AnalogCharacter lane_character_draw(std::uint32_t seed, std::uint64_t lane) {
  tarvik::dsp::Xorshift rng(seed, lane);
  const float u1 = signed_draw(rng);
  const float u2 = signed_draw(rng);
  const float u3 = signed_draw(rng);
  const float u4 = signed_draw(rng);
  const float sign = u3 < 0.0f ? -1.0f : 1.0f;
  AnalogCharacter c{};
  // Each u lies in [-1, 1). This puts h3 between -37.5 and -32.5 dB, puts h5 between -47.5 and
  // -42.5 dB and always negative, and puts h2 between -56 and -44 dB. u3 only picks the sign that
  // h2 and dc share.
  c.h3 = decibels_to_gain(2.5f * u1 - 35.0f);
  c.h5 = -decibels_to_gain(2.5f * u2 - 45.0f);
  c.h2 = sign * decibels_to_gain(6.0f * u4 - 50.0f);
  c.dc = 0.002f * sign;
  return c;
}

PolyOscillator PolyOscillator::make_default() noexcept {
  PolyOscillator osc{};
  osc.character = DEFAULT_CHARACTER;
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    osc.drift_lanes[l] = {DEFAULT_DRIFT_STATE + static_cast<std::uint32_t>(l), 0.0f, DRIFT_STEP};
  }
  osc.drift_tick = 0;
  shape_from_character(osc);
  return osc;
}

void PolyOscillator::seed(std::uint32_t seed) {
  // Forcing the low bit means seeds 2k and 2k+1 give the same oscillator.
  const std::uint32_t s = seed | 1u;
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    drift_lanes[l] = {s + static_cast<std::uint32_t>(l), 0.0f, DRIFT_STEP};
  }
  drift_tick = 0;
  drift.fill(0.0f);
  for (int l = 0; l < OSCILLATOR_LANES; ++l) {
    character[l] = lane_character_draw(s, static_cast<std::uint64_t>(l));
  }
  shape_from_character(*this);
}

void PolyOscillator::advance_drift(float amount) noexcept {
  using namespace lanes;
  // The negated test also catches NaN, so a zero, negative or NaN amount clears the offsets and
  // leaves the walk states untouched.
  if (!(amount > 0.0f)) {
    drift.fill(0.0f);
    return;
  }
  // The counter is reset at 2, so the walks move only on every second call; the call in between
  // keeps the previous drift values.
  drift_tick = static_cast<std::uint8_t>(drift_tick + 1);
  if (drift_tick < 2) return;
  drift_tick = 0;
  // Lanes are handled four at a time, so OSCILLATOR_LANES must be a multiple of 4.
  for (int g = 0; g < OSCILLATOR_LANES; g += 4) {
    U4 state{};
    F4 value{}, step{};
    for (int i = 0; i < 4; ++i) {
      state[i] = drift_lanes[g + i].state;
      value[i] = drift_lanes[g + i].value;
      step[i] = drift_lanes[g + i].step;
    }
    // This is one 32-bit linear congruential step per lane. Read as signed and scaled by 2^-31,
    // the state becomes noise in [-1, 1).
    state = state * 1664525u + 1013904223u;
    const F4 noise = lanes::to_float(reinterpret_cast<lanes::I4>(state)) * splat(0x1p-31f);
    // With the step at 0.005, one update moves a walk by at most 0.005, and the walk stays clamped
    // to [-1, 1].
    value = min(splat(1.0f), max(splat(-1.0f), value + step * noise));
    for (int i = 0; i < 4; ++i) {
      drift_lanes[g + i].state = state[i];
      drift_lanes[g + i].value = value[i];
    }
    // The published offset is value × amount / 8; for example, a walk at 0.6 with amount 0.4 gives
    // 0.03.
    store(&drift[g], value * splat(amount) * splat(0.125f));
  }
}

}  // namespace korvo

namespace korvo::kernel {

void bad_wave() noexcept { mosswork::fatal("oscillator kernel: wave out of range (0 to 3)"); }

}  // namespace korvo::kernel
