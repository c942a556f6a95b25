/*
 * Builds three Pad and two Split preset designs and appends them in table order. The split designs
 * first switch on Layer 2 and the keyboard split. Layer 1 is then set with the plain parameter
 * form and Layer 2 with an explicit LAYER2 argument. Envelopes, matrix routes and arpeggiator
 * fields each name their layer. Delay, reverb and master volume are written last in each design.
 */
#include "product/presets/design.h"

namespace korvo::factory {
namespace {

using P = ParamId;
using S = ModSource;
using D = ModDest;

Design drifting_pad() {
  Design d("Pad", "Drifting Pad", "LFO 2 → pan for slow auto-pan, on top of the spread route.");
  d(P::stack_width) = 1.0f;  // "2"
  // The two-voice stack is detuned by 10 and spread to 0.6. This is the spread the LFO 2 pan route
  // adds to.
  d(P::unison_detune) = 10.0f;
  d(P::spread) = 0.6f;
  d(P::master_drift) = 0.35f;
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::PULSE;
  d(P::osc2_pw) = 0.4f;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = 6.0f;
  d(P::cutoff) = 1200.0f;
  d(P::resonance) = 0.2f;
  d(P::filter_slope) = hv::SLOPE_12;
  d(P::filter_key_track) = 0.3f;
  d(P::lfo2_shape) = hv::LFO_SINE;
  // At 0.15, LFO 2 has the slowest rate in this file, which gives the slow auto-pan.
  d(P::lfo2_rate) = 0.15f;
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Lfo2, D::Pan, 0.6f});
  // The slow attack and long release let notes swell in and fade away.
  d.env2(LAYER1, {1.2f, 2.0f, 0.85f, 2.2f});
  d(P::chorus_on) = 1.0f;
  d(P::chorus_mix) = 0.3f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_size) = 0.8f;
  d(P::reverb_decay) = 4.0f;
  d(P::reverb_mix) = 0.35f;
  // Master volume stays low against the stack, the chorus and the reverb.
  d(P::master_volume) = 0.13f;
  return d;
}

Design pressure_pad() {
  Design d("Pad", "Pressure Pad", "Aftertouch → cutoff + amp. Per-note pressure on an MPE controller.");
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::SAW;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = 8.0f;
  d(P::osc2_level) = 0.5f;
  // The filter starts nearly closed, so pressure has room to open it.
  d(P::cutoff) = 500.0f;
  d(P::resonance) = 0.3f;
  d(P::filter_key_track) = 0.3f;
  // Aftertouch feeds two routes in consecutive free slots: one opens the cutoff and the other adds
  // level.
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Aftertouch, D::Cutoff, 0.5f});
  d.route(LAYER1, FIRST_FREE_SLOT + 1, {S::Aftertouch, D::Amp, 0.35f});
  d.env2(LAYER1, {0.5f, 1.5f, 0.65f, 1.5f});
  d(P::chorus_on) = 1.0f;
  d(P::chorus_mix) = 0.25f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_mix) = 0.3f;
  d(P::master_volume) = 0.35f;
  return d;
}

Design pwm_strings() {
  Design d("Pad", "PWM Strings", "Two pulse waves, their widths swept by different LFOs; chorus and reverb.");
  d(P::osc1_wave) = hv::PULSE;
  d(P::osc1_pw) = 0.35f;
  d(P::osc1_level) = 0.6f;
  d(P::osc2_wave) = hv::PULSE;
  d(P::osc2_pw) = 0.35f;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = 7.0f;
  d(P::osc2_level) = 0.6f;
  d(P::lfo1_shape) = hv::LFO_TRI;
  d(P::lfo1_rate) = 1.1f;
  d(P::lfo2_shape) = hv::LFO_SINE;
  d(P::lfo2_rate) = 0.45f;
  // With vibrato off, the width sweeps are the only slow motion in the sound.
  d.route_off(LAYER1, VIBRATO_SLOT);
  // The LFO rates, 1.1 and 0.45, keep the two width sweeps from lining up.
  d.route(LAYER1, FIRST_FREE_SLOT, {S::Lfo1, D::Osc1Pwm, 0.4f});
  d.route(LAYER1, FIRST_FREE_SLOT + 1, {S::Lfo2, D::Osc2Pwm, 0.4f});
  d(P::cutoff) = 2600.0f;
  d(P::resonance) = 0.1f;
  d(P::filter_slope) = hv::SLOPE_12;
  d(P::filter_key_track) = 0.4f;
  // The high-pass at 120 trims the lowest range so the two pulses stay thin.
  d(P::hpf_cutoff) = 120.0f;
  d.env2(LAYER1, {0.35f, 1.0f, 0.9f, 0.9f});
  d(P::chorus_on) = 1.0f;
  d(P::chorus_depth) = 0.6f;
  d(P::chorus_mix) = 0.45f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_size) = 0.7f;
  d(P::reverb_decay) = 3.0f;
  d(P::reverb_mix) = 0.3f;
  d(P::master_volume) = 0.11f;
  return d;
}

