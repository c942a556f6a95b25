/*
 * Builds korvo-7b's binding list in faceplate control order: header buttons and tabs, then layer
 * 1's head and body, layer 2's head, an extra toggle and layer 2's body, and finally the mixer and
 * effects page. Each push takes the next place, so inserting or dropping a push shifts every later
 * binding onto the wrong control. Only the total is checked, against FACEPLATE_CONTROL_COUNT.
 * Layer controls reach their host rows through row and arp_row, parameter bindings go through
 * layer_wrapped, and dim_when greys a control while another setting makes it moot.
 */
#include "product/editor/bindings.h"

#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

using mosswork::Bindings;
using P = ParamId;

// Toggles and rockers get the same layer wrapping as the knob and fader helpers.
BindingPtr toggle(std::uint32_t p) { return layer_wrapped(std::make_unique<mosswork::ParamToggle>(p), p); }
BindingPtr rocker(std::uint32_t p) { return layer_wrapped(std::make_unique<Rocker>(p), p); }
BindingPtr unbound() { return std::make_unique<mosswork::Unbound>(); }

// A radio row takes one list place per button, all bound to the same row p. A five-button row
// therefore uses five places.
void radios(Bindings& out, std::uint32_t p, std::size_t buttons) {
  for (std::size_t i = 0; i < buttons; ++i) out.push_back(layer_wrapped(std::make_unique<mosswork::ParamRadio>(p), p));
}

// These are the four controls above each layer's body. The matrix button and the Random button
// both belong to this layer, and the Random button shares the current-layer pointer with the tabs.
void layer_head(Bindings& out, std::uint32_t layer, const CurrentLayer& current) {
  out.push_back(unbound());  // the scope view draws it
  out.push_back(unbound());  // a meter widget draws it
  // The lamp watches the three matrix rows of every slot from matrix_lamp_params and lights when
  // any slot is active. The tooltip is rebuilt from the same values on each call.
  out.push_back(std::make_unique<TipPanelButton>(
      [layer](std::span<const float> v) { return std::optional(matrix_tooltip(v, layer)); },
      matrix_lamp_params(layer), [layer](std::span<const float> v) {
        for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s)
          if (matrix_slot_active(v, layer, s)) return true;
        return false;
      }));
  out.push_back(std::make_unique<LayerRandomButton>(layer, current));
}

