// A sweep over all 240 controls of korvo-7b's editor through the probe: each control is
// clicked or dragged as it takes input, and the host indexes that change (each inside a
// gesture begin/end pair) must be the ones its control drives. Display controls change
// nothing; the page tabs switch pages and tell the audio side.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "editor_run.h"
#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"
#include "product_editor.h"

namespace mosswork::probe {
namespace {

using korvo::ControlRow;

// What each layer-1, header and mixer control drives, by parameter name; layer 2's
// controls drive their layer's twin ("_l2", "L2 ").
const std::map<std::string, std::string> DRIVES{
    {"layer2_on", "Layer 2"},
    {"osc1_wave_l1", "L1 Osc 1 Wave"}, {"osc1_octave_l1", "L1 Osc 1 Octave"},
    {"osc1_coarse_l1", "L1 Osc 1 Coarse"}, {"osc1_fine_l1", "L1 Osc 1 Fine"}, {"osc1_pw_l1", "L1 Osc 1 PW"},
    {"osc1_free_run_l1", "L1 Osc 1 Free"}, {"osc2_wave_l1", "L1 Osc 2 Wave"}, {"osc2_octave_l1", "L1 Osc 2 Octave"},
    {"osc2_coarse_l1", "L1 Osc 2 Coarse"}, {"osc2_fine_l1", "L1 Osc 2 Fine"}, {"osc2_pw_l1", "L1 Osc 2 PW"},
    {"osc2_free_run_l1", "L1 Osc 2 Free"}, {"osc1_level_l1", "L1 Osc 1 Level"},
    {"osc2_level_l1", "L1 Osc 2 Level"}, {"sub_level_l1", "L1 Sub Level"}, {"noise_level_l1", "L1 Noise Level"},
    {"noise_color_l1", "L1 Noise Colour"}, {"filter_mode_l1", "L1 Filter Mode"},
    {"filter_slope_l1", "L1 Filter Slope"}, {"hpf_cutoff_l1", "L1 HPF Cutoff"}, {"cutoff_l1", "L1 Cutoff"},
    {"cutoff_tuned_l1", "L1 Tuned"}, {"filter_key_track_l1", "L1 Key Track"}, {"resonance_l1", "L1 Resonance"},
    {"drive_l1", "L1 Drive"}, {"lfo1_shape_l1", "L1 LFO 1 Shape"}, {"lfo1_rate_l1", "L1 LFO 1 Rate"},
    {"lfo1_sync_l1", "L1 LFO 1 Sync"}, {"lfo1_delay_time_l1", "L1 LFO 1 Delay"}, {"lfo1_fade_l1", "L1 LFO 1 Fade"},
    {"lfo1_free_run_l1", "L1 LFO 1 Free"}, {"lfo2_shape_l1", "L1 LFO 2 Shape"}, {"lfo2_rate_l1", "L1 LFO 2 Rate"},
    {"lfo2_sync_l1", "L1 LFO 2 Sync"}, {"env1_attack_l1", "L1 Env 1 Attack"}, {"env1_decay_l1", "L1 Env 1 Decay"},
    {"env1_sustain_l1", "L1 Env 1 Sustain"}, {"env1_release_l1", "L1 Env 1 Release"},
    {"env1_shape_l1", "L1 Env 1 Shape"}, {"env2_attack_l1", "L1 Env 2 Attack"}, {"env2_decay_l1", "L1 Env 2 Decay"},
    {"env2_sustain_l1", "L1 Env 2 Sustain"}, {"env2_release_l1", "L1 Env 2 Release"},
    {"env2_shape_l1", "L1 Env 2 Shape"}, {"stack_width_l1", "L1 Width"}, {"voice_mode_l1", "L1 Voice"},
    {"legato_l1", "L1 Legato"}, {"unison_detune_l1", "L1 Detune"}, {"portamento_time_l1", "L1 Glide Time"},
    {"spread_l1", "L1 Spread"}, {"stack_phase_l1", "L1 Phase"}, {"stack_distrib_l1", "L1 Distrib"},
    {"cross_mod_type_l1", "L1 Cross Mod"}, {"cross_mod_amount_l1", "L1 Cross Mod Amt"},
    {"layer_level_l1", "L1 Layer Level"}, {"layer_pan_l1", "L1 Layer Pan"}, {"layer_detune_l1", "L1 Layer Detune"},
    {"arp_on_l1", "L1 Arp"}, {"arp_mode_l1", "L1 Arp Mode"}, {"arp_octaves_l1", "L1 Arp Octaves"},
    {"arp_hold_l1", "L1 Arp Hold"}, {"arp_rate_l1", "L1 Arp Rate"}, {"arp_gate_l1", "L1 Arp Gate"},
    {"arp_swing_l1", "L1 Arp Swing"}, {"lfo2_link", "LFO 2 Link"},
    {"split_point", "Split Point"}, {"split", "Split"}, {"mixer_level_l1", "L1 Layer Level"},
    {"mixer_pan_l1", "L1 Layer Pan"}, {"mixer_detune_l1", "L1 Layer Detune"}, {"layer_mute_l1", "L1 Layer Mute"},
    {"mixer_level_l2", "L2 Layer Level"}, {"mixer_pan_l2", "L2 Layer Pan"}, {"mixer_detune_l2", "L2 Layer Detune"},
    {"layer_mute_l2", "L2 Layer Mute"}, {"dynamics_on", "Dynamics"}, {"dynamics_threshold", "Dyn Threshold"},
    {"dynamics_ratio", "Dyn Ratio"}, {"dynamics_attack", "Dyn Attack"}, {"dynamics_release", "Dyn Release"},
    {"dynamics_makeup", "Dyn Makeup"}, {"dynamics_drive", "Dyn Drive"}, {"dynamics_mix", "Dyn Mix"},
    {"master_tune", "Master Tune"}, {"master_volume", "Volume"}, {"master_drift", "Drift"}, {"quality", "Quality"},
    {"limiter_on", "Limiter"}, {"phaser_on", "Phaser"}, {"phaser_rate", "Phaser Rate"},
    {"phaser_depth", "Phaser Depth"}, {"phaser_fb", "Phaser FB"}, {"phaser_stereo", "Phaser Stereo"},
    {"phaser_mix", "Phaser Mix"}, {"chorus_on", "Chorus"}, {"chorus_rate", "Chorus Rate"},
    {"chorus_depth", "Chorus Depth"}, {"chorus_mix", "Chorus Mix"}, {"delay_on", "Delay"},
    {"delay_time", "Delay Time"}, {"delay_sync", "Delay Sync"}, {"delay_feedback", "Delay FB"},
    {"delay_mix", "Delay Mix"}, {"delay_pingpong", "Ping-Pong"}, {"reverb_on", "Reverb"},
    {"reverb_size", "Reverb Size"}, {"reverb_decay", "Reverb Decay"}, {"reverb_damp", "Reverb Damp"},
    {"reverb_mix", "Reverb Mix"},
};

// Linear search of the parameter table by name; a name that is not there records a non-fatal test
// failure and returns UINT32_MAX, so the sweep keeps going.
std::uint32_t param_named(const std::string& name) {
  const auto table = korvo::param_table();
  for (std::uint32_t i = 0; i < table.size(); ++i)
    if (table[i].name == name) return i;
  ADD_FAILURE() << "no parameter " << name;
  return UINT32_MAX;
}

// The parameter a control drives per the table above, if any.
std::optional<std::uint32_t> driven(const ControlRow& row) {
  // Radio buttons are looked up by their group, since all buttons of a group share one entry;
  // every other kind is looked up by its own identifier.
  std::string key = row.kind == ControlKindCode::radio ? row.group : row.identifier;
  if (auto it = DRIVES.find(key); it != DRIVES.end()) return param_named(it->second);
  // Layer-2 fallback, used only when the key itself has no entry: a key that ends exactly in "_l2"
  // (at + 3 == size) borrows its "_l1" twin's parameter and swaps the leading "L1 " for "L2 ", so
  // "cutoff_l2" becomes "cutoff_l1", then "L1 Cutoff", then "L2 Cutoff".
  if (const auto at = key.rfind("_l2"); at != std::string::npos && at + 3 == key.size()) {
    if (auto it = DRIVES.find(key.substr(0, at) + "_l1"); it != DRIVES.end())
      return param_named("L2 " + it->second.substr(3));
  }
  // Controls found by neither lookup, such as displays and page tabs, are expected to change no
  // parameter.
  return std::nullopt;
}

// Knobs and faders get a vertical drag; every other kind only gets a click.
bool dragged(ControlKindCode kind) { return kind == ControlKindCode::knob || kind == ControlKindCode::fader; }

// One control's slot in a page script: the script time its 200 ms begins, and its row in the
// control table.
struct Visit {
  double start;
  std::size_t control;
};

// One page's script: every control shown on it gets 200 ms; page tabs come last.
std::string page_script(int page, std::vector<Visit>& visits) {
  std::ostringstream s;
  // Each script starts by restoring the saved key page.main, so the page being swept is the one
  // shown.
  s << "0 restore-keys page.main=" << page << "\n";
  const auto rows = korvo::control_table();
  std::vector<std::size_t> order;
  // Rows with a negative page, apart from tabs, go into page 0's script, so each is visited once
  // in the whole sweep.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].page == page || (page == 0 && rows[i].page < 0 && rows[i].kind != ControlKindCode::tab))
      order.push_back(i);
  // Tabs are added to page 0's script only, after every other control. Starting from page 0, this
  // order makes each tab click pick a page other than the one shown, and the last click brings
  // page 0 back.
  if (page == 0)
    for (const char* tab : {"main_2", "main_1", "main_0"}) order.push_back(korvo::control_id(tab));
  // Slots start at 1000 ms and are 200 ms apart. Within a slot: move at t, press at t+20, for a
  // drag moves at t+40, t+60 and t+80, a final move at t+100, release at t+120 and Escape at
  // t+150, all before the next slot begins.
  double t = 1000;
  for (const std::size_t i : order) {
    const DesignRect& r = rows[i].rect;
    // The pointer goes to the centre of the control's design rect.
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    visits.push_back({t, i});
    s << t << " move " << x << " " << y << "\n" << t + 20 << " press\n";
    if (dragged(rows[i].kind)) {
      // y falls by 20 at each step, then ends 30 above the centre, so every drag moves upward.
      for (int step = 1; step <= 3; ++step) s << t + 20 + 20 * step << " move " << x << " " << y - 20 * step << "\n";
      s << t + 100 << " move " << x << " " << y - 30 << "\n";
    }
    s << t + 120 << " release\n" << t + 150 << " key Escape\n";
    t += 200;
  }
  return s.str();
}

TEST(ProductSweep, EveryControlChangesExactlyWhatItDrivesInsideGestures) {
  auto editor = build_product_probe_editor();
  const auto rows = korvo::control_table();
  // Values of radio-driven parameters as earlier visits left them, because a click on the button
  // that is already selected changes nothing.
  std::map<std::uint32_t, float> value_now;  // radio rows as the sweep leaves them
  std::size_t swept = 0;
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<Visit> visits;
    auto steps = parse_editor_script(page_script(page, visits));
    ASSERT_TRUE(steps) << steps.error();
    auto result = run_editor_script(*editor, *steps, 1.0f);
    ASSERT_TRUE(result) << result.error();
    for (std::size_t v = 0; v < visits.size(); ++v) {
      const ControlRow& row = rows[visits[v].control];
      SCOPED_TRACE(row.identifier);
      // A visit owns every trace line from its own start up to the next visit's start; the last
      // visit's window stays open (1e12).
      const double from = visits[v].start, to = v + 1 < visits.size() ? visits[v + 1].start : 1e12;
      std::set<std::uint32_t> changed, begun, ended;
      std::vector<std::string> settings;
      for (std::string line : result->trace) {
        // Commas become spaces so the stream reads each trace field as a separate word.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream in(line);
        double at = 0;
        std::string what;
        in >> at >> what;
        if (at < from || at >= to) continue;
        // A "setting" line is kept from the word "setting" on, so its time stamp drops out of the
        // comparison.
        if (what == "setting") settings.push_back(line.substr(line.find("setting")));
        if (what != "edits:") continue;
        // After "edits:" each word is followed by a parameter index; a "value" entry also carries
        // the new value, which is read and dropped below.
        for (std::string word; in >> word;) {  // "begin P", "value P V", "end P"
          std::uint32_t index = 0;
          in >> index;
          if (word == "value") changed.insert(index);
          if (word == "begin") begun.insert(index);
          if (word == "end") ended.insert(index);
          if (word == "value") in >> word;
        }
      }
      std::set<std::uint32_t> expected;
      if (const auto p = driven(row)) {
        const bool radio = row.kind == ControlKindCode::radio;
        // The parameter's value before this click: whatever an earlier radio visit left, otherwise
        // its default from the parameter table.
        const float before = value_now.contains(*p) ? value_now[*p] : korvo::param_table()[*p].default_value;
        // A radio click is expected to change its parameter only if it picks a new position: with
        // a default of 0, clicking position 0 expects no change and clicking position 2 expects
        // one and records 2.
        if (!radio || before != row.position) expected.insert(*p);
        if (radio) value_now[*p] = row.position;
      }
      EXPECT_EQ(changed, expected);
      // Every parameter that changed must also have had a gesture begin and end inside the same
      // window.
      for (const std::uint32_t p : changed) EXPECT_TRUE(begun.contains(p) && ended.contains(p)) << p;
      if (row.kind == ControlKindCode::tab) {
        // A tab must produce exactly one setting, "setting 0 = P" with P the tab's position; any
        // other control must produce none.
        EXPECT_EQ(settings, std::vector<std::string>{"setting 0 = " + std::to_string(row.position)});
      } else {
        EXPECT_TRUE(settings.empty());
      }
      ++swept;
    }
  }
  // Across the three pages every faceplate control must have been visited exactly once.
  EXPECT_EQ(swept, korvo::FACEPLATE_CONTROL_COUNT);
}

}  // namespace
}  // namespace mosswork::probe