Design split_arp_and_pad() {
  Design d("Split", "Split Arp and Pad",
           "Layer 2 arpeggiates the keys below C4 up and down two octaves; Layer 1 holds a pad above.");
  // Both switches must be on for the split to play. The test expects Layer 2 On in every Split and
  // Dual preset.
  d.layer2_on() = 1.0f;
  d.split_on() = 1.0f;
  d.split_point() = 60.0f;  // C4
  // Layer 1, above the split: a warm saw pad.
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::SAW;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = 7.0f;
  d(P::osc2_level) = 0.5f;
  d(P::cutoff) = 1500.0f;
  d(P::filter_slope) = hv::SLOPE_12;
  d(P::filter_key_track) = 0.3f;
  d.env2(LAYER1, {0.4f, 1.5f, 0.8f, 1.2f});
  // Layer 2, below: a short plucked pulse for the arpeggio.
  d(P::osc1_wave, LAYER2) = hv::PULSE;
  d(P::osc1_pw, LAYER2) = 0.3f;
  d(P::osc2_wave, LAYER2) = hv::SAW;
  d(P::osc2_octave, LAYER2) = hv::OCTAVE_ZERO;
  d(P::osc2_level, LAYER2) = 0.4f;
  d(P::cutoff, LAYER2) = 600.0f;
  d(P::resonance, LAYER2) = 0.35f;
  d(P::filter_key_track, LAYER2) = 0.4f;
  // A fast Env 1 with zero sustain, routed to cutoff, turns each arpeggio step into a short filter
  // pluck.
  d.env1(LAYER2, {0.001f, 0.15f, 0.0f, 0.1f});
  d.route(LAYER2, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.5f});
  d.env2(LAYER2, {0.001f, 0.18f, 0.3f, 0.12f});
  // Layer 2 has its own matrix, so its vibrato slot is switched off separately from Layer 1's.
  d.route_off(LAYER2, VIBRATO_SLOT);
  // The arp fields hold stepped values, and the trailing comments give the step each number
  // selects. The test checks the same labels in the written text.
  d.arp(LAYER2, ArpField::On) = 1.0f;
  d.arp(LAYER2, ArpField::Mode) = 2.0f;     // Up/Down
  d.arp(LAYER2, ArpField::Octaves) = 1.0f;  // 2
  d.arp(LAYER2, ArpField::Rate) = 3.0f;     // 1/16
  // The gate and swing values are written as they stand and checked as p393 and p394.
  d.arp(LAYER2, ArpField::Gate) = 60.0f;
  d.arp(LAYER2, ArpField::Swing) = 15.0f;
  d(P::delay_on) = 1.0f;
  d(P::delay_time) = 0.375f;
  d(P::delay_feedback) = 0.3f;
  d(P::delay_mix) = 0.2f;
  d(P::reverb_on) = 1.0f;
  d(P::reverb_mix) = 0.25f;
  d(P::master_volume) = 0.25f;
  return d;
}

Design split_bass_and_lead() {
  Design d("Split", "Split Bass and Lead", "Bass below C3, lead above. Two synths, one keyboard.");
  d.layer2_on() = 1.0f;
  d.split_on() = 1.0f;
  // An octave below the arp split: Layer 2 takes the keys under 48.
  d.split_point() = 48.0f;  // C3
  // Layer 1, above the split: a bright lead with a touch of vibrato.
  d(P::osc1_wave) = hv::SAW;
  d(P::osc2_wave) = hv::PULSE;
  d(P::osc2_pw) = 0.4f;
  d(P::osc2_octave) = hv::OCTAVE_ZERO;
  d(P::osc2_fine) = -6.0f;
  d(P::osc2_level) = 0.5f;
  d(P::cutoff) = 3000.0f;
  d(P::resonance) = 0.2f;
  d(P::filter_key_track) = 0.4f;
  d.env2(LAYER1, {0.005f, 0.3f, 0.9f, 0.25f});
  d(P::lfo1_rate) = 5.5f;
  // The lead is monophonic with legato glide on Layer 1.
  d(P::voice_mode) = hv::SOLO;
  d(P::legato) = 1.0f;
  d(P::portamento_time) = 0.03f;
  // Layer 2, below: a round bass with a short filter blip.
  d(P::osc1_wave, LAYER2) = hv::SAW;
  // The bass uses Osc 1's saw and the sub, with Osc 2 silent.
  d(P::osc2_level, LAYER2) = 0.0f;
  d(P::sub_level, LAYER2) = 0.6f;
  d(P::cutoff, LAYER2) = 300.0f;
  d(P::resonance, LAYER2) = 0.3f;
  d(P::filter_key_track, LAYER2) = 0.3f;
  d.env1(LAYER2, {0.001f, 0.25f, 0.0f, 0.2f});
  d.route(LAYER2, FIRST_FREE_SLOT, {S::Env1, D::Cutoff, 0.5f});
  d.env2(LAYER2, {0.002f, 0.4f, 0.8f, 0.1f});
  // Layer 2 needs its own solo setting; the Layer 1 voice mode set above does not reach it.
  d(P::voice_mode, LAYER2) = hv::SOLO;
  d.route_off(LAYER2, VIBRATO_SLOT);
  d(P::delay_on) = 1.0f;
  d(P::delay_time) = 0.3f;
  d(P::delay_mix) = 0.12f;
  d(P::master_volume) = 0.37f;
  return d;
}

}  // namespace

// The push order has to follow these presets' rows in the factory table, since designs and texts
// are compared index by index.
void pad_and_split_designs(std::vector<Design>& out) {
  out.push_back(drifting_pad());
  out.push_back(pressure_pad());
  out.push_back(pwm_strings());
  out.push_back(split_arp_and_pad());
  out.push_back(split_bass_and_lead());
}

}  // namespace korvo::factory
