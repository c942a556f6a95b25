/*
 * Recipes for the bell, poly and string categories. Each draws its character values first. These
 * are only brightness for bell, plus movement and stack for poly and string. The recipe then
 * writes oscillators, cross-mod, filter, envelopes, vibrato and routes through the builder in a
 * fixed order. Several steps run only on a chance or branch, and the same draw count decides how
 * many matrix slots a patch uses. So any change to the order or number of draws changes the sound
 * every seed gives.
 */
#include "product/random/recipe_support.h"
#include "product/random/recipes.h"

namespace korvo::recipe {
namespace {

using S = ModSource;
using D = ModDest;
using C = ModCurve;

// Two of the poly templates take LFO 2 as their source, so the slow LFO 2 rate drawn in poly
// drives them.
constexpr RouteTemplate POLY_ROUTES[] = {
    {0.03f, 0.1f, C::Lin, D::Cutoff, S::Lfo2, false},
    {0.15f, 0.4f, C::Lin, D::PwmBoth, S::Lfo2, false},
    {0.1f, 0.3f, C::Lin, D::Cutoff, S::Velocity, false},
    {0.1f, 0.16f, C::Bipolar, D::Pitch, S::NoteRnd, false},
};
// The PwmBoth template uses LFO 2; in the pulse branch LFO 2 also already sweeps Osc 2's width.
constexpr RouteTemplate STRING_ROUTES[] = {
    {0.2f, 0.45f, C::Lin, D::PwmBoth, S::Lfo2, false},
    {0.1f, 0.18f, C::Bipolar, D::Pitch, S::NoteRnd, false},
    {0.05f, 0.15f, C::Lin, D::Cutoff, S::Key, false},
};

}  // namespace

void bell(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);

  b[ParamId::osc1_wave] = choose_value(b, {{hv::SINE, 3}, {hv::TRIANGLE, 1}});
  b[ParamId::osc2_wave] = choose_value(b, {{hv::SINE, 3}, {hv::TRIANGLE, 1}});
  // An octave or two up plus an odd interval and a detune: the inharmonic ratio.
  const float octaves = choose_value(b, {{1, 2}, {2, 2}, {0, 1}});
  // An interval of octaves 1 with semitones 3 puts Osc 2 one octave and a minor third up, before
  // the −30 to 30 fine draw.
  const float semitones = choose_value(b, {{2, 2}, {3, 1}, {4, 1}, {6, 1}, {-2, 1}, {5, 1}});
  const float fine = draw::range(b.rng, -30.0f, 30.0f);
  set_osc2_interval(b, static_cast<std::int8_t>(octaves), static_cast<std::int8_t>(semitones), fine);

  // Ring modulation is picked when the unit draw is below 0.3. The ring branch draws one more
  // value to pick Ring 1 or Ring 2, and the FM branch draws one more value for the amount. Osc 2's
  // own level is zero in both branches.
  const bool ring = draw::unit(b.rng) < 0.3f;
  if (ring) {
    b[ParamId::cross_mod_type] = draw::chance(b.rng, 0.5f) ? hv::XMOD_RING1 : hv::XMOD_RING2;
    b[ParamId::osc2_level] = 0;
  } else {
    b[ParamId::cross_mod_type] = hv::XMOD_FM;
    b[ParamId::osc2_level] = 0;
    b[ParamId::cross_mod_amount] = draw::lerp(0.03f, 0.15f, draw::jitter(b.rng, brightness));
  }
  b[ParamId::cutoff] = draw::log_lerp(3000.0f, 14000.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = 0;

  // A plain lerp here, not log_lerp: a unit value of 0.5 gives a decay of 1.2, and the release
  // equals the decay.
  const float decay = draw::lerp(0.4f, 2.0f, draw::unit(b.rng));
  set_env1(b, {0.001f, decay, 0.0f, decay});
  b[ParamId::env1_shape] = hv::SHAPE_EXP;
  // Only the FM path routes into CrossModAmt, so a ring bell uses two fewer matrix slots.
  if (!ring) {
    jittered_route(b, S::Env1, D::CrossModAmt, C::Lin, 0.05f, 0.15f);
    jittered_route(b, S::Velocity, D::CrossModAmt, C::Lin, 0.02f, 0.08f);
  }
  const float amp_decay = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  // Long amplifier tails: the decay falls between 1.5 and 5 and the release between 1.2 and 3,
  // with no sustain.
  set_env2(b, {0.001f, draw::lerp(1.5f, 5.0f, amp_decay), 0.0f, draw::lerp(1.2f, 3.0f, amp_release)});
  b[ParamId::env2_shape] = hv::SHAPE_EXP;
  velocity_amp(b, true);

  // When the chance passes, LFO 2 takes a faster rate of 3 to 6 for the pitch shimmer; otherwise
  // LFO 2 keeps its default rate.
  if (draw::chance(b.rng, 0.3f)) {  // shimmer
    jittered_route(b, S::Lfo2, D::Pitch, C::Lin, 0.08f, 0.14f);
    b[ParamId::lfo2_rate] = draw::range(b.rng, 3.0f, 6.0f);
  }
  // Bell draws no stack value; a fixed 0.2 picks from the width table.
  voicing(b, hv::POLY, {{0, 6}, {1, 1}}, 0.2f);
  b[ParamId::layer_level] = 0.62f;
}

void poly(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 2}});
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw, {{hv::SAW, 3}, {hv::PULSE, 2}});
  // The fine range 3 to 12 keeps Osc 2 detuned upward on every interval.
  osc2_interval(b, {{0, 0, 4}, {-1, 0, 2}, {0, 7, 1}, {1, 0, 1}}, 3.0f, 12.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.4f, 0.8f);
  random_cross_mod(b, {0.2f, 0.15f, 0.1f, false}, movement);

  b[ParamId::cutoff] = draw::log_lerp(700.0f, 4500.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.05f, 0.4f, draw::jitter(b.rng, brightness));
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.7f);

  const float decay = draw::unit(b.rng);
  const float sustain = draw::unit(b.rng);
  // The filter envelope has a fast 0.003 attack and a 0.4 release; a decay unit of 0.5 gives 0.6
  // and a sustain unit of 0.5 gives 0.3.
  set_env1(b, {0.003f, draw::lerp(0.2f, 1.0f, decay), draw::lerp(0.1f, 0.5f, sustain), 0.4f});
  route(b, S::Env1, D::Cutoff, draw::lerp(0.15f, 0.45f, draw::jitter(b.rng, movement)));
  const float amp_attack = draw::unit(b.rng);
  const float amp_sustain = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  set_env2(b, {draw::lerp(0.002f, 0.06f, amp_attack), 0.6f, draw::lerp(0.6f, 0.95f, amp_sustain),
               draw::lerp(0.2f, 0.7f, amp_release)});

  // Poly vibrato has a fixed depth of 0.3, no delay and its last flag set.
  add_vibrato(b, 0.3f, 4.5f, 6.0f, 0.0f, true);
  // The log range keeps LFO 2 slow, between 0.1 and 1.5.
  b[ParamId::lfo2_rate] = draw::log_range(b.rng, 0.1f, 1.5f);
  add_random_routes(b, POLY_ROUTES, movement, 2.0f);
  jittered_route(b, S::ModWheel, D::Cutoff, C::Lin, 0.15f, 0.4f);
  voicing(b, hv::POLY, {{0, 3}, {1, 3}, {2, 1}}, stack);
  b[ParamId::layer_level] = 0.55f;
}

