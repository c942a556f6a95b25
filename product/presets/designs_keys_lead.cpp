/*
 * Builds one Keys and four Lead preset designs. Each starts from a named Design with its category
 * and comment, then sets parameter values, envelopes and modulation routes, and returns the Design
 * by value. Routes name their layer and their matrix slot explicitly, and two routes in one design
 * take consecutive free slots. keys_and_lead_designs appends the five in a fixed order that has to
 * match their rows in the factory table.
 */
#include "product/presets/design.h"

namespace korvo::factory {
namespace {

using P = ParamId;
using S = ModSource;
using D = ModDest;

Design phase_mod_bell() {
  Design d("Keys", "Phase Mod Bell", "Osc 2 phase-modulates Osc 1 at an inharmonic ratio; the index falls with Env 1.");
  d(P::cross_mod_type) = hv::XMOD_FM;
  d(P::osc1_wave) = hv::SINE;
  d(P::osc2_wave) = hv::SINE;
  // The modulator 15 semitones up: a frequency ratio of 2.38, so the sidebands fall between the harmonics.
  d(P::osc2_octave) = hv::OCTAVE_ZERO + 1;
  d(P::osc2_coarse) = hv::COARSE_ZERO + 3;
  d(P::osc2_level) = 0.0f;  // heard only through the carrier
  // The amount is a phase offset in cycles: about 3 radians at the strike, 0.25 as it rings.
  d(P::cross_mod_amount) = 0.04f;
  // Env 1 rises at once and, with its sustain at zero, dies away over its decay. The Env 1 →
  // cross-mod route below therefore adds its 0.11 only around the strike, and the static 0.04 is
  // left as the note rings.
  d.env1(LAYER1, {0.001f, 1.0f, 0.0f, 1.0f});
  d(P::env1_shape) = hv::SHAPE_EXP;
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::CrossModAmt, 0.11f});
  // With the cutoff near the top and no resonance, the filter stays out of the way of the
  // inharmonic sidebands.
  d(P::cutoff) = 14000.0f;
  d(P::resonance) = 0.0f;
  d(P::filter_slope) = hv::SLOPE_12;
  d.env2(LAYER1, {0.001f, 2.8f, 0.0f, 1.8f});
  // The amp slot keeps Env 2 at full depth and takes velocity through a log curve as a second
  // source, so harder strikes ring louder.
  d.route(LAYER1, AMP_SLOT, {S::Env2, D::Amp, 1.0f, ModCurve::Lin, S::Velocity, ModCurve::Log});
  // The vibrato slot is switched off so the bell's pitch stays fixed while it rings.
  d.route_off(LAYER1, VIBRATO_SLOT);
  d(P::reverb_on) = 1.0f;
  d(P::reverb_size) = 0.6f;
  d(P::reverb_mix) = 0.25f;
  d(P::master_volume) = 0.25f;
  return d;
}

Design sync_lead() {
  Design d("Lead", "Sync Lead", "Osc 1 synced to Osc 2; Env 1 and the mod wheel sweep the slave's pitch.");
  // In hard sync, Osc 1 restarts on every Osc 2 cycle. The heard pitch follows Osc 2, so sweeping
  // Osc 1 changes only the timbre.
  d(P::cross_mod_type) = hv::XMOD_SYNC;
  d(P::osc1_wave) = hv::SAW;  // the slave
  d(P::osc2_wave) = hv::SAW;  // the master sets the pitch
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_level) = 0.25f;
  d.env1(LAYER1, {0.001f, 0.45f, 0.15f, 0.3f});
  // The two sweep sources sit in consecutive free slots. Env 1 gives each note a fall toward its
  // 0.15 sustain, and the wheel adds a held offset on top.
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::CrossModSweep, 0.45f});
  d.route(LAYER1, FIRST_FREE_SLOT + 1, {S::ModWheel, D::CrossModSweep, 0.35f});
  d(P::cutoff) = 4500.0f;
  d(P::resonance) = 0.2f;
  d(P::filter_key_track) = 0.4f;
  d.env2(LAYER1, {0.004f, 0.4f, 0.85f, 0.25f});
  // Solo with legato and a short glide makes overlapping notes slide from one to the next instead
  // of starting over.
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.035f;
  d(P::lfo1_rate) = 5.5f;
  d(P::delay_on) = 1.0f;
  d(P::delay_time) = 0.375f;
  d(P::delay_feedback) = 0.3f;
  d(P::delay_mix) = 0.18f;
  d(P::master_volume) = 0.32f;
  return d;
}