// Controls 14 to 98 of layer 1, 104 to 188 of layer 2.
void layer_body(Bindings& out, std::uint32_t l) {
  // r maps an engine ParamId to this layer's host row, and arp maps a field index through arp_row,
  // so the same list of pushes serves both layers.
  auto r = [l](P id) { return row(l, id); };
  auto arp = [l](std::uint32_t field) { return arp_row(l, field); };
  out.push_back(knob_binding(r(P::osc1_wave)));
  out.push_back(fader_binding(r(P::osc1_octave)));
  out.push_back(fader_binding(r(P::osc1_coarse)));
  out.push_back(fader_binding(r(P::osc1_fine)));
  out.push_back(fader_binding(r(P::osc1_pw)));
  out.push_back(dim_when(toggle(r(P::osc1_free_run)), when_cross_mod_sync(l)));
  out.push_back(knob_binding(r(P::osc2_wave)));
  out.push_back(fader_binding(r(P::osc2_octave)));
  out.push_back(fader_binding(r(P::osc2_coarse)));
  out.push_back(fader_binding(r(P::osc2_fine)));
  out.push_back(fader_binding(r(P::osc2_pw)));
  out.push_back(toggle(r(P::osc2_free_run)));
  out.push_back(fader_binding(r(P::osc1_level)));
  out.push_back(fader_binding(r(P::osc2_level)));
  out.push_back(fader_binding(r(P::sub_level)));
  out.push_back(fader_binding(r(P::noise_level)));
  out.push_back(rocker(r(P::noise_color)));
  // Filter mode takes four places. The slope rocker that follows is greyed under
  // when_filter_notch.
  radios(out, r(P::filter_mode), 4);
  out.push_back(dim_when(rocker(r(P::filter_slope)), when_filter_notch(l)));
  out.push_back(fader_binding(r(P::hpf_cutoff)));
  // This takes only the layer, unlike its neighbours, and is not passed through layer_wrapped
  // here.
  out.push_back(tuned_cutoff_binding(l));
  out.push_back(toggle(r(P::cutoff_tuned)));
  out.push_back(fader_binding(r(P::filter_key_track)));
  out.push_back(fader_binding(r(P::resonance)));
  out.push_back(fader_binding(r(P::drive)));
  out.push_back(knob_binding(r(P::lfo1_shape)));
  out.push_back(fader_binding(r(P::lfo1_rate)));
  out.push_back(toggle(r(P::lfo1_sync)));
  out.push_back(dim_when(fader_binding(r(P::lfo1_delay_time)), when_lfo1_free(l)));
  out.push_back(dim_when(fader_binding(r(P::lfo1_fade)), when_lfo1_free(l)));
  out.push_back(toggle(r(P::lfo1_free_run)));
  out.push_back(knob_binding(r(P::lfo2_shape)));
  out.push_back(fader_binding(r(P::lfo2_rate)));
  out.push_back(toggle(r(P::lfo2_sync)));
  out.push_back(fader_binding(r(P::env1_attack)));
  out.push_back(fader_binding(r(P::env1_decay)));
  out.push_back(fader_binding(r(P::env1_sustain)));
  out.push_back(fader_binding(r(P::env1_release)));
  out.push_back(rocker(r(P::env1_shape)));
  out.push_back(fader_binding(r(P::env2_attack)));
  out.push_back(fader_binding(r(P::env2_decay)));
  out.push_back(fader_binding(r(P::env2_sustain)));
  out.push_back(fader_binding(r(P::env2_release)));
  out.push_back(rocker(r(P::env2_shape)));
  // Stack width takes six places, and stack distribution and cross-mod type below take three and
  // five.
  radios(out, r(P::stack_width), 6);
  out.push_back(rocker(r(P::voice_mode)));
  out.push_back(dim_when(toggle(r(P::legato)), when_voice_not_solo(l)));
  out.push_back(fader_binding(r(P::unison_detune)));
  out.push_back(fader_binding(r(P::portamento_time)));
  out.push_back(fader_binding(r(P::spread)));
  out.push_back(dim_when(fader_binding(r(P::stack_phase)), when_both_oscs_free(l)));
  radios(out, r(P::stack_distrib), 3);
  radios(out, r(P::cross_mod_type), 5);
  out.push_back(dim_when(fader_binding(r(P::cross_mod_amount)), when_cross_mod_not_fm(l)));
  out.push_back(fader_binding(r(P::layer_level)));
  out.push_back(knob_binding(r(P::layer_pan)));
  out.push_back(knob_binding(r(P::layer_detune)));
  // Fields go 0, 2, 3, 1, 4, 5, 6 because the list follows control order, not field order.
  out.push_back(toggle(arp(0)));
  radios(out, arp(2), 5);
  radios(out, arp(3), 4);
  out.push_back(toggle(arp(1)));
  out.push_back(knob_binding(arp(4)));
  out.push_back(knob_binding(arp(5)));
  out.push_back(knob_binding(arp(6)));
}

