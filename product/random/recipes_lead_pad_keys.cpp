/*
 * Holds the lead, pad and keys recipes. Each fills the target layer of a PatchBuilder by drawing
 * from b.rng in a fixed order: character values first, then oscillators, cross-modulation, filter,
 * both envelopes, vibrato, extra matrix routes and voicing. A character value such as brightness
 * or movement is reused for several parameters, which makes them move together. The route tables
 * below feed add_random_routes, which takes some of them, each at most once. Every value after a
 * draw depends on how many draws came before it, so adding, removing or reordering a draw changes
 * the patch each seed gives from that point on.
 */
#include "product/random/recipe_support.h"
#include "product/random/recipes.h"

namespace korvo::recipe {
namespace {

using S = ModSource;
using D = ModDest;
using C = ModCurve;

// Fields follow RouteTemplate: min depth, max depth, curve, destination, source and the drawn-sign
// flag. The flag is false on every row here, so lead routes always get a positive depth.
constexpr RouteTemplate LEAD_ROUTES[] = {
    {0.1f, 0.35f, C::Lin, D::PwmBoth, S::Lfo2, false},
    {0.1f, 0.3f, C::Lin, D::Cutoff, S::Velocity, false},
    {0.12f, 0.2f, C::Lin, D::Pitch, S::Env1, false},
};
// Of these five rows, lead's sibling pad asks for at most three. The NoteRnd rows use the Bipolar
// curve, but their sign flag is false, so add_random_routes never negates their depth.
constexpr RouteTemplate PAD_ROUTES[] = {
    {0.04f, 0.12f, C::Lin, D::Cutoff, S::Lfo2, false},
    {0.2f, 0.5f, C::Lin, D::PwmBoth, S::Lfo2, false},
    {0.2f, 0.5f, C::Lin, D::Pan, S::Lfo2, false},
    {0.1f, 0.18f, C::Bipolar, D::Pitch, S::NoteRnd, false},
    {0.03f, 0.1f, C::Bipolar, D::Cutoff, S::NoteRnd, false},
};
// Both depth bounds on the first row are negative, so the lerp between them keeps every Key to
// Env2Scale depth in -0.4..-0.15.
constexpr RouteTemplate KEYS_ROUTES[] = {
    {-0.4f, -0.15f, C::Lin, D::Env2Scale, S::Key, false},
    {0.1f, 0.16f, C::Bipolar, D::Pitch, S::NoteRnd, false},
    {0.15f, 0.4f, C::Lin, D::Pan, S::Lfo2, false},
};

}  // namespace

// Draws four character values before anything else so they keep fixed places in the stream.
// Brightness drives cutoff and resonance, movement drives cross-mod, the Env1 cutoff depth and the
// extra routes, stack drives the unison width, and solo picks the voice mode.
void lead(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);
  const float solo = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 2}, {hv::TRIANGLE, 0.5f}});
  b[ParamId::osc1_octave] = choose_value(b, {{hv::OCTAVE_ZERO, 3}, {hv::OCTAVE_ZERO + 1, 1}});
  // k is Osc 1's octave relative to zero. For example, Osc 1 at OCTAVE_ZERO + 1 gives k = 1, so
  // Osc 2's choices become octaves 1, 0 and 2 with weights 3, 1 and 1.
  const float k = b[ParamId::osc1_octave] == hv::OCTAVE_ZERO + 1 ? 1.0f : 0.0f;
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw, {{hv::SAW, 2}, {hv::PULSE, 2}});

  // Osc 2 at Osc 1's octave, one below or one above; the fine tuning is drawn first.
  const float fine = draw::unit(b.rng);
  // Both unit values are drawn before the weighted pick. draw::choose then maps the octave value
  // onto the weights, and the chosen entry's value is cast to whole octaves.
  const float octave = draw::unit(b.rng);
  const Weighted octaves[] = {{k, 3}, {k - 1.0f, 1}, {k + 1.0f, 1}};
  // Semitones stay at 0. The fine value spans -10..10; for example, fine = 0.75 gives -10 + 0.75 *
  // 20 = 5.
  set_osc2_interval(b, static_cast<std::int8_t>(draw::choose(octave, octaves).value), 0, draw::lerp(-10.0f, 10.0f, fine));
  b[ParamId::osc2_level] = draw::range(b.rng, 0.3f, 0.7f);
  // Off gets what is left of 1: 1 - 0.35 - 0.15 - 0.1 = 0.4. The sync and FM branches overwrite
  // the interval, levels and waves set above, so this call must come after those lines.
  random_cross_mod(b, {0.35f, 0.15f, 0.1f, false}, movement);

  // Cutoff (log scale) and resonance both read brightness through jitter, so the two tend to rise
  // together.
  b[ParamId::cutoff] = draw::log_lerp(900.0f, 5000.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.1f, 0.5f, draw::jitter(b.rng, brightness));
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.3f, 0.7f);

  const float decay = draw::unit(b.rng);
  const float sustain = draw::unit(b.rng);
  // The four values are attack, decay, sustain and release. Attack and release are fixed; decay
  // and sustain come from their own unit draws.
  set_env1(b, {0.005f, draw::lerp(0.2f, 0.8f, decay), draw::lerp(0.2f, 0.6f, sustain), 0.3f});
  route(b, S::Env1, D::Cutoff, draw::lerp(0.15f, 0.45f, draw::jitter(b.rng, movement)));
  const float attack = draw::unit(b.rng);
  const float release = draw::unit(b.rng);
  // Env2 is the amp envelope: finish_layer's limits keep slot 0 as Env2 to Amp. Here decay is
  // fixed and sustain is full, so only attack and release vary.
  set_env2(b, {draw::lerp(0.002f, 0.03f, attack), 0.3f, 1.0f, draw::lerp(0.1f, 0.4f, release)});

  // Vibrato on the mod wheel, or a delayed one without it.
  const bool wheel = draw::unit(b.rng) < 0.6f;
  // The delay range is drawn only when the wheel is not used. The two branches therefore consume a
  // different number of draws, which shifts every later value.
  const float delay = wheel ? 0.0f : draw::range(b.rng, 0.2f, 0.6f);
  const float depth = draw::range(b.rng, 0.25f, 0.4f);
  add_vibrato(b, depth, 4.5f, 6.5f, delay, wheel);
  b[ParamId::lfo2_rate] = draw::log_range(b.rng, 0.2f, 2.0f);

  // With most = 2, the route count is round(u * 0.6 - 0.3 + 2 * movement), held to 0..2. Movement
  // 0 always gives 0 routes, and movement 1 always gives 2.
  add_random_routes(b, LEAD_ROUTES, movement, 2.0f);
  jittered_route(b, S::Aftertouch, D::Cutoff, C::Lin, 0.15f, 0.4f);
  // solo below 0.7 gives a solo voice with widths up to 3. Otherwise the lead is poly with width 0
  // or 1.
  if (solo < 0.7f) {
    voicing(b, hv::SOLO, {{0, 4}, {1, 2}, {2, 2}, {3, 1}}, stack);
  } else {
    voicing(b, hv::POLY, {{0, 3}, {1, 2}}, stack);
  }
  // Must come after voicing, because random_glide reads voice_mode to decide whether legato is
  // drawn.
  random_glide(b, 0.5f, 0.03f, 0.15f, 0.6f);
  b[ParamId::layer_level] = 0.9f;
}