Design unlocked_pwm() {
  Design d("Lead", "Unlocked PWM", "LFO 1 → osc 1 width, LFO 2 → osc 2 width, different rates.");
  d(P::osc1_wave) = hv::PULSE;
  d(P::osc1_pw) = 0.3f;
  d(P::osc1_level) = 0.7f;
  d(P::osc2_wave) = hv::PULSE;
  d(P::osc2_pw) = 0.3f;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  // A few units of fine detune on Osc 2 add beating on top of the width motion.
  d(P::osc2_fine) = 6.0f;
  d(P::osc2_level) = 0.6f;
  d(P::lfo1_shape) = hv::LFO_TRI;
  d(P::lfo1_rate) = 4.2f;
  d(P::lfo2_shape) = hv::LFO_SINE;
  d(P::lfo2_rate) = 0.6f;
  // Each width gets its own LFO, a fast triangle and a slow sine. Both widths start at 0.3 with
  // the same 0.36 depth, so only the rates keep them out of step.
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Lfo1, D::Osc1Pwm, 0.36f});
  d.route(LAYER1, FIRST_FREE_SLOT + 1, {S::Lfo2, D::Osc2Pwm, 0.36f});
  d(P::cutoff) = 3800.0f;
  d(P::resonance) = 0.15f;
  d(P::filter_key_track) = 0.4f;
  d.env2(LAYER1, {0.005f, 0.3f, 0.9f, 0.22f});
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.02f;
  d(P::master_volume) = 0.3f;
  return d;
}

Design wheel_vibrato_lead() {
  Design d("Lead", "Wheel Vibrato Lead", "Mod wheel scales the LFO 1 → pitch slot: no wheel, no vibrato.");
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::PULSE;
  d(P::osc2_pw) = 0.45f;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = -5.0f;
  d(P::osc2_level) = 0.5f;
  d(P::lfo1_shape) = hv::LFO_SINE;
  d(P::lfo1_rate) = 5.6f;
  // About half a semitone either way at full wheel.
  d.route(LAYER1, VIBRATO_SLOT, {S::Lfo1, D::Pitch, 0.36f, ModCurve::Lin, S::ModWheel});
  d(P::cutoff) = 2800.0f;
  d(P::resonance) = 0.25f;
  d(P::filter_key_track) = 0.5f;
  d.env1(LAYER1, {0.002f, 0.5f, 0.3f, 0.3f});
  // Env 1 gives each note a small filter opening that settles at its 0.3 sustain.
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.18f});
  d.env2(LAYER1, {0.006f, 0.3f, 0.9f, 0.25f});
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.05f;
  d(P::delay_on) = 1.0f;
  d(P::delay_time) = 0.3f;
  d(P::delay_mix) = 0.15f;
  d(P::master_volume) = 0.45f;
  return d;
}

Design wide_unison_lead() {
  Design d("Lead", "Wide Unison Lead",
           "Eight detuned saws per note across the stereo image; the mod wheel brings in delayed vibrato.");
  d(P::stack_width) = 3.0f;  // "8"
  // Together with the 8-voice stack, this detune and full spread set the width the description
  // names.
  d(P::unison_detune) = 20.0f;
  d(P::spread) = 1.0f;
  d(P::osc1_wave) = hv::SAW;
  d(P::osc1_level) = 0.8f;
  // Osc 2 is silenced, so the stack is built from Osc 1's saw alone.
  d(P::osc2_level) = 0.0f;
  d(P::lfo1_shape) = hv::LFO_SINE;
  d(P::lfo1_rate) = 5.5f;
  // The delay and fade hold the vibrato back after each note starts. The wheel still has to be up,
  // because it scales the vibrato slot.
  d(P::lfo1_delay_time) = 0.4f;
  d(P::lfo1_fade) = 0.5f;
  d.route(LAYER1, VIBRATO_SLOT, {S::Lfo1, D::Pitch, 0.36f, ModCurve::Lin, S::ModWheel});
  d(P::cutoff) = 5000.0f;
  d(P::resonance) = 0.15f;
  d(P::filter_key_track) = 0.35f;
  d.env2(LAYER1, {0.008f, 0.3f, 0.9f, 0.3f});
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.03f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_mix) = 0.15f;
  d(P::master_volume) = 0.39f;
  return d;
}

}  // namespace

// The push order has to follow these presets' rows in the factory table. The test writes
// designs[i] and compares the result with table[i] by index.
void keys_and_lead_designs(std::vector<Design>& out) {
  out.push_back(phase_mod_bell());
  out.push_back(sync_lead());
  out.push_back(unlocked_pwm());
  out.push_back(wheel_vibrato_lead());
  out.push_back(wide_unison_lead());
}

}  // namespace korvo::factory
