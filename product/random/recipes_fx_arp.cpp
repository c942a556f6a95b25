/*
 * Recipes for the fx and arp categories. Fx draws nearly every setting over wide ranges, including
 * cross-mod type, filter mode, both LFOs and a possible tempo sync. It then adds one to six fully
 * random matrix routes. Arp builds a short, snapping sound much like pluck, then switches the
 * layer's arpeggiator on with drawn mode, octaves, rate, gate and swing. Both recipes share the
 * generator in the builder, so draw order alone fixes each seed's sound.
 */
#include <cmath>
#include <iterator>

#include "product/random/recipe_support.h"
#include "product/random/recipes.h"

namespace korvo::recipe {
namespace {

using S = ModSource;
using D = ModDest;
using C = ModCurve;

// fx_routes indexes this table with draw::index(…, 10), so its length must stay 10.
constexpr ModSource FX_SOURCES[] = {S::Env1,     S::Env2,       S::Lfo1,       S::Lfo2, S::Velocity,
                                    S::Key,      S::ModWheel,   S::PitchWheel, S::Aftertouch, S::NoteRnd};

// Destinations with the largest depth each may get; Amp is not among them.
struct FxDest {
  ModDest dest;
  float scale;
};
constexpr FxDest FX_DESTS[] = {
    {D::Pitch, 0.6f},       {D::CrossModSweep, 1.0f}, {D::PwmBoth, 1.0f},   {D::Cutoff, 0.4f},
    {D::Resonance, 0.5f},   {D::CrossModAmt, 0.5f},   {D::Pan, 1.0f},       {D::Osc1Pwm, 1.0f},
    {D::Osc2Pwm, 1.0f},     {D::Env1Scale, 1.0f},     {D::Env2Scale, 0.5f}, {D::Lfo1Rate, 1.0f},
    {D::Env1Sustain, 1.0f}, {D::Env2Sustain, 0.3f},
};
// Ties the table sizes to the literal counts used in fx_routes; adding an entry without updating
// those calls fails to compile.
static_assert(std::size(FX_SOURCES) == 10 && std::size(FX_DESTS) == 14);

// An envelope time from a unit value: short times are likelier.
float fx_time(float x) {
  // x = 0 gives about 0.001, x = 0.5 gives about 1.003 and x = 1 gives 4.001. Squaring makes the
  // lower half of the unit range cover only the first quarter of the times.
  const float t = draw::lerp(0.001f, 1.0f, x);
  return (t * t) * 4.0f + 0.001f;
}

void fx_routes(PatchBuilder& b, float count) {
  const float u = draw::unit(b.rng);
  // The count is clamped to 1–6. For count 0.4 and u 0.7: 0.2 + 2.4 = 2.6, which rounds to 3
  // routes. For count 0 it rounds to 0 or −1 and is clamped to 1; for count 1 it is at least 5.5,
  // which gives 6.
  const float n = std::fmin(std::fmax(std::round((u - 0.5f) + 6.0f * count), 1.0f), 6.0f);
  for (int k = 0; k < static_cast<int>(n); ++k) {
    const ModSource source = FX_SOURCES[draw::index(b.rng, 10)];
    const FxDest& dest = FX_DESTS[draw::index(b.rng, 14)];
    const auto curve = static_cast<ModCurve>(draw::index(b.rng, 9));  // Lin to Abs Log
    // The chance is always drawn; a second source index is drawn only when it passes.
    const ModSource scale_by = draw::chance(b.rng, 0.25f) ? FX_SOURCES[draw::index(b.rng, 10)] : S::None;
    const float magnitude = dest.scale * draw::range(b.rng, 0.2f, 1.0f);
    const bool negative = draw::unit(b.rng) < 0.5f;
    add_route(b, source, dest.dest, curve, scale_by, negative ? -magnitude : magnitude);
  }
}

}  // namespace

void fx(PatchBuilder& b) {
  const float count = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  constexpr Weighted any_wave[] = {{hv::SINE, 1}, {hv::TRIANGLE, 1}, {hv::SAW, 1}, {hv::PULSE, 1}};
  b[ParamId::osc1_wave] = choose_value(b, any_wave);
  b[ParamId::osc2_wave] = choose_value(b, any_wave);
  b[ParamId::osc1_pw] = draw::range(b.rng, 0.1f, 0.9f);
  b[ParamId::osc2_pw] = draw::range(b.rng, 0.1f, 0.9f);
  // index(5) + 2 gives 2 to 6, which is −2 to +2 octaves around OCTAVE_ZERO.
  b[ParamId::osc1_octave] = static_cast<float>(draw::index(b.rng, 5) + 2);
  // Osc 2's octave is absolute here, not relative to Osc 1.
  const auto octaves = static_cast<std::int8_t>(static_cast<int>(draw::index(b.rng, 5)) - 2);
  // Index 0 to 14 minus 7 gives −7 to +7 semitones.
  const auto semitones = static_cast<std::int8_t>(static_cast<int>(draw::index(b.rng, 15)) - 7);
  set_osc2_interval(b, octaves, semitones, draw::range(b.rng, -50.0f, 50.0f));
  b[ParamId::osc2_level] = draw::range(b.rng, 0.0f, 0.9f);

  const float type = choose_value(
      b, {{hv::XMOD_OFF, 1}, {hv::XMOD_SYNC, 1}, {hv::XMOD_FM, 1}, {hv::XMOD_RING1, 1}, {hv::XMOD_RING2, 1}});
  if (type == hv::XMOD_SYNC) {
    // Under sync, Osc 1 is capped at OCTAVE_ZERO, so an upward octave from the earlier draw drops
    // to zero.
    b[ParamId::osc1_octave] = std::fmin(b[ParamId::osc1_octave], static_cast<float>(hv::OCTAVE_ZERO));
    const float x = draw::unit(b.rng);
    const float from_lfo2 = draw::unit(b.rng);
    setup_hard_sync(b, x, from_lfo2 < 0.3f);
  } else {
    b[ParamId::cross_mod_type] = type;
    // Only FM draws an amount; Off, Ring 1 and Ring 2 keep the default amount.
    if (type == hv::XMOD_FM) b[ParamId::cross_mod_amount] = draw::range(b.rng, 0.0f, 0.5f);
  }
  if (draw::chance(b.rng, 0.4f)) {
    b[ParamId::noise_level] = draw::range(b.rng, 0.05f, 0.5f);
    b[ParamId::noise_color] = choose_value(b, {{hv::NOISE_WHITE, 1}, {hv::NOISE_PINK, 1}});
  }

  const float mode = choose_value(b, {{hv::FILTER_LP, 4}, {hv::FILTER_BP, 2}, {hv::FILTER_HP, 1}, {hv::FILTER_NOTCH, 1}});
  b[ParamId::filter_mode] = mode;
  // High-pass and band-pass redraw Osc 1 as Saw or Pulse, replacing the earlier wave. The width
  // drawn before is kept.
  if (mode == hv::FILTER_HP || mode == hv::FILTER_BP) b[ParamId::osc1_wave] = choose_value(b, {{hv::SAW, 1}, {hv::PULSE, 1}});
  // High-pass uses 100–800, band-pass 300–2000, and low-pass or notch 400–8000, each on a log
  // scale.
  const float low = mode == hv::FILTER_HP ? 100.0f : (mode == hv::FILTER_BP ? 300.0f : 400.0f);
  const float high = mode == hv::FILTER_HP ? 800.0f : (mode == hv::FILTER_BP ? 2000.0f : 8000.0f);
  const float base = draw::unit(b.rng);
  const float spread = draw::unit(b.rng);
  b[ParamId::cutoff] = draw::log_lerp(low, high, draw::jitter_with(spread, base));
  b[ParamId::resonance] = draw::range(b.rng, 0.0f, 0.7f);
  b[ParamId::drive] = draw::log_range(b.rng, 0.5f, 3.0f);
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.0f, 1.0f);

