/*
 * Builds three bass designs and two dual-layer designs and appends them in a fixed order to the
 * bank being gathered. Each starts from the parameter defaults and sets only what it changes, in
 * host values. Routes added by a design take slot 3 onward, and the three basses switch the
 * vibrato slot off.
 */
#include "product/presets/design.h"

namespace korvo::factory {
namespace {

using P = ParamId;
using S = ModSource;
using D = ModDest;

// The amp slot is rewritten so that Env 2 drives the amp, scaled by velocity, and slot 3 sends Env
// 1 to the cutoff, also scaled by velocity. Volume is left at the full 1.0.
Design filter_envelope_bass() {
  Design d("Bass", "Filter Envelope Bass",
           "Env 1 sweeps the cutoff down on every note; velocity opens it and sets the level.");
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::SAW;
  d(P::osc2_level) = 0.45f;  // an octave under Osc 1, for weight
  d(P::cutoff) = 180.0f;
  d(P::resonance) = 0.45f;
  d(P::drive) = 1.5f;
  d(P::filter_key_track) = 0.25f;
  d.env1(LAYER1, {0.001f, 0.32f, 0.0f, 0.25f});
  d(P::env1_shape) = hv::SHAPE_EXP;
  d.env2(LAYER1, {0.002f, 0.5f, 0.75f, 0.09f});
  d(P::voice_mode) = hv::SOLO;
  d.route(LAYER1, AMP_SLOT, {S::Env2, D::Amp, 1.0f, ModCurve::Lin, S::Velocity});
  d.route_off(LAYER1, VIBRATO_SLOT);
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.85f, ModCurve::Lin, S::Velocity});
  d(P::master_volume) = 1.0f;
  return d;
}

// Solo and legato with a 0.04 portamento time. The Env 1 route leaves curve and scaling at the
// Route defaults: linear, with no scaling source.
Design ladder_bass() {
  Design d("Bass", "Ladder Bass", "Env 1 → cutoff. The plain matrix idiom.");
  d(P::osc1_wave) = hv::PULSE;
  d(P::osc1_pw) = 0.42f;
  d(P::osc2_wave) = hv::SAW;
  d(P::osc2_level) = 0.5f;
  d(P::osc2_fine) = 4.0f;
  d(P::cutoff) = 140.0f;
  d(P::resonance) = 0.62f;
  d(P::drive) = 2.2f;
  d(P::filter_key_track) = 0.35f;
  d.env1(LAYER1, {0.002f, 0.22f, 0.18f, 0.2f});
  d(P::env1_shape) = hv::SHAPE_EXP;
  d.env2(LAYER1, {0.002f, 0.3f, 0.85f, 0.06f});
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.04f;
  d.route_off(LAYER1, VIBRATO_SLOT);
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.8f});
  d(P::master_volume) = 0.39f;
  return d;
}

// Osc 2 is silenced, so the sound is Osc 1 plus the sub. Its Env 1 route to the cutoff, at 0.3, is
// shallower than the other basses' 0.8 and 0.85.
Design wide_sub() {
  Design d("Bass", "Wide Sub", "4-lane stack, 14 ct fan. Width is a voicing, not a mode.");
  d(P::stack_width) = 2.0f;  // "4"
  d(P::unison_detune) = 14.0f;
  d(P::spread) = 0.9f;
  d(P::osc1_wave) = hv::SAW;
  d(P::osc1_level) = 0.45f;
  d(P::osc2_level) = 0.0f;
  d(P::sub_level) = 0.55f;
  d(P::cutoff) = 320.0f;
  d(P::resonance) = 0.1f;
  d(P::filter_key_track) = 0.5f;
  d.env1(LAYER1, {0.002f, 0.4f, 0.0f, 0.2f});
  d.env2(LAYER1, {0.003f, 0.8f, 0.8f, 0.18f});
  d.route_off(LAYER1, VIBRATO_SLOT);
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.3f});
  d(P::master_volume) = 0.25f;
  return d;
}