// Pad is always poly with a 0.47 layer level. Slow envelopes, a low LFO 2 rate and optional pink
// noise shape it, and up to three table routes are added. Its three character values are drawn
// first.
void pad(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);
  const float stack = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw, {{hv::SAW, 3}, {hv::PULSE, 2}, {hv::TRIANGLE, 1}});
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw,
                  {{hv::SAW, 3}, {hv::PULSE, 2}, {hv::TRIANGLE, 1}, {hv::SINE, 0.5f}});
  // Each entry is octaves, semitones and weight: unison 4, an octave down 2, an octave up 1, a
  // fifth 1.
  osc2_interval(b, {{0, 0, 4}, {-1, 0, 2}, {1, 0, 1}, {0, 7, 1}}, 4.0f, 14.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.4f, 0.8f);
  // There is a 20% chance of noise. The test expects pink color whenever noise_level is above
  // zero.
  if (draw::chance(b.rng, 0.2f)) {
    b[ParamId::noise_level] = draw::range(b.rng, 0.03f, 0.12f);
    b[ParamId::noise_color] = hv::NOISE_PINK;
  }
  // Off takes 1 - 0.1 - 0.15 - 0.1 = 0.65. A hard-sync sweep here comes from LFO 2, not Env 1.
  random_cross_mod(b, {0.1f, 0.15f, 0.1f, true}, movement);

  // The cutoff spans 500..4000. For example, a jittered value of 0.5 gives 500 * 2^1.5, about
  // 1414.
  b[ParamId::cutoff] = 500.0f * draw::exp2(3.0f * draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::lerp(0.0f, 0.35f, draw::jitter(b.rng, brightness));
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.2f, 0.6f);
  b[ParamId::filter_slope] = choose_value(b, {{hv::SLOPE_24, 2}, {hv::SLOPE_12, 1}});

  const float attack = draw::unit(b.rng);
  const float sustain = draw::unit(b.rng);
  // jitter_with takes no generator, so it blends the drawn attack with movement without a draw of
  // its own. Decay and release are fixed at 2.0, which the Pad trait checks.
  set_env1(b, {draw::log_lerp(0.3f, 3.0f, draw::jitter_with(attack, movement)), 2.0f,
               draw::lerp(0.2f, 0.6f, sustain), 2.0f});
  route(b, S::Env1, D::Cutoff, draw::lerp(0.08f, 0.3f, draw::jitter(b.rng, movement)));
  const float amp_attack = draw::unit(b.rng);
  const float amp_sustain = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  // Amp decay is fixed at 1.0 (checked by the test). Attack, sustain and release come from the
  // three unit values just drawn.
  set_env2(b, {draw::lerp(0.3f, 2.0f, amp_attack), 1.0f, draw::lerp(0.7f, 1.0f, amp_sustain),
               draw::lerp(1.0f, 4.0f, amp_release)});

  // Fixed depth 0.3 on the mod wheel, with no delay and a rate of 4.0..5.5.
  add_vibrato(b, 0.3f, 4.0f, 5.5f, 0.0f, true);
  b[ParamId::lfo2_rate] = draw::log_range(b.rng, 0.05f, 0.5f);
  b[ParamId::lfo2_shape] = choose_value(b, {{hv::LFO_SINE, 3}, {hv::LFO_TRI, 2}});

  add_random_routes(b, PAD_ROUTES, movement, 3.0f);
  struct Controller {
    ModSource source;
    ModCurve curve;
  };
  constexpr Controller controllers[] = {{S::ModWheel, C::Lin}, {S::Aftertouch, C::Exp}};
  // index(b.rng, 2) picks 0 or 1: the mod wheel with a linear curve, or aftertouch with an Exp
  // curve.
  const Controller& controller = controllers[draw::index(b.rng, 2)];
  jittered_route(b, controller.source, D::Cutoff, controller.curve, 0.15f, 0.4f);

  // Unison width 0, 1 or 2, weighted 2, 3 and 1.5; stack scales the detune and spread when the
  // width is above 0.
  voicing(b, hv::POLY, {{0, 2}, {1, 3}, {2, 1.5f}}, stack);
  b[ParamId::layer_level] = 0.47f;
}