  const float p1 = draw::unit(b.rng), q1 = draw::unit(b.rng), r1 = draw::unit(b.rng), s1 = draw::unit(b.rng);
  // The filter envelope's sustain is the raw unit value, from 0 to 1.
  set_env1(b, {fx_time(p1), fx_time(q1), s1, fx_time(r1)});
  const float p2 = draw::unit(b.rng), q2 = draw::unit(b.rng), r2 = draw::unit(b.rng), s2 = draw::unit(b.rng);
  // The amplifier attack is linear, from 0.001 to 1; only the decay uses fx_time.
  set_env2(b, {draw::lerp(0.001f, 1.0f, p2), fx_time(q2), draw::lerp(0.3f, 1.0f, s2), draw::lerp(0.1f, 3.0f, r2)});

  b[ParamId::lfo1_shape] = choose_value(
      b, {{hv::LFO_SINE, 1}, {hv::LFO_SQUARE, 1}, {hv::LFO_SH, 2}, {hv::LFO_SAW_UP, 1}, {hv::LFO_SAW_DOWN, 1}});
  b[ParamId::lfo1_rate] = draw::log_range(b.rng, 0.2f, 20.0f);
  b[ParamId::lfo2_shape] = choose_value(b, {{hv::LFO_SINE, 1}, {hv::LFO_TRI, 1}, {hv::LFO_SH, 2}});
  b[ParamId::lfo2_rate] = draw::log_range(b.rng, 0.05f, 10.0f);
  if (draw::chance(b.rng, 0.3f)) {
    b[ParamId::lfo1_sync] = 1;
    const DivisionChoice divisions[] = {{"1/8", 1}, {"1/16", 1}, {"1/4", 1}, {"1/8T", 1}};
    // The free rate drawn earlier was already consumed, and the division value now replaces it.
    b[ParamId::lfo1_rate] = division_value(ParamId::lfo1_rate, draw::choose(b.rng, divisions).label);
  }
  // Fx switches off slot 1's default route itself, because it never calls velocity_amp.
  b.slot(1, SlotField::On) = 0;

