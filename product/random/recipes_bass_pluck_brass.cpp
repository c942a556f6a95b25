/*
 * Recipes for the bass, pluck and brass categories. Each draws its unit character values first,
 * then writes oscillators, filter, envelopes, routes and voicing through the builder, whose shared
 * generator advances on every draw. Some draws happen only when an earlier draw or choice allows
 * them, so the draw count differs between seeds. Adding, removing or reordering any draw changes
 * every later value and therefore the sound each seed gives. Routes take the builder's next matrix
 * slot in the order they are added.
 */
#include "product/random/recipe_support.h"
#include "product/random/recipes.h"

namespace korvo::recipe {
namespace {

using S = ModSource;
using D = ModDest;
using C = ModCurve;

// Each template gives a depth range, a curve, a destination and a source; the tables are passed to
// add_random_routes together with the recipe's movement or snap value.
constexpr RouteTemplate BASS_ROUTES[] = {
    {0.1f, 0.3f, C::Lin, D::Cutoff, S::Velocity, false},
    {0.02f, 0.06f, C::Bipolar, D::Cutoff, S::NoteRnd, false},
    {0.2f, 0.5f, C::Lin, D::PwmBoth, S::Env1, false},
};
constexpr RouteTemplate PLUCK_ROUTES[] = {
    {0.15f, 0.35f, C::Lin, D::Cutoff, S::Velocity, false},
    {-0.4f, -0.15f, C::Lin, D::Env2Scale, S::Key, false},
    {0.02f, 0.08f, C::Bipolar, D::Cutoff, S::NoteRnd, false},
};
constexpr RouteTemplate BRASS_ROUTES[] = {
    {0.1f, 0.3f, C::Lin, D::Cutoff, S::Velocity, false},
    {0.15f, 0.25f, C::Lin, D::Pitch, S::Env1, false},
    {0.1f, 0.18f, C::Bipolar, D::Pitch, S::NoteRnd, false},
};

// The controller of a cutoff route, chosen by draw_index(2), with its depth range.
struct Controller {
  // Paired with its own depth range, so the controller that is drawn also fixes how far the route
  // can reach.
  ModSource source;
  float low, high;
};

}  // namespace

void bass(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 2}, {hv::TRIANGLE, 0.5f}});
  // Octave rows count from OCTAVE_ZERO (4), so 3 puts Osc 1 one octave down.
  b[ParamId::osc1_octave] = hv::OCTAVE_ZERO - 1;
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw, {{hv::SAW, 2}, {hv::PULSE, 2}, {hv::SINE, 1}});
  // Osc 2 goes one or two octaves down or stays at unison, with −1 weighted double, and a fine
  // tuning anywhere in −8 to 8.
  osc2_octaves(b, {{-1, 2}, {-2, 1}, {0, 1}}, -8.0f, 8.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.2f, 0.7f);
  // The level draw runs only when the chance passes; otherwise the sub level keeps its default.
  if (draw::chance(b.rng, 0.6f)) b[ParamId::sub_level] = draw::range(b.rng, 0.3f, 0.7f);
  random_cross_mod(b, {0.15f, 0.15f, 0.05f, false}, movement);

  // Cutoff and resonance both follow brightness, each with its own jitter draw, so a bright bass
  // also tends to have more resonance.
  b[ParamId::cutoff] = draw::log_lerp(140.0f, 900.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.1f, 0.55f, draw::jitter(b.rng, brightness));
  b[ParamId::drive] = draw::range(b.rng, 1.0f, 2.5f);
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.7f);
  b[ParamId::filter_slope] = choose_value(b, {{hv::SLOPE_24, 4}, {hv::SLOPE_12, 1}});

  const float decay = draw::unit(b.rng);
  const float sustain = draw::unit(b.rng);
  // Instant attack, fixed 0.1 release; a decay unit of 0.5 gives 0.36 and a sustain unit of 0.5
  // gives 0.15.
  set_env1(b, {0.001f, draw::lerp(0.12f, 0.6f, decay), draw::lerp(0.0f, 0.3f, sustain), 0.1f});
  b[ParamId::env1_shape] = hv::SHAPE_EXP;
  // More movement gives a deeper filter sweep, between 0.3 and 0.8.
  route(b, S::Env1, D::Cutoff, draw::lerp(0.3f, 0.8f, draw::jitter(b.rng, movement)));

  const float level = draw::unit(b.rng);
  const float release = draw::unit(b.rng);
  set_env2(b, {0.001f, 0.3f, draw::lerp(0.6f, 1.0f, level), draw::lerp(0.06f, 0.2f, release)});
  velocity_amp(b, true);

  add_random_routes(b, BASS_ROUTES, movement, 2.0f);
  constexpr Controller controllers[] = {{S::ModWheel, 0.2f, 0.5f}, {S::Aftertouch, 0.1f, 0.3f}};
  // A single index draw picks between the mod wheel and aftertouch, each with its own depth range.
  const Controller& controller = controllers[draw::index(b.rng, 2)];
  jittered_route(b, controller.source, D::Cutoff, C::Lin, controller.low, controller.high);

  // Solo voice; the stack value picks from the width table.
  voicing(b, hv::SOLO, {{0, 6}, {1, 2}, {2, 1}}, stack);
  random_glide(b, 0.4f, 0.02f, 0.12f, 0.6f);
  b[ParamId::layer_level] = 1.0f;
}