// Keys gets a fast exponential-shape envelope pair. Its amp decay and sustain follow the
// decay_length character value. Velocity scales the amp and the cutoff, and vibrato sits on the
// mod wheel.
void keys(PatchBuilder& b) {
  const float brightness = draw::unit(b.rng);
  const float decay_length = draw::unit(b.rng);
  const float movement = draw::unit(b.rng);

  wave_with_width(b, ParamId::osc1_wave, ParamId::osc1_pw,
                  {{hv::TRIANGLE, 3}, {hv::SINE, 2}, {hv::PULSE, 2}, {hv::SAW, 1}});
  wave_with_width(b, ParamId::osc2_wave, ParamId::osc2_pw,
                  {{hv::SINE, 2}, {hv::TRIANGLE, 2}, {hv::PULSE, 1}, {hv::SAW, 1}});
  // Osc 2 most often sits an octave up (weight 3), then unison, two octaves up, or an octave and a
  // fifth.
  osc2_interval(b, {{1, 0, 3}, {0, 0, 2}, {2, 0, 1}, {1, 7, 1}}, -4.0f, 4.0f);
  b[ParamId::osc2_level] = draw::range(b.rng, 0.2f, 0.6f);
  random_cross_mod(b, {0.05f, 0.35f, 0.1f, false}, movement);

  b[ParamId::cutoff] = draw::log_lerp(900.0f, 5000.0f, draw::jitter(b.rng, brightness));
  b[ParamId::resonance] = draw::range(b.rng, 0.0f, 0.3f);
  b[ParamId::filter_key_track] = draw::range(b.rng, 0.4f, 0.9f);

  const float decay = draw::unit(b.rng);
  // Fixed attack, sustain 0.2 and release 0.4; only the decay is drawn.
  set_env1(b, {0.001f, draw::lerp(0.2f, 0.8f, decay), 0.2f, 0.4f});
  b[ParamId::env1_shape] = hv::SHAPE_EXP;
  route(b, S::Env1, D::Cutoff, draw::lerp(0.1f, 0.35f, draw::jitter(b.rng, brightness)));

  // A long decay comes with a higher sustain: both follow the same character value.
  const float amp_decay = draw::unit(b.rng);
  const float amp_sustain = draw::unit(b.rng);
  const float amp_release = draw::unit(b.rng);
  // The log-scaled amp decay spans 0.6..3.5, and the sustain spans 0..0.5.
  set_env2(b, {0.002f, draw::log_lerp(0.6f, 3.5f, draw::jitter_with(amp_decay, decay_length)),
               draw::lerp(0.0f, 0.5f, draw::jitter_with(amp_sustain, decay_length)),
               draw::lerp(0.25f, 0.7f, amp_release)});
  b[ParamId::env2_shape] = hv::SHAPE_EXP;
  velocity_amp(b, false);

  jittered_route(b, S::Velocity, D::Cutoff, C::Lin, 0.15f, 0.4f);
  // Gives slot 1 depth 0.3 scaled by ModWheel, which the Keys trait in the test checks exactly.
  add_vibrato(b, 0.3f, 4.5f, 6.0f, 0.0f, true);
  add_random_routes(b, KEYS_ROUTES, movement, 2.0f);
  // The stack value is a fixed 0.3 rather than a drawn character value. Width 0 is six times as
  // likely as width 1.
  voicing(b, hv::POLY, {{0, 6}, {1, 1}}, 0.3f);
  b[ParamId::layer_level] = 0.9f;
}

}  // namespace korvo::recipe
