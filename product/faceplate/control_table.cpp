/*
 * Builds the faceplate's 240 control rows from constexpr layout tables and serves them by index or
 * by name. Each table row is a template: make() fills in the layer suffix for '#', the page, and,
 * for radios and tabs, the group and position read from the identifier's tail. build() appends the
 * header, layer 1's head and body, layer 2's head, the lone link button, layer 2's body and then
 * the mixer page, so the order of those appends fixes every ControlId. control_table() builds the
 * list once and hands out spans of it, and control_id() searches it by name.
 */
#include "product/faceplate/control_table.h"

#include <vector>

#include "support/fatal.h"

namespace korvo {
namespace {

using K = mosswork::ControlKindCode;

// A control as the tables lay it out, before it is expanded for a layer and a page.
struct Row {
  // May hold a '#' for the layer suffix; only the first '#' is replaced, so an id should hold at
  // most one.
  std::string_view id;
  // Radio and tab kinds make make() read a group and a position from the id; every other kind
  // keeps position 0 and an empty group.
  K kind;
  // Views a string literal, so the ControlRow that copies this view stays valid for the whole
  // process; empty means the control has no skin.
  std::string_view skin;
  // Copied unchanged into the row's DesignRect in this order, in the faceplate's design units
  // (1060 by 586), not device pixels.
  float x, y, w, h;
};

// Header rows take ControlIds 0 to 9 and page -1, so they show on every page; main_0 to main_2 are
// the three page tabs, and their final digits become positions 0 to 2 in group "main".
constexpr Row HEADER[] = {
    {"program", K::preset, "", 19, 52, 204.6f, 18},
    {"browse", K::action, "", 229.7f, 52, 66.2f, 18},
    {"save", K::action, "", 301.9f, 52, 47.3f, 18},
    {"save_as", K::action, "", 355.3f, 52, 65.9f, 18},
    {"copy_layer", K::action, "", 427.1f, 52, 94.2f, 18},
    {"reset_layer", K::action, "", 527.3f, 52, 80, 18},
    {"main_0", K::tab, "tab_l1", 667, 52, 92, 18},
    {"main_1", K::tab, "tab_l2", 765, 52, 92, 18},
    {"main_2", K::tab, "tab_fx", 863, 52, 92, 18},
    {"layer2_on", K::button, "switch_17x17", 966, 52.5f, 17, 17},
};

// One layer page; "#" stands for the layer suffix (l1 or l2).
constexpr Row LAYER_HEAD[] = {
    {"scope_#", K::scope, "", 584.7f, 417.9f, 320, 50},
    {"layer_#", K::meter, "", 962.2f, 443.4f, 12, 104},
    {"matrix_#", K::action, "", 439.5f, 549, 90.8f, 18},
    {"random_#", K::action, "", 16, 549, 62, 18},
};

// Expanded twice, so its 85 rows are ControlIds 14 to 98 for layer 1 and 104 to 188 for layer 2.
// Adding or removing a row here shifts every later id, including those hard-coded in the live
// views, and trips the count check in build().
constexpr Row LAYER_BODY[] = {
    {"osc1_wave_#", K::knob, "wave_osc", 36.3f, 144, 40, 40},
    {"osc1_octave_#", K::fader, "fader_18x82", 103.4f, 129, 18, 82},
    {"osc1_coarse_#", K::fader, "fader_18x82", 141.4f, 129, 18, 82},
    {"osc1_fine_#", K::fader, "fader_18x82", 180.3f, 129, 18, 82},
    {"osc1_pw_#", K::fader, "fader_18x82", 214.4f, 129, 18, 82},
    {"osc1_free_run_#", K::button, "switch_17x17", 16, 212, 17, 17},
    {"osc2_wave_#", K::knob, "wave_osc", 279.1f, 144, 40, 40},
    {"osc2_octave_#", K::fader, "fader_18x82", 346.2f, 129, 18, 82},
    {"osc2_coarse_#", K::fader, "fader_18x82", 384.1f, 129, 18, 82},
    {"osc2_fine_#", K::fader, "fader_18x82", 423.1f, 129, 18, 82},
    {"osc2_pw_#", K::fader, "fader_18x82", 457.2f, 129, 18, 82},
    {"osc2_free_run_#", K::button, "switch_17x17", 258.8f, 212, 17, 17},
    {"osc1_level_#", K::fader, "fader_18x82", 510.5f, 129, 18, 82},
    {"osc2_level_#", K::fader, "fader_18x82", 547.9f, 129, 18, 82},
    {"sub_level_#", K::fader, "fader_18x82", 582.1f, 129, 18, 82},
    {"noise_level_#", K::fader, "fader_18x82", 618.3f, 129, 18, 82},
    {"noise_color_#", K::toggle, "rocker_23_3x36", 657.1f, 139, 23.3f, 36},
    {"filter_mode_#_0", K::radio, "switch_17x17", 703.8f, 129, 17, 17},
    {"filter_mode_#_1", K::radio, "switch_17x17", 703.8f, 146, 17, 17},
    {"filter_mode_#_2", K::radio, "switch_17x17", 703.8f, 163, 17, 17},
    {"filter_mode_#_3", K::radio, "switch_17x17", 703.8f, 180, 17, 17},
    {"filter_slope_#", K::toggle, "rocker_23_3x36", 763.4f, 139, 23.3f, 36},
    {"hpf_cutoff_#", K::fader, "fader_18x82", 793.9f, 129, 18, 82},
    {"cutoff_#", K::fader, "fader_18x82", 840.2f, 129, 18, 82},
    {"cutoff_tuned_#", K::button, "switch_17x17", 821.1f, 209, 17, 17},
    {"filter_key_track_#", K::fader, "fader_18x82", 886.5f, 129, 18, 82},
    {"resonance_#", K::fader, "fader_18x82", 922.8f, 129, 18, 82},
    {"drive_#", K::fader, "fader_18x82", 965, 129, 18, 82},
    {"lfo1_shape_#", K::knob, "wave_lfo", 54.2f, 296, 40, 40},
    {"lfo1_rate_#", K::fader, "fader_18x82", 149.1f, 281, 18, 82},
    {"lfo1_sync_#", K::button, "switch_17x17", 133.4f, 364, 17, 17},
    {"lfo1_delay_time_#", K::fader, "fader_18x82", 219.2f, 281, 18, 82},
    {"lfo1_fade_#", K::fader, "fader_18x82", 282.1f, 281, 18, 82},
    {"lfo1_free_run_#", K::button, "switch_17x17", 16, 364, 17, 17},
    {"lfo2_shape_#", K::knob, "wave_lfo", 386.1f, 296, 40, 40},
    {"lfo2_rate_#", K::fader, "fader_18x82", 479.1f, 281, 18, 82},
    {"lfo2_sync_#", K::button, "switch_17x17", 463.4f, 364, 17, 17},
    {"env1_attack_#", K::fader, "fader_18x82", 573.6f, 281, 18, 82},
    {"env1_decay_#", K::fader, "fader_18x82", 617, 281, 18, 82},
    {"env1_sustain_#", K::fader, "fader_18x82", 660.5f, 281, 18, 82},
    {"env1_release_#", K::fader, "fader_18x82", 703.9f, 281, 18, 82},
    {"env1_shape_#", K::toggle, "rocker_23_3x36", 745.9f, 291, 23.3f, 36},
    {"env2_attack_#", K::fader, "fader_18x82", 828.5f, 281, 18, 82},
    {"env2_decay_#", K::fader, "fader_18x82", 872, 281, 18, 82},
    {"env2_sustain_#", K::fader, "fader_18x82", 915.4f, 281, 18, 82},
    {"env2_release_#", K::fader, "fader_18x82", 958.9f, 281, 18, 82},
    {"env2_shape_#", K::toggle, "rocker_23_3x36", 1000.8f, 291, 23.3f, 36},
    {"stack_width_#_0", K::radio, "switch_17x17", 13, 433, 17, 17},
    {"stack_width_#_1", K::radio, "switch_17x17", 46.9f, 433, 17, 17},
    {"stack_width_#_2", K::radio, "switch_17x17", 86, 433, 17, 17},
    {"stack_width_#_3", K::radio, "switch_17x17", 13, 449, 17, 17},
    {"stack_width_#_4", K::radio, "switch_17x17", 46.9f, 449, 17, 17},
    {"stack_width_#_5", K::radio, "switch_17x17", 86, 449, 17, 17},
    {"voice_mode_#", K::toggle, "rocker_36x23_3", 47.9f, 479.4f, 36, 23.3f},
    {"legato_#", K::button, "switch_17x17", 13, 500, 17, 17},
    {"unison_detune_#", K::fader, "fader_18x82", 140.9f, 433, 18, 82},
    {"portamento_time_#", K::fader, "fader_18x82", 190.4f, 433, 18, 82},
    {"spread_#", K::fader, "fader_18x82", 239.8f, 433, 18, 82},
    {"stack_phase_#", K::fader, "fader_18x82", 291.4f, 433, 18, 82},
    {"stack_distrib_#_0", K::radio, "switch_17x17", 326.3f, 433, 17, 17},
    {"stack_distrib_#_1", K::radio, "switch_17x17", 326.3f, 450, 17, 17},
    {"stack_distrib_#_2", K::radio, "switch_17x17", 326.3f, 467, 17, 17},
    {"cross_mod_type_#_0", K::radio, "switch_17x17", 404.8f, 433, 17, 17},
    {"cross_mod_type_#_1", K::radio, "switch_17x17", 404.8f, 450, 17, 17},
    {"cross_mod_type_#_2", K::radio, "switch_17x17", 404.8f, 467, 17, 17},
    {"cross_mod_type_#_3", K::radio, "switch_17x17", 404.8f, 484, 17, 17},
    {"cross_mod_type_#_4", K::radio, "switch_17x17", 404.8f, 501, 17, 17},
    {"cross_mod_amount_#", K::fader, "fader_18x82", 499.2f, 433, 18, 82},
    {"layer_level_#", K::fader, "fader_18x110", 980.2f, 440.4f, 18, 110},
    {"layer_pan_#", K::knob, "knob_36", 1006.1f, 457.4f, 36, 36},
    {"layer_detune_#", K::knob, "knob_36", 1006.1f, 511.4f, 36, 36},
    {"arp_on_#", K::button, "switch_16x16", 548.4f, 488, 16, 16},
    {"arp_mode_#_0", K::radio, "switch_17x17", 553, 523, 17, 17},
    {"arp_mode_#_1", K::radio, "switch_17x17", 553, 539, 17, 17},
    {"arp_mode_#_2", K::radio, "switch_17x17", 553, 555, 17, 17},
    {"arp_mode_#_3", K::radio, "switch_17x17", 619, 523, 17, 17},
    {"arp_mode_#_4", K::radio, "switch_17x17", 619, 539, 17, 17},
    {"arp_octaves_#_0", K::radio, "switch_17x17", 697, 523, 17, 17},
    {"arp_octaves_#_1", K::radio, "switch_17x17", 727, 523, 17, 17},
    {"arp_octaves_#_2", K::radio, "switch_17x17", 697, 539, 17, 17},
    {"arp_octaves_#_3", K::radio, "switch_17x17", 727, 539, 17, 17},
    {"arp_hold_#", K::button, "switch_17x17", 697, 555, 17, 17},
    {"arp_rate_#", K::knob, "knob_36", 777, 522, 36, 36},
    {"arp_gate_#", K::knob, "knob_36", 832, 522, 36, 36},
    {"arp_swing_#", K::knob, "knob_36", 887, 522, 36, 36},
};

// Has no '#' and is appended only with layer 2, as ControlId 103 between that layer's head and
// body, so layer 1's page has no such control.
constexpr Row LFO2_LINK{"lfo2_link", K::button, "switch_17x17", 349.9f, 364, 17, 17};

// The page-2 rows, ControlIds 189 to 239. The six meters come first, so 189 to 194 are the ids the
// live views bind to meters and the gain-reduction bar.
constexpr Row MIXER_PAGE[] = {
    {"mixer_l1", K::meter, "", 34, 151, 18, 136},
    {"mixer_l2", K::meter, "", 162, 151, 18, 136},
    {"dyn_in", K::meter, "", 370.5f, 151, 18, 136},
    {"dyn_gr", K::meter, "", 675.9f, 151, 12, 136},
    {"dyn_out", K::meter, "", 699.7f, 151, 18, 136},
    {"master", K::meter, "", 995.1f, 151, 18, 136},
    {"split_point", K::fader, "fader_20x136", 293, 151, 20, 136},
    {"split", K::button, "switch_17x17", 277.7f, 308, 17, 17},
    {"mixer_level_l1", K::fader, "fader_24x146", 57, 146, 24, 146},
    {"mixer_pan_l1", K::knob, "knob_48", 86, 169, 48, 48},
    {"mixer_detune_l1", K::knob, "knob_48", 86, 235, 48, 48},
    {"layer_mute_l1", K::button, "switch_17x17", 58.9f, 308, 17, 17},
    {"mixer_level_l2", K::fader, "fader_24x146", 185, 146, 24, 146},
    {"mixer_pan_l2", K::knob, "knob_48", 214, 169, 48, 48},
    {"mixer_detune_l2", K::knob, "knob_48", 214, 235, 48, 48},
    {"layer_mute_l2", K::button, "switch_17x17", 186.9f, 308, 17, 17},
    {"dynamics_on", K::button, "switch_16x16", 355, 94, 16, 16},
    {"dynamics_threshold", K::knob, "knob_48", 417, 168, 48, 48},
    {"dynamics_ratio", K::knob, "knob_48", 483, 168, 48, 48},
    {"dynamics_attack", K::knob, "knob_48", 549, 168, 48, 48},
    {"dynamics_release", K::knob, "knob_48", 417, 237, 48, 48},
    {"dynamics_makeup", K::knob, "knob_48", 483, 237, 48, 48},
    {"dynamics_drive", K::knob, "knob_48", 549, 237, 48, 48},
    {"dynamics_mix", K::fader, "fader_24x146", 623.5f, 146, 24, 146},
    {"master_tune", K::fader, "fader_24x146", 788.4f, 146, 24, 146},
    {"master_volume", K::fader, "fader_24x146", 859.3f, 146, 24, 146},
    {"master_drift", K::fader, "fader_24x146", 931.5f, 146, 24, 146},
    {"quality_0", K::radio, "switch_17x17", 809.2f, 308, 17, 17},
    {"quality_1", K::radio, "switch_17x17", 884.2f, 308, 17, 17},
    {"limiter_on", K::button, "switch_17x17", 979.5f, 308, 17, 17},
    {"phaser_on", K::button, "switch_16x16", 19, 342, 16, 16},
    {"phaser_rate", K::fader, "fader_24x130", 41.5f, 402, 24, 130},
    {"phaser_depth", K::fader, "fader_24x130", 101.9f, 402, 24, 130},
    {"phaser_fb", K::fader, "fader_24x130", 160, 402, 24, 130},
    {"phaser_stereo", K::fader, "fader_24x130", 221.2f, 402, 24, 130},
    {"phaser_mix", K::fader, "fader_24x130", 282.4f, 402, 24, 130},
    {"chorus_on", K::button, "switch_16x16", 350.5f, 342, 16, 16},
    {"chorus_rate", K::fader, "fader_24x130", 375.5f, 402, 24, 130},
    {"chorus_depth", K::fader, "fader_24x130", 438.6f, 402, 24, 130},
    {"chorus_mix", K::fader, "fader_24x130", 499.3f, 402, 24, 130},
    {"delay_on", K::button, "switch_16x16", 570, 342, 16, 16},
    {"delay_time", K::fader, "fader_24x130", 589.5f, 398.5f, 24, 130},
    {"delay_sync", K::button, "switch_17x17", 576.8f, 532.5f, 17, 17},
    {"delay_feedback", K::fader, "fader_24x130", 640, 402, 24, 130},
    {"delay_mix", K::fader, "fader_24x130", 706.3f, 398.5f, 24, 130},
    {"delay_pingpong", K::button, "switch_17x17", 677.8f, 532.5f, 17, 17},
    {"reverb_on", K::button, "switch_16x16", 789.5f, 342, 16, 16},
    {"reverb_size", K::fader, "fader_24x130", 812.3f, 402, 24, 130},
    {"reverb_decay", K::fader, "fader_24x130", 873, 402, 24, 130},
    {"reverb_damp", K::fader, "fader_24x130", 937.3f, 402, 24, 130},
    {"reverb_mix", K::fader, "fader_24x130", 994.8f, 402, 24, 130},
};

// Radios are named group_position; tabs main_page.
ControlRow make(const Row& r, int page, std::string_view layer) {
  // Copies the template id so the '#' can be replaced; for example "cutoff_#" with layer "l2"
  // becomes "cutoff_l2".
  std::string id(r.id);
  // Ids without a '#' ignore the layer, which is why the header, the link button and the mixer
  // rows pass an empty string.
  if (const auto at = id.find('#'); at != std::string::npos) id.replace(at, 1, layer);
  // The braces follow ControlRow's member order: identifier, kind, position 0, empty group, skin,
  // rect, page.
  ControlRow row{id, r.kind, 0, {}, r.skin, {r.x, r.y, r.w, r.h}, page};
  if (r.kind == K::radio || r.kind == K::tab) {
    // Everything before the last underscore becomes the group, so "filter_mode_l1_3" gives group
    // "filter_mode_l1", and "main_2" gives group "main".
    const auto cut = id.rfind('_');
    row.group = id.substr(0, cut);
    // The position is only the final character read as a digit, so "filter_mode_l1_3" gives 3.
    // Positions must stay single digits; the tables use 0 to 5.
    row.position = static_cast<std::uint16_t>(id.back() - '0');
  }
  return row;
}

// Appends the tables in ControlId order. The order of these loops is part of the id layout, not
// just a matter of grouping.
std::vector<ControlRow> build() {
  std::vector<ControlRow> all;
  // Page -1 marks the header, and the faceplate gives such rows no placement.
  for (const auto& r : HEADER) all.push_back(make(r, -1, ""));
  for (const auto& r : LAYER_HEAD) all.push_back(make(r, 0, "l1"));
  for (const auto& r : LAYER_BODY) all.push_back(make(r, 0, "l1"));
  // Layer 2's head comes before the link button and its body, so scope_l2 is ControlId 99 and
  // layer_l2 is 100.
  for (const auto& r : LAYER_HEAD) all.push_back(make(r, 1, "l2"));
  // Page 1 shows the link with layer 2's controls. Its empty layer string is never used, because
  // its id has no '#'.
  all.push_back(make(LFO2_LINK, 1, ""));
  for (const auto& r : LAYER_BODY) all.push_back(make(r, 1, "l2"));
  // Every mixer and effects row lands on page 2.
  for (const auto& r : MIXER_PAGE) all.push_back(make(r, 2, ""));
  // Guards the id layout: if any table gains or loses a row, the total drifts from
  // FACEPLATE_CONTROL_COUNT and the first call into the table reports it through fatal instead of
  // serving shifted ids.
  if (all.size() != FACEPLATE_CONTROL_COUNT) mosswork::fatal("korvo-7b's faceplate has 240 controls");
  return all;
}

}  // namespace

// Later calls return spans of the same static vector, so both the spans and the skin views inside
// the rows stay valid for the process.
std::span<const ControlRow> control_table() {
  // A function-local static is initialised exactly once, even when the first calls arrive
  // concurrently.
  static const std::vector<ControlRow> all = build();
  return all;
}

// Scans the rows in ControlId order and returns the index of the first identifier that matches
// exactly. For example, "cutoff_l1" gives 37 (14 plus cutoff's place, 23, in the body) and
// "cutoff_l2" gives 127.
mosswork::ControlId control_id(std::string_view identifier) {
  const auto rows = control_table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].identifier == identifier) return static_cast<mosswork::ControlId>(i);
  }
  // Reached only when no row matches; the message names the identifier that was asked for.
  mosswork::fatal("korvo-7b's faceplate has no control " + std::string(identifier));
}

}  // namespace korvo
