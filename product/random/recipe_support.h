#pragma once

// What the category recipes have in common beyond the shared steps: wave
// choices with their pulse widths, Osc 2 intervals, envelopes and the
// velocity-scaled amplifier route. Internal to the generator.

#include <cstdint>
#include <string_view>

#include "product/random/draws.h"
#include "product/random/patch_builder.h"
#include "product/random/steps.h"

namespace korvo::recipe {

namespace draw = random_draw;
namespace hv = host_value;
using draw::Weighted;

// A tempo division by its label, for weighted choices.
struct DivisionChoice {
  std::string_view label;
  float weight;
};

struct Envelope {
  float attack, decay, sustain, release;
};

inline void set_env1(PatchBuilder& b, Envelope e) {
  b[ParamId::env1_attack] = e.attack;
  b[ParamId::env1_decay] = e.decay;
  b[ParamId::env1_sustain] = e.sustain;
  b[ParamId::env1_release] = e.release;
}
inline void set_env2(PatchBuilder& b, Envelope e) {
  b[ParamId::env2_attack] = e.attack;
  b[ParamId::env2_decay] = e.decay;
  b[ParamId::env2_sustain] = e.sustain;
  b[ParamId::env2_release] = e.release;
}

template <std::size_t N>
float choose_value(PatchBuilder& b, const Weighted (&table)[N]) {
  return draw::choose(b.rng, table).value;
}

template <std::size_t N>
void voicing(PatchBuilder& b, float voice, const Weighted (&widths)[N], float x) {
  random_voicing(b, voice, WidthTable(widths), x);
}

// A wave from the table, then a pulse width of 0.2 to 0.5 only for Pulse.
template <std::size_t N>
void wave_with_width(PatchBuilder& b, ParamId wave, ParamId width, const Weighted (&table)[N]) {
  b[wave] = draw::choose(b.rng, table).value;
  if (b[wave] == hv::PULSE) b[width] = draw::range(b.rng, 0.2f, 0.5f);
}

// Osc 2 at a weighted interval with a fine tuning drawn from a range.
template <std::size_t N>
void osc2_interval(PatchBuilder& b, const Interval (&table)[N], float fine_low, float fine_high) {
  const Interval& interval = draw::choose(b.rng, table);
  const float fine = draw::range(b.rng, fine_low, fine_high);
  set_osc2_interval(b, interval.octaves, interval.semitones, fine);
}

// Osc 2 a weighted number of octaves away with a fine tuning drawn from a range.
template <std::size_t N>
void osc2_octaves(PatchBuilder& b, const Weighted (&octaves)[N], float fine_low, float fine_high) {
  const float choice = draw::choose(b.rng, octaves).value;
  const float fine = draw::range(b.rng, fine_low, fine_high);
  set_osc2_interval(b, static_cast<std::int8_t>(choice), 0, fine);
}

// The amplifier follows velocity on a log curve; `drop_vibrato` switches the
// default LFO 1 to Pitch route off.
inline void velocity_amp(PatchBuilder& b, bool drop_vibrato) {
  b.slot(0, SlotField::ScaleBy) = static_cast<float>(ModSource::Velocity);
  b.slot(0, SlotField::ScaleCurve) = static_cast<float>(ModCurve::Log);
  if (drop_vibrato) b.slot(1, SlotField::On) = 0;
}

// A route whose depth is jittered around a fresh unit value.
inline void jittered_route(PatchBuilder& b, ModSource source, ModDest dest, ModCurve curve, float low, float high) {
  const float v = draw::unit(b.rng);
  add_route(b, source, dest, curve, ModSource::None, draw::lerp(low, high, draw::jitter(b.rng, v)));
}

// A percussive filter envelope (instant attack, no sustain, release = decay)
// swept into Cutoff: a higher snap shortens the decay and deepens the sweep.
inline void snapping_filter(PatchBuilder& b, float snap, float shortest, float longest, float low_depth,
                            float high_depth) {
  const float decay = draw::log_lerp(shortest, longest, draw::jitter(b.rng, 1.0f - snap));
  set_env1(b, {0.001f, decay, 0.0f, decay});
  b[ParamId::env1_shape] = hv::SHAPE_EXP;
  add_route(b, ModSource::Env1, ModDest::Cutoff, ModCurve::Lin, ModSource::None,
            draw::lerp(low_depth, high_depth, draw::jitter(b.rng, snap)));
}

inline void route(PatchBuilder& b, ModSource source, ModDest dest, float depth) {
  add_route(b, source, dest, ModCurve::Lin, ModSource::None, depth);
}

}  // namespace korvo::recipe