void pluck(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float snap = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 3}, {hv::TRIANGLE, 1}});
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw,
                  {{hv::SAW, 2}, {hv::PULSE, 2}, {hv::SINE, 1}, {hv::TRIANGLE, 1}});
  osc2_interval(b, {{0, 0, 3}, {1, 0, 2}, {0, 7, 1}, {-1, 0, 1}}, -7.0f, 7.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.2f, 0.6f);
  random_cross_mod(b, {0.15f, 0.2f, 0.1f, false}, snap);

  b[ParamId::cutoff] = draw::log_lerp(250.0f, 1800.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.1f, 0.5f, draw::jitter(b.rng, brightness));
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.8f);

  // A high snap gives short envelopes and a strong filter sweep.
  snapping_filter(b, snap, 0.06f, 0.35f, 0.45f, 0.9f);
  // 1 − snap reverses the sweep, so a high snap gives a short amplifier decay within 0.25 to 1.2,
  // and the release is 0.6 of it (decay 1.0 → release 0.6).
  const float amp_decay = draw::log_lerp(0.25f, 1.2f, draw::jitter(b.rng, 1.0f - snap));
  set_env2(b, {0.001f, amp_decay, 0.0f, amp_decay * 0.6f});
  b[ParamId::env2_shape] = hv::SHAPE_EXP;
  velocity_amp(b, true);

  add_random_routes(b, PLUCK_ROUTES, snap, 2.0f);
  voicing(b, hv::POLY, {{0, 5}, {1, 2}}, stack);
  b[ParamId::layer_level] = 1.0f;
}

void brass(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  // Osc 1 is always Saw, so it takes no wave draw and no pulse width draw.
  b[ParamId::osc1_wave] = hv::SAW;
  b[ParamId::osc2_wave] = choose_value(b, {{hv::SAW, 4}, {hv::PULSE, 1}});
  // The fine range 4 to 12 never crosses zero, so Osc 2 is always detuned upward.
  osc2_octaves(b, {{0, 3}, {-1, 1}}, 4.0f, 12.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.5f, 0.8f);
  random_cross_mod(b, {0.1f, 0.1f, 0.0f, false}, movement);

  b[ParamId::cutoff] = draw::log_lerp(300.0f, 1400.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::range(b.rng, 0.0f, 0.25f);
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.4f, 0.8f);

  const float attack = draw::unit(b.rng);
  const float decay = draw::unit(b.rng);
  const float sustain = draw::unit(b.rng);
  // jitter_with takes no generator, so the attack consumes no extra draw. The filter attack falls
  // between 0.03 and 0.18 on a log scale.
  set_env1(b, {draw::log_lerp(0.03f, 0.18f, draw::jitter_with(attack, 1.0f - movement)),
               draw::lerp(0.3f, 0.9f, decay), draw::lerp(0.35f, 0.7f, sustain), 0.3f});
  route(b, S::Env1, D::Cutoff, draw::lerp(0.35f, 0.6f, draw::jitter(b.rng, movement)));

  const float amp_attack = draw::unit(b.rng);
  const float amp_sustain = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  set_env2(b, {draw::lerp(0.01f, 0.08f, amp_attack), 0.4f, draw::lerp(0.8f, 1.0f, amp_sustain),
               draw::lerp(0.15f, 0.4f, amp_release)});

  const float wheel = draw::unit(b.rng);
  const float delay = draw::unit(b.rng);
  const float depth = draw::unit(b.rng);
  // Vibrato depth 0.2 to 0.35, rate range 4.5 to 6, delay 0.2 to 0.5; the last flag is set when
  // the wheel draw is below 0.5.
  add_vibrato(b, draw::lerp(0.2f, 0.35f, depth), 4.5f, 6.0f, draw::lerp(0.2f, 0.5f, delay), wheel < 0.5f);

  add_random_routes(b, BRASS_ROUTES, movement, 2.0f);
  constexpr ModSource controllers[] = {S::Aftertouch, S::ModWheel};
  const ModSource controller = controllers[draw::index(b.rng, 2)];
  jittered_route(b, controller, D::Cutoff, C::Lin, 0.15f, 0.35f);

  voicing(b, hv::POLY, {{0, 3}, {1, 3}, {2, 0.5f}}, stack);
  // Layer level is set last, as in every recipe.
  b[ParamId::layer_level] = 0.5f;
}

}  // namespace korvo::recipe