// Both layers use their own slot 3 from LFO 2: Layer 1 goes to the cutoff at 0.3 and Layer 2 to
// pan at 0.8. lfo2_link is set, and both LFO 2s share a sine shape and a rate of 0.2.
Design dual_layer_pad() {
  Design d("Dual", "Dual Layer Pad",
           "A saw pad and a triangle an octave up on Layer 2, which pans with Layer 1's filter sweep.");
  d.layer2_on() = 1.0f;
  d.lfo2_link() = 1.0f;
  // Layer 1: two saws a few cents apart under a slowly sweeping filter.
  d(P::osc1_wave) = hv::SAW;
  d(P::osc1_fine) = -7.0f;
  d(P::osc1_level) = 0.6f;
  d(P::osc2_wave) = hv::SAW;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = 7.0f;
  d(P::osc2_level) = 0.6f;
  d(P::cutoff) = 900.0f;
  d(P::resonance) = 0.25f;
  d(P::filter_slope) = hv::SLOPE_12;
  d(P::filter_key_track) = 0.3f;
  d.env2(LAYER1, {0.7f, 1.5f, 0.85f, 1.4f});
  d(P::lfo2_shape) = hv::LFO_SINE;
  d(P::lfo2_rate) = 0.2f;
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Lfo2, D::Cutoff, 0.3f});
  // Layer 2: a triangle an octave up whose LFO 2 runs in step with layer 1's.
  d(P::osc1_wave, LAYER2) = hv::TRIANGLE;
  // Octaves count from their lowest label, so one label above OCTAVE_ZERO is an octave up.
  d(P::osc1_octave, LAYER2) = hv::OCTAVE_ZERO + 1;
  d(P::osc2_level, LAYER2) = 0.0f;
  d(P::cutoff, LAYER2) = 8000.0f;
  d(P::layer_level, LAYER2) = 0.7f;
  d.env2(LAYER2, {0.9f, 1.5f, 0.8f, 1.6f});
  d(P::lfo2_shape, LAYER2) = hv::LFO_SINE;
  d(P::lfo2_rate, LAYER2) = 0.2f;
  d.route(LAYER2, FIRST_FREE_SLOT, {S::Lfo2, D::Pan, 0.8f});
  d(P::chorus_on) = 1.0f;
  d(P::chorus_mix) = 0.3f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_size) = 0.7f;
  d(P::reverb_decay) = 3.5f;
  d(P::reverb_mix) = 0.3f;
  d(P::master_volume) = 0.15f;
  return d;
}

Design dual_locked_sweep() {
  Design d("Dual", "Dual Locked Sweep", "Two layers panned and detuned apart, LFO 2 phase-locked across both.");
  d.layer2_on() = 1.0f;
  d.lfo2_link() = 1.0f;
  // The loop gives both layers identical oscillators, filter, Env 2, LFO 2 and cutoff route. Only
  // the pan and detune set below tell them apart.
  for (const std::uint32_t layer : {LAYER1, LAYER2}) {
    d(P::osc1_wave, layer) = hv::SAW;
    d(P::osc2_wave, layer) = hv::PULSE;
    d(P::osc2_pw, layer) = 0.35f;
    d(P::osc2_octave, layer) = hv::OCTAVE_ZERO;
    d(P::osc2_level, layer) = 0.45f;
    d(P::cutoff, layer) = 600.0f;
    d(P::resonance, layer) = 0.45f;
    d(P::filter_key_track, layer) = 0.3f;
    d.env2(layer, {0.05f, 0.8f, 0.85f, 0.7f});
    d(P::lfo2_shape, layer) = hv::LFO_TRI;
    d(P::lfo2_rate, layer) = 0.25f;
    d.route(layer, FIRST_FREE_SLOT, {S::Lfo2, D::Cutoff, 0.4f});
  }
  // Mirrored settings: pan -0.7 and +0.7, detune -9 and +9.
  d(P::layer_pan, LAYER1) = -0.7f;
  d(P::layer_detune, LAYER1) = -9.0f;
  d(P::layer_pan, LAYER2) = 0.7f;
  d(P::layer_detune, LAYER2) = 9.0f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_mix) = 0.2f;
  d(P::master_volume) = 0.35f;
  return d;
}

}  // namespace

// factory_designs calls this family first, so these five open the bank.
void bass_and_dual_designs(std::vector<Design>& out) {
  out.push_back(filter_envelope_bass());
  out.push_back(ladder_bass());
  out.push_back(wide_sub());
  out.push_back(dual_layer_pad());
  out.push_back(dual_locked_sweep());
}

}  // namespace korvo::factory