void mixer_page(Bindings& out) {
  // Global parameters are addressed through layer 0's rows.
  auto g = [](P id) { return row(0, id); };
  out.push_back(unbound());                               // mixer_l1
  // An unbound control can still be greyed. Here mixer_l2's place dims while when_layer2_off
  // holds.
  out.push_back(dim_when(unbound(), when_layer2_off()));  // mixer_l2
  for (int meter = 0; meter < 4; ++meter) out.push_back(unbound());
  // Rows 379 and 378 are given as numbers rather than through row, so row's 32-bit check does not
  // apply to them.
  out.push_back(dim_when(fader_binding(379), when_split_unused()));
  out.push_back(dim_when(toggle(378), when_layer2_off()));
  // Layer 1's strip is never greyed, while each of layer 2's four strip controls carries
  // when_layer2_off.
  out.push_back(fader_binding(row(0, P::layer_level)));
  out.push_back(knob_binding(row(0, P::layer_pan)));
  out.push_back(knob_binding(row(0, P::layer_detune)));
  out.push_back(toggle(row(0, P::layer_mute)));
  out.push_back(dim_when(fader_binding(row(1, P::layer_level)), when_layer2_off()));
  out.push_back(dim_when(knob_binding(row(1, P::layer_pan)), when_layer2_off()));
  out.push_back(dim_when(knob_binding(row(1, P::layer_detune)), when_layer2_off()));
  out.push_back(dim_when(toggle(row(1, P::layer_mute)), when_layer2_off()));
  out.push_back(toggle(g(P::dynamics_on)));
  for (P id : {P::dynamics_threshold, P::dynamics_ratio, P::dynamics_attack, P::dynamics_release,
               P::dynamics_makeup, P::dynamics_drive})
    out.push_back(knob_binding(g(id)));
  for (P id : {P::dynamics_mix, P::master_tune, P::master_volume, P::master_drift}) out.push_back(fader_binding(g(id)));
  // Quality is a two-button radio row, so it takes two places.
  radios(out, g(P::quality), 2);
  out.push_back(toggle(g(P::limiter_on)));
  out.push_back(toggle(g(P::phaser_on)));
  for (P id : {P::phaser_rate, P::phaser_depth, P::phaser_fb, P::phaser_stereo, P::phaser_mix})
    out.push_back(fader_binding(g(id)));
  out.push_back(toggle(g(P::chorus_on)));
  for (P id : {P::chorus_rate, P::chorus_depth, P::chorus_mix}) out.push_back(fader_binding(g(id)));
  out.push_back(toggle(g(P::delay_on)));
  out.push_back(fader_binding(g(P::delay_time)));
  out.push_back(toggle(g(P::delay_sync)));
  out.push_back(fader_binding(g(P::delay_feedback)));
  out.push_back(fader_binding(g(P::delay_mix)));
  out.push_back(toggle(g(P::delay_pingpong)));
  out.push_back(toggle(g(P::reverb_on)));
  for (P id : {P::reverb_size, P::reverb_decay, P::reverb_damp, P::reverb_mix}) out.push_back(fader_binding(g(id)));
}

}  // namespace

// Three rows per slot, in slot order, so slot s, field f sits at index 3 × s + f. For example,
// slot 2, field 1 is at index 7.
std::vector<std::uint32_t> matrix_lamp_params(std::uint32_t layer) {
  std::vector<std::uint32_t> params;
  for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s)
    for (std::uint32_t f = 0; f < 3; ++f) params.push_back(matrix_row(layer, s, f));
  return params;
}

// The header has ten places: the preset button, browse, save, save-as, two panel buttons with
// fixed tooltips, the two layer tabs sharing current, a plain tab button, and the Layer 2 switch.
Bindings build_bindings(const CurrentLayer& current) {
  Bindings out;
  out.reserve(FACEPLATE_CONTROL_COUNT);
  out.push_back(std::make_unique<mosswork::PresetButton>());
  out.push_back(std::make_unique<mosswork::PresetCommand>(mosswork::PresetAction::browse));
  out.push_back(std::make_unique<mosswork::PresetCommand>(mosswork::PresetAction::save));
  out.push_back(std::make_unique<mosswork::PresetCommand>(mosswork::PresetAction::save_as));
  out.push_back(std::make_unique<TipPanelButton>(
      [](std::span<const float>) { return std::optional<std::string>("Copy Layer 1 onto Layer 2"); }));
  out.push_back(std::make_unique<TipPanelButton>(
      [](std::span<const float>) { return std::optional<std::string>("Reset the layer to the factory sound"); }));
  out.push_back(std::make_unique<LayerTab>(0, current));
  out.push_back(std::make_unique<LayerTab>(1, current));
  out.push_back(std::make_unique<mosswork::TabButton>());
  out.push_back(std::make_unique<LayerSwitch>());
  layer_head(out, 0, current);
  layer_body(out, 0);
  layer_head(out, 1, current);
  // Row 380's toggle sits between layer 2's head and body, so layer 2's body starts at control 104
  // rather than 103.
  out.push_back(toggle(380));
  layer_body(out, 1);
  mixer_page(out);
  // The total is 10 + (4 + 85) + 1 + (4 + 85) + 51 = 240. The check catches a wrong count but not
  // two pushes in swapped order.
  if (out.size() != FACEPLATE_CONTROL_COUNT) mosswork::fatal("korvo-7b binds 240 controls");
  return out;
}

}  // namespace korvo
