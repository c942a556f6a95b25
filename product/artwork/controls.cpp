#include "product/artwork/controls.h"

#include <vector>

#include "support/fatal.h"

namespace korvo::artwork {

namespace {

struct Row {
  std::string_view id;
  Kind kind;
  std::string_view skin;
  float x, y, w, h;
};

constexpr Row header[] = {
    {"program", Kind::preset, "", 19, 52, 204.6f, 18},
    {"browse", Kind::action, "", 229.7f, 52, 66.2f, 18},
    {"save", Kind::action, "", 301.9f, 52, 47.3f, 18},
    {"save_as", Kind::action, "", 355.3f, 52, 65.9f, 18},
    {"copy_layer", Kind::action, "", 427.1f, 52, 94.2f, 18},
    {"reset_layer", Kind::action, "", 527.3f, 52, 80, 18},
    {"main_0", Kind::tab, "tab_l1", 667, 52, 92, 18},
    {"main_1", Kind::tab, "tab_l2", 765, 52, 92, 18},
    {"main_2", Kind::tab, "tab_fx", 863, 52, 92, 18},
    {"layer2_on", Kind::button, "switch_17x17", 966, 52.5f, 17, 17},
};

// One layer page; "#" stands for the layer suffix (l1 or l2).
constexpr Row layer_head[] = {
    {"scope_#", Kind::scope, "", 584.7f, 417.9f, 320, 50},
    {"layer_#", Kind::meter, "", 962.2f, 443.4f, 12, 104},
    {"matrix_#", Kind::action, "", 439.5f, 552, 90.8f, 18},
    {"random_#", Kind::action, "", 16, 552, 62, 18},
};

constexpr Row layer_body[] = {
    {"osc1_wave_#", Kind::knob, "wave_osc", 36.3f, 144, 40, 40},
    {"osc1_octave_#", Kind::fader, "fader_18x82", 103.4f, 129, 18, 82},
    {"osc1_coarse_#", Kind::fader, "fader_18x82", 141.4f, 129, 18, 82},
    {"osc1_fine_#", Kind::fader, "fader_18x82", 180.3f, 129, 18, 82},
    {"osc1_pw_#", Kind::fader, "fader_18x82", 214.4f, 129, 18, 82},
    {"osc1_free_run_#", Kind::button, "switch_17x17", 16, 212, 17, 17},
    {"osc2_wave_#", Kind::knob, "wave_osc", 279.1f, 144, 40, 40},
    {"osc2_octave_#", Kind::fader, "fader_18x82", 346.2f, 129, 18, 82},
    {"osc2_coarse_#", Kind::fader, "fader_18x82", 384.1f, 129, 18, 82},
    {"osc2_fine_#", Kind::fader, "fader_18x82", 423.1f, 129, 18, 82},
    {"osc2_pw_#", Kind::fader, "fader_18x82", 457.2f, 129, 18, 82},
    {"osc2_free_run_#", Kind::button, "switch_17x17", 258.8f, 212, 17, 17},
    {"osc1_level_#", Kind::fader, "fader_18x82", 510.5f, 129, 18, 82},
    {"osc2_level_#", Kind::fader, "fader_18x82", 547.9f, 129, 18, 82},
    {"sub_level_#", Kind::fader, "fader_18x82", 582.1f, 129, 18, 82},
    {"noise_level_#", Kind::fader, "fader_18x82", 618.3f, 129, 18, 82},
    {"noise_color_#", Kind::toggle, "rocker_23_3x36", 657.1f, 139, 23.3f, 36},
    {"filter_mode_#_0", Kind::radio, "switch_17x17", 703.8f, 129, 17, 17},
    {"filter_mode_#_1", Kind::radio, "switch_17x17", 703.8f, 146, 17, 17},
    {"filter_mode_#_2", Kind::radio, "switch_17x17", 703.8f, 163, 17, 17},
    {"filter_mode_#_3", Kind::radio, "switch_17x17", 703.8f, 180, 17, 17},
    {"filter_slope_#", Kind::toggle, "rocker_23_3x36", 763.4f, 139, 23.3f, 36},
    {"hpf_cutoff_#", Kind::fader, "fader_18x82", 793.9f, 129, 18, 82},
    {"cutoff_#", Kind::fader, "fader_18x82", 840.2f, 129, 18, 82},
    {"cutoff_tuned_#", Kind::button, "switch_17x17", 821.1f, 209, 17, 17},
    {"filter_key_track_#", Kind::fader, "fader_18x82", 886.5f, 129, 18, 82},
    {"resonance_#", Kind::fader, "fader_18x82", 922.8f, 129, 18, 82},
    {"drive_#", Kind::fader, "fader_18x82", 965, 129, 18, 82},
    {"lfo1_shape_#", Kind::knob, "wave_lfo", 54.2f, 296, 40, 40},
    {"lfo1_rate_#", Kind::fader, "fader_18x82", 149.1f, 281, 18, 82},
    {"lfo1_sync_#", Kind::button, "switch_17x17", 133.4f, 364, 17, 17},
    {"lfo1_delay_time_#", Kind::fader, "fader_18x82", 219.2f, 281, 18, 82},
    {"lfo1_fade_#", Kind::fader, "fader_18x82", 282.1f, 281, 18, 82},
    {"lfo1_free_run_#", Kind::button, "switch_17x17", 16, 364, 17, 17},
    {"lfo2_shape_#", Kind::knob, "wave_lfo", 386.1f, 296, 40, 40},
    {"lfo2_rate_#", Kind::fader, "fader_18x82", 479.1f, 281, 18, 82},
    {"lfo2_sync_#", Kind::button, "switch_17x17", 463.4f, 364, 17, 17},
    {"env1_attack_#", Kind::fader, "fader_18x82", 573.6f, 281, 18, 82},
    {"env1_decay_#", Kind::fader, "fader_18x82", 617, 281, 18, 82},
    {"env1_sustain_#", Kind::fader, "fader_18x82", 660.5f, 281, 18, 82},
    {"env1_release_#", Kind::fader, "fader_18x82", 703.9f, 281, 18, 82},
    {"env1_shape_#", Kind::toggle, "rocker_23_3x36", 745.9f, 291, 23.3f, 36},
    {"env2_attack_#", Kind::fader, "fader_18x82", 828.5f, 281, 18, 82},
    {"env2_decay_#", Kind::fader, "fader_18x82", 872, 281, 18, 82},
    {"env2_sustain_#", Kind::fader, "fader_18x82", 915.4f, 281, 18, 82},
    {"env2_release_#", Kind::fader, "fader_18x82", 958.9f, 281, 18, 82},
    {"env2_shape_#", Kind::toggle, "rocker_23_3x36", 1000.8f, 291, 23.3f, 36},
    {"stack_width_#_0", Kind::radio, "switch_17x17", 13, 433, 17, 17},
    {"stack_width_#_1", Kind::radio, "switch_17x17", 46.9f, 433, 17, 17},
    {"stack_width_#_2", Kind::radio, "switch_17x17", 86, 433, 17, 17},
    {"stack_width_#_3", Kind::radio, "switch_17x17", 13, 449, 17, 17},
    {"stack_width_#_4", Kind::radio, "switch_17x17", 46.9f, 449, 17, 17},
    {"stack_width_#_5", Kind::radio, "switch_17x17", 86, 449, 17, 17},
    {"voice_mode_#", Kind::toggle, "rocker_36x23_3", 47.9f, 479.4f, 36, 23.3f},
    {"legato_#", Kind::button, "switch_17x17", 13, 500, 17, 17},
    {"unison_detune_#", Kind::fader, "fader_18x82", 140.9f, 433, 18, 82},
    {"portamento_time_#", Kind::fader, "fader_18x82", 190.4f, 433, 18, 82},
    {"spread_#", Kind::fader, "fader_18x82", 239.8f, 433, 18, 82},
    {"stack_phase_#", Kind::fader, "fader_18x82", 291.4f, 433, 18, 82},
    {"stack_distrib_#_0", Kind::radio, "switch_17x17", 326.3f, 433, 17, 17},
    {"stack_distrib_#_1", Kind::radio, "switch_17x17", 326.3f, 450, 17, 17},
    {"stack_distrib_#_2", Kind::radio, "switch_17x17", 326.3f, 467, 17, 17},
    {"cross_mod_type_#_0", Kind::radio, "switch_17x17", 404.8f, 433, 17, 17},
    {"cross_mod_type_#_1", Kind::radio, "switch_17x17", 404.8f, 450, 17, 17},
    {"cross_mod_type_#_2", Kind::radio, "switch_17x17", 404.8f, 467, 17, 17},
    {"cross_mod_type_#_3", Kind::radio, "switch_17x17", 404.8f, 484, 17, 17},
    {"cross_mod_type_#_4", Kind::radio, "switch_17x17", 404.8f, 501, 17, 17},
    {"cross_mod_amount_#", Kind::fader, "fader_18x82", 499.2f, 433, 18, 82},
    {"layer_level_#", Kind::fader, "fader_18x110", 980.2f, 440.4f, 18, 110},
    {"layer_pan_#", Kind::knob, "knob_36", 1006.1f, 457.4f, 36, 36},
    {"layer_detune_#", Kind::knob, "knob_36", 1006.1f, 511.4f, 36, 36},
    {"arp_on_#", Kind::button, "switch_16x16", 548.4f, 488, 16, 16},
    {"arp_mode_#_0", Kind::radio, "switch_17x17", 553, 523, 17, 17},
    {"arp_mode_#_1", Kind::radio, "switch_17x17", 553, 539, 17, 17},
    {"arp_mode_#_2", Kind::radio, "switch_17x17", 553, 555, 17, 17},
    {"arp_mode_#_3", Kind::radio, "switch_17x17", 619, 523, 17, 17},
    {"arp_mode_#_4", Kind::radio, "switch_17x17", 619, 539, 17, 17},
    {"arp_octaves_#_0", Kind::radio, "switch_17x17", 697, 523, 17, 17},
    {"arp_octaves_#_1", Kind::radio, "switch_17x17", 727, 523, 17, 17},
    {"arp_octaves_#_2", Kind::radio, "switch_17x17", 697, 539, 17, 17},
    {"arp_octaves_#_3", Kind::radio, "switch_17x17", 727, 539, 17, 17},
    {"arp_hold_#", Kind::button, "switch_17x17", 697, 555, 17, 17},
    {"arp_rate_#", Kind::knob, "knob_36", 777, 522, 36, 36},
    {"arp_gate_#", Kind::knob, "knob_36", 832, 522, 36, 36},
    {"arp_swing_#", Kind::knob, "knob_36", 887, 522, 36, 36},
};

constexpr Row lfo2_link{"lfo2_link", Kind::button, "switch_17x17", 349.9f, 364, 17, 17};

constexpr Row mixer_page[] = {
    {"mixer_l1", Kind::meter, "", 34, 151, 18, 136},
    {"mixer_l2", Kind::meter, "", 162, 151, 18, 136},
    {"dyn_in", Kind::meter, "", 370.5f, 151, 18, 136},
    {"dyn_gr", Kind::meter, "", 675.9f, 151, 12, 136},
    {"dyn_out", Kind::meter, "", 699.7f, 151, 18, 136},
    {"master", Kind::meter, "", 995.1f, 151, 18, 136},
    {"split_point", Kind::fader, "fader_20x136", 293, 151, 20, 136},
    {"split", Kind::button, "switch_17x17", 277.7f, 308, 17, 17},
    {"mixer_level_l1", Kind::fader, "fader_24x146", 57, 146, 24, 146},
    {"mixer_pan_l1", Kind::knob, "knob_48", 86, 169, 48, 48},
    {"mixer_detune_l1", Kind::knob, "knob_48", 86, 235, 48, 48},
    {"layer_mute_l1", Kind::button, "switch_17x17", 58.9f, 308, 17, 17},
    {"mixer_level_l2", Kind::fader, "fader_24x146", 185, 146, 24, 146},
    {"mixer_pan_l2", Kind::knob, "knob_48", 214, 169, 48, 48},
    {"mixer_detune_l2", Kind::knob, "knob_48", 214, 235, 48, 48},
    {"layer_mute_l2", Kind::button, "switch_17x17", 186.9f, 308, 17, 17},
    {"dynamics_on", Kind::button, "switch_16x16", 355, 94, 16, 16},
    {"dynamics_threshold", Kind::knob, "knob_48", 417, 168, 48, 48},
    {"dynamics_ratio", Kind::knob, "knob_48", 483, 168, 48, 48},
    {"dynamics_attack", Kind::knob, "knob_48", 549, 168, 48, 48},
    {"dynamics_release", Kind::knob, "knob_48", 417, 237, 48, 48},
    {"dynamics_makeup", Kind::knob, "knob_48", 483, 237, 48, 48},
    {"dynamics_drive", Kind::knob, "knob_48", 549, 237, 48, 48},
    {"dynamics_mix", Kind::fader, "fader_24x146", 623.5f, 146, 24, 146},
    {"master_tune", Kind::fader, "fader_24x146", 788.4f, 146, 24, 146},
    {"master_volume", Kind::fader, "fader_24x146", 859.3f, 146, 24, 146},
    {"master_drift", Kind::fader, "fader_24x146", 931.5f, 146, 24, 146},
    {"quality_0", Kind::radio, "switch_17x17", 809.2f, 308, 17, 17},
    {"quality_1", Kind::radio, "switch_17x17", 884.2f, 308, 17, 17},
    {"limiter_on", Kind::button, "switch_17x17", 979.5f, 308, 17, 17},
    {"phaser_on", Kind::button, "switch_16x16", 19, 342, 16, 16},
    {"phaser_rate", Kind::fader, "fader_24x130", 41.5f, 402, 24, 130},
    {"phaser_depth", Kind::fader, "fader_24x130", 101.9f, 402, 24, 130},
    {"phaser_fb", Kind::fader, "fader_24x130", 160, 402, 24, 130},
    {"phaser_stereo", Kind::fader, "fader_24x130", 221.2f, 402, 24, 130},
    {"phaser_mix", Kind::fader, "fader_24x130", 282.4f, 402, 24, 130},
    {"chorus_on", Kind::button, "switch_16x16", 350.5f, 342, 16, 16},
    {"chorus_rate", Kind::fader, "fader_24x130", 375.5f, 402, 24, 130},
    {"chorus_depth", Kind::fader, "fader_24x130", 438.6f, 402, 24, 130},
    {"chorus_mix", Kind::fader, "fader_24x130", 499.3f, 402, 24, 130},
    {"delay_on", Kind::button, "switch_16x16", 570, 342, 16, 16},
    {"delay_time", Kind::fader, "fader_24x130", 589.5f, 398.5f, 24, 130},
    {"delay_sync", Kind::button, "switch_17x17", 576.8f, 532.5f, 17, 17},
    {"delay_feedback", Kind::fader, "fader_24x130", 640, 402, 24, 130},
    {"delay_mix", Kind::fader, "fader_24x130", 706.3f, 398.5f, 24, 130},
    {"delay_pingpong", Kind::button, "switch_17x17", 677.8f, 532.5f, 17, 17},
    {"reverb_on", Kind::button, "switch_16x16", 789.5f, 342, 16, 16},
    {"reverb_size", Kind::fader, "fader_24x130", 812.3f, 402, 24, 130},
    {"reverb_decay", Kind::fader, "fader_24x130", 873, 402, 24, 130},
    {"reverb_damp", Kind::fader, "fader_24x130", 937.3f, 402, 24, 130},
    {"reverb_mix", Kind::fader, "fader_24x130", 994.8f, 402, 24, 130},
};

Control make(const Row& r, int page, std::string_view layer) {
  std::string id(r.id);
  if (const auto at = id.find('#'); at != std::string::npos) id.replace(at, 1, layer);
  return {std::move(id), r.kind, r.skin, {r.x, r.y, r.w, r.h}, page};
}

std::vector<Control> build() {
  std::vector<Control> all;
  for (const auto& r : header) all.push_back(make(r, -1, ""));
  for (const auto& r : layer_head) all.push_back(make(r, 0, "l1"));
  for (const auto& r : layer_body) all.push_back(make(r, 0, "l1"));
  for (const auto& r : layer_head) all.push_back(make(r, 1, "l2"));
  all.push_back(make(lfo2_link, 1, ""));
  for (const auto& r : layer_body) all.push_back(make(r, 1, "l2"));
  for (const auto& r : mixer_page) all.push_back(make(r, 2, ""));
  if (all.size() != 240) mosswork::fatal("artwork: the faceplate has 240 controls");
  return all;
}

}  // namespace

std::span<const Control> controls() {
  static const std::vector<Control> all = build();
  return all;
}

const Control& control(std::string_view id) {
  for (const auto& c : controls()) {
    if (c.id == id) return c;
  }
  mosswork::fatal("artwork: no control named " + std::string(id));
}

}  // namespace korvo::artwork