  // The random routes are added after all fixed settings, so they take the next free slots.
  fx_routes(b, count);
  // Each voice mode is chosen when the unit draw is on its side of 0.5.
  const float voice = draw::unit(b.rng) < 0.5f ? hv::SOLO : hv::POLY;
  voicing(b, voice, {{0, 3}, {1, 1}, {2, 1}, {3, 0.5f}}, stack);
  random_glide(b, 0.3f, 0.05f, 0.5f, 0.5f);
  b[ParamId::layer_level] = 0.7f;
}

void arp(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  // Arp draws no stack value; voicing below uses a fixed 0.3.
  const float snap = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 3}, {hv::TRIANGLE, 1}});
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw, {{hv::SAW, 2}, {hv::PULSE, 2}, {hv::SINE, 1}});
  osc2_interval(b, {{0, 0, 3}, {1, 0, 2}, {0, 7, 1}, {-1, 0, 1}}, -7.0f, 7.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.2f, 0.6f);
  random_cross_mod(b, {0.25f, 0.2f, 0.1f, false}, snap);

  b[ParamId::cutoff] = draw::log_lerp(300.0f, 2500.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.15f, 0.55f, draw::jitter(b.rng, brightness));
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.8f);

  snapping_filter(b, snap, 0.05f, 0.3f, 0.35f, 0.8f);
  const float amp_decay = draw::unit(b.rng);
  const float amp_sustain = draw::unit(b.rng);
  constexpr Weighted sustains[] = {{0.0f, 2}, {0.6f, 1}};
  // This choose call picks with the amp_sustain value already drawn, with no new draw. The sustain
  // is 0 for the weight-2 entry and 0.6 for the weight-1 entry.
  set_env2(b, {0.001f, draw::lerp(0.2f, 0.6f, amp_decay), draw::choose(amp_sustain, sustains).value, 0.15f});
  velocity_amp(b, true);

  jittered_route(b, S::ModWheel, D::Cutoff, C::Lin, 0.2f, 0.5f);
  // When the chance passes, LFO 2 gets both its cutoff route and a synced rate from whole- or
  // half-note divisions.
  if (draw::chance(b.rng, 0.4f)) {  // a filter pulse on LFO 2, synced to long divisions
    jittered_route(b, S::Lfo2, D::Cutoff, C::Lin, 0.05f, 0.15f);
    b[ParamId::lfo2_sync] = 1;
    const DivisionChoice divisions[] = {{"1/1", 1}, {"1/2", 1}, {"1/1.", 1}};
    b[ParamId::lfo2_rate] = division_value(ParamId::lfo2_rate, draw::choose(b.rng, divisions).label);
  }
  voicing(b, hv::POLY, {{0, 4}, {1, 1}}, 0.3f);
  b[ParamId::layer_level] = 1.0f;

  // Arp rates by label index: 0 "1/4", 1 "1/8", 2 "1/8T", 3 "1/16", 4 "1/16T".
  const float arp_mode = choose_value(b, {{0, 3}, {1, 1}, {2, 3}, {3, 1}, {4, 1}});
  const float arp_octaves = choose_value(b, {{0, 1}, {1, 3}, {2, 2}});
  // Rate index 0 is not among the choices, so the arpeggiator never runs at "1/4"; index 3 has the
  // highest weight.
  const float arp_rate = choose_value(b, {{3, 4}, {1, 2}, {4, 1}, {2, 1}});
  const float gate = draw::range(b.rng, 25.0f, 80.0f);
  // The chance is always drawn; the swing range is drawn only when the chance passes.
  const float swing = draw::chance(b.rng, 0.4f) ? draw::range(b.rng, 5.0f, 30.0f) : 0.0f;
  // Hold is not written, so it keeps the value the layer started from.
  b.arp(ArpField::On) = 1;
  b.arp(ArpField::Mode) = arp_mode;
  b.arp(ArpField::Octaves) = arp_octaves;
  b.arp(ArpField::Rate) = arp_rate;
  b.arp(ArpField::Gate) = gate;
  b.arp(ArpField::Swing) = swing;
}

}  // namespace korvo::recipe