void string(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  // The pulse branch takes about a third of seeds and draws five more values; the saw branch draws
  // none.
  if (draw::unit(b.rng) < 0.35f) {
    // Pulse strings: each width swept by its own LFO.
    b[ParamId::osc1_wave] = hv::PULSE;
    b[ParamId::osc2_wave] = hv::PULSE;
    b[ParamId::osc1_pw] = draw::range(b.rng, 0.3f, 0.45f);
    b[ParamId::osc2_pw] = draw::range(b.rng, 0.3f, 0.45f);
    const float sweep = draw::unit(b.rng);
    // Both routes share one sweep value but jitter it separately, so the two widths move by
    // similar but unequal depths.
    route(b, S::Lfo1, D::Osc1Pwm, draw::lerp(0.2f, 0.4f, draw::jitter(b.rng, sweep)));
    route(b, S::Lfo2, D::Osc2Pwm, draw::lerp(0.2f, 0.4f, draw::jitter(b.rng, sweep)));
  } else {
    b[ParamId::osc1_wave] = hv::SAW;
    b[ParamId::osc2_wave] = hv::SAW;
  }
  // The fine range 5 to 15 gives a wider upward detune than poly's.
  osc2_octaves(b, {{0, 3}, {1, 1}, {-1, 1}}, 5.0f, 15.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.5f, 0.8f);
  random_cross_mod(b, {0.05f, 0.1f, 0.0f, false}, movement);

  b[ParamId::cutoff] = draw::log_lerp(1500.0f, 7000.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::range(b.rng, 0.0f, 0.2f);
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.6f);
  b[ParamId::filter_slope] = choose_value(b, {{hv::SLOPE_12, 2}, {hv::SLOPE_24, 1}});
  // The high-pass cutoff is drawn only here among these recipes, between 60 and 300 on a log
  // scale.
  b[ParamId::hpf_cutoff] = draw::log_range(b.rng, 60.0f, 300.0f);

  // Only the filter attack is drawn; decay, sustain and release stay fixed at 1.0, 0.6 and 1.0.
  set_env1(b, {draw::range(b.rng, 0.1f, 0.6f), 1.0f, 0.6f, 1.0f});
  route(b, S::Env1, D::Cutoff, draw::lerp(0.05f, 0.2f, draw::jitter(b.rng, movement)));
  const float amp_attack = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  // More movement pushes the attack of 0.12 to 0.8 through jitter_with without an extra draw; the
  // release is a linear 0.5 to 2.
  set_env2(b, {draw::log_lerp(0.12f, 0.8f, draw::jitter_with(amp_attack, movement)), 1.0f, 0.9f,
               draw::lerp(0.5f, 2.0f, amp_release)});

  const float delay = draw::unit(b.rng);
  const float depth = draw::unit(b.rng);
  // String vibrato is delayed by 0.3 to 0.8 and its last flag is off.
  add_vibrato(b, draw::lerp(0.18f, 0.28f, depth), 4.5f, 5.8f, draw::lerp(0.3f, 0.8f, delay), false);
  b[ParamId::lfo2_rate] = draw::log_range(b.rng, 0.1f, 1.0f);
  add_random_routes(b, STRING_ROUTES, movement, 2.0f);
  jittered_route(b, S::ModWheel, D::Cutoff, C::Lin, 0.15f, 0.35f);
  voicing(b, hv::POLY, {{0, 1}, {1, 3}, {2, 2}}, stack);
  b[ParamId::layer_level] = 0.43f;
}

}  // namespace korvo::recipe
