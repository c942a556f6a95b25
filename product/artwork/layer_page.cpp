/*
 * Paints one of the two layer pages of the faceplate. LayerPage first lays down the page face and
 * the twelve section plates, so that later marks land on top of them. Then, section by section, it
 * adds scales, legends and labels around the control rectangles. Controls are found by identifier
 * plus the layer's suffix, and texts come from that layer's rows of the parameter table. An
 * identifier that names no control is fatal.
 */
#include <array>
#include <string>

#include "product/artwork/page_kit.h"
#include "product/artwork/pages.h"
#include "product/params/param_table.h"

namespace korvo::artwork {

namespace {

// Section plates: three rows, titles on one baseline per row.
constexpr float ROW_A = 92.0f, ROW_A_END = 240.0f;
// The rows leave 4-unit gaps between plates: row A ends at 240 and row B starts at 244.
constexpr float ROW_B = 244.0f, ROW_B_END = 392.0f;
constexpr float ROW_C = 396.0f, ROW_C_END = 574.0f;
// A title's baseline sits this far below the top of its plate.
constexpr float TITLE_DROP = 14.0f;

struct Section {
  const char* title;
  float x0, x1, y0, y1;
};

// x0 and x1 are a plate's left and right edges, so OSC 1 spans 12 to 251 and is 239 units wide.
constexpr std::array<Section, 12> SECTIONS{{
    {"OSC 1", 12, 251, ROW_A, ROW_A_END},
    {"OSC 2", 255, 494, ROW_A, ROW_A_END},
    {"MIXER", 498, 691, ROW_A, ROW_A_END},
    {"FILTER", 695, 1048, ROW_A, ROW_A_END},
    {"LFO 1", 12, 318, ROW_B, ROW_B_END},
    {"LFO 2", 322, 552, ROW_B, ROW_B_END},
    {"ENVELOPE 1", 556, 790, ROW_B, ROW_B_END},
    {"ENVELOPE 2", 794, 1048, ROW_B, ROW_B_END},
    {"VOICE", 12, 380, ROW_C, ROW_C_END},
    {"CROSS MOD", 384, 536, ROW_C, ROW_C_END},
    {"", 540, 952, ROW_C, ROW_C_END},  // scope and arpeggiator
    {"OUTPUT", 956, 1048, ROW_C, ROW_C_END},
}};

// "-4 oct" ... "4 oct" (or "-7 st" ... "7 st") as the signed numbers a fader scale shows.
std::vector<std::string> signed_numbers(std::vector<std::string> labels) {
  // Keeps the text before the first space and gives positive numbers a plus sign. "-4 oct" becomes
  // "-4", "4 oct" becomes "+4", "0 oct" stays "0", and a label with no space is kept whole.
  for (auto& l : labels) {
    l = l.substr(0, l.find(' '));
    if (l != "0" && l[0] != '-') l = "+" + l;
  }
  return labels;
}

class LayerPage {
 public:
  // Layer 0 takes the suffix "_l1" and every other value takes "_l2".
  LayerPage(Canvas& c, int layer) : c_(c), layer_(static_cast<std::uint32_t>(layer)), suffix_(layer == 0 ? "_l1" : "_l2") {}

  void draw() {
    draw_face(c_, FACEPLATE_WIDTH, FACEPLATE_HEIGHT);
    for (const auto& s : SECTIONS) {
      draw_plate(c_, {s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0});
      // The test is false only for the empty title, so the scope and arpeggiator plate stays
      // untitled. A title starts 9 units in from the plate's left edge and is limited to 9 units
      // short of its right edge.
      if (*s.title) draw_title(c_, s.title, s.x0 + 9.0f, s.y0 + TITLE_DROP, s.x1 - 9.0f);
    }
    oscillators();
    mixer();
    filter();
    modulators();
    envelopes();
    voice();
    cross_mod();
    scope_and_arp();
    output();
  }

 private:
  // Appends the layer suffix to the end of the identifier. Identifiers that carry the suffix in
  // the middle, such as group + suffix + "_0", or that carry none, go to control() directly.
  const Control& ctl(const std::string& base) const { return control(base + suffix_); }
  // Maps a row number counted within the layer to this layer's row of the parameter table.
  std::uint32_t row(std::uint32_t r) const { return layer_row(layer_, r); }

  // Rows A and C name their faders below; in row B the keys under the LFO faders leave room
  // only above, so the whole row is named above.
  void fader(const std::string& base, std::string_view name, int steps = 11) {
    // By default a fader gets 11 ticks, and its name goes on the legend line of its row.
    const Control& f = ctl(base);
    draw_fader_scale(c_, f, steps);
    draw_legend(c_, name, f.rect.x + f.rect.w / 2.0f, legend_line(f));
  }

  void oscillators() {
    static constexpr std::array<Wave, 4> waves{Wave::sine, Wave::triangle, Wave::saw_up, Wave::pulse};
    for (int osc = 1; osc <= 2; ++osc) {
      const std::string p = "osc" + std::to_string(osc);
      // Oscillator 2's parameter rows start 7 after oscillator 1's, so octave is row base + 3 and
      // coarse is row base + 1 for both.
      const std::uint32_t base = osc == 1 ? 0 : 7;
      const Control& wave = ctl(p + "_wave");
      draw_knob_waves(c_, wave, waves);
      draw_legend(c_, "Wave", wave.rect.x + wave.rect.w / 2.0f, legend_line(wave));
      const Control& octave = ctl(p + "_octave");
      draw_fader_scale(c_, octave, 9);
      draw_fader_values(c_, octave, signed_numbers(param_labels(row(base + 3))), 2, true);
      draw_legend(c_, "Octave", octave.rect.x + octave.rect.w / 2.0f, legend_line(octave));
      // Semitones: a tick per step, legends at the ends and the middle.
      fader(p + "_coarse", "Semi", 15);
      draw_fader_values(c_, ctl(p + "_coarse"), signed_numbers(param_labels(row(base + 1))), 7, true);
      fader(p + "_fine", "Fine");
      fader(p + "_pw", "PW");
      draw_control_label(c_, ctl(p + "_free_run"), "Free", Side::above);
    }
  }

  void mixer() {
    fader("osc1_level", "Osc 1");
    fader("osc2_level", "Osc 2");
    fader("sub_level", "Sub");
    fader("noise_level", "Noise");
    rocker(ctl("noise_color"), row(18), "Colour");
  }

  // An upright rocker: value 1's label above, value 0's below, its name (if any) on the
  // legend line of its row.
  void rocker(const Control& r, std::uint32_t param, std::string_view name) {
    const auto labels = param_labels(param);
    draw_control_label(c_, r, labels[1], Side::above);
    draw_control_label(c_, r, labels[0], Side::below);
    if (!name.empty()) draw_legend(c_, name, r.rect.x + r.rect.w / 2.0f, legend_line(r));
  }

  // Chooses a baseline from the rectangle's top edge. A control above 244 gets 222, one from 244
  // up to 396 gets 276, and any lower control gets 526. For example, a control at y 300 is named
  // at 276.
  float legend_line(const Control& r) const {
    if (r.rect.y < ROW_B) return 222.0f;
    if (r.rect.y < ROW_C) return 276.0f;
    return 526.0f;
  }

  void filter() {
    radios("filter_mode", row(22));
    draw_legend(c_, "Mode", 703.8f + 8.5f, 222.0f);
    // "12 dB" and "24 dB" name the slope themselves; a name line would crowd the HPF fader's.
    const Control& slope = ctl("filter_slope");
    const auto slopes = param_labels(row(23));
    // Value 1 goes above and value 0 below, the same layout rocker uses. For example, the labels
    // "12" and "24" become "24 dB" above and "12 dB" below.
    draw_control_label(c_, slope, slopes[1] + " dB", Side::above);
    draw_control_label(c_, slope, slopes[0] + " dB", Side::below);
    fader("hpf_cutoff", "HPF");
    const Control& cutoff = ctl("cutoff");
    draw_fader_scale(c_, cutoff, 11);
    // The tuned key sits under the cutoff fader's left edge; the name starts past it.
    draw_legend(c_, "Cutoff", cutoff.rect.x + 1.0f, 222.0f, Align::left);
    draw_control_label(c_, ctl("cutoff_tuned"), "Tuned", Side::below);
    fader("filter_key_track", "Key");
    fader("resonance", "Reso");
    fader("drive", "Drive");
  }

  void modulators() {
    static constexpr std::array<Wave, 6> shapes{Wave::sine,   Wave::triangle, Wave::saw_up,
                                                Wave::saw_down, Wave::square, Wave::sample_hold};
    for (int lfo = 1; lfo <= 2; ++lfo) {
      const std::string p = "lfo" + std::to_string(lfo);
      const Control& shape = ctl(p + "_shape");
      draw_knob_waves(c_, shape, shapes);
      draw_legend(c_, "Shape", shape.rect.x + shape.rect.w / 2.0f, legend_line(shape));
      fader(p + "_rate", "Rate");
      draw_control_label(c_, ctl(p + "_sync"), "Sync", Side::right);
    }
    fader("lfo1_delay_time", "Delay");
    fader("lfo1_fade", "Fade");
    draw_control_label(c_, ctl("lfo1_free_run"), "Free", Side::right);
    // Only the second layer (layer_ 1) draws this label, and its identifier carries no layer
    // suffix.
    if (layer_ == 1) draw_control_label(c_, control("lfo2_link"), "Link", Side::right);
  }

  void envelopes() {
    for (int env = 1; env <= 2; ++env) {
      const std::string p = "env" + std::to_string(env);
      fader(p + "_attack", "A");
      fader(p + "_decay", "D");
      fader(p + "_sustain", "S");
      fader(p + "_release", "R");
      // Above the rocker the row's name line meets its upper label; "Exp" and "Lin" say enough.
      rocker(ctl(p + "_shape"), row(env == 1 ? 31 : 36), "");
    }
  }

  void radios(const std::string& group, std::uint32_t param) {
    const auto labels = param_labels(param);
    // Each label goes to the right of radio group + suffix + "_i", so the number of labels must
    // match the number of radios. An extra label names a control that does not exist, which is
    // fatal.
    for (std::size_t i = 0; i < labels.size(); ++i) {
      draw_control_label(c_, control(group + suffix_ + "_" + std::to_string(i)), labels[i], Side::right);
    }
  }

  void voice() {
    radios("stack_width", row(51));
    draw_legend(c_, "Unison voices", 13.0f, 428.0f, Align::left);
    const Control& mode = ctl("voice_mode");
    const auto modes = param_labels(row(52));
    draw_control_label(c_, mode, modes[0], Side::left);
    draw_control_label(c_, mode, modes[1], Side::right);
    draw_control_label(c_, ctl("legato"), "Legato", Side::right);
    fader("unison_detune", "Detune");
    fader("portamento_time", "Glide");
    fader("spread", "Spread");
    fader("stack_phase", "Phase");
    radios("stack_distrib", row(58));
    draw_legend(c_, "Spread by", 326.3f, 428.0f, Align::left);
    draw_action_face(c_, ctl("random"), "Random");
  }

  void cross_mod() {
    radios("cross_mod_type", row(15));
    fader("cross_mod_amount", "Amount");
    draw_action_face(c_, ctl("matrix"), "Mod Matrix");
  }

  void scope_and_arp() {
    draw_scope_screen(c_, ctl("scope"));
    const Control& on = ctl("arp_on");
    draw_title(c_, "ARPEGGIATOR", on.rect.x + on.rect.w + 6.0f, on.rect.y + on.rect.h / 2.0f + 3.8f, 943.0f);
    // The arpeggiator's rows come from arp_row instead of row, so they are numbered apart from the
    // layer's other parameters.
    const std::uint32_t mode = arp_row(layer_, 2), octaves = arp_row(layer_, 3), rate = arp_row(layer_, 4);
    const auto modes = param_labels(mode);
    for (std::size_t i = 0; i < modes.size(); ++i) {
      draw_control_label(c_, control("arp_mode" + std::string(suffix_) + "_" + std::to_string(i)), modes[i],
                         Side::right);
    }
    const auto octs = param_labels(octaves);
    for (std::size_t i = 0; i < octs.size(); ++i) {
      draw_control_label(c_, control("arp_octaves" + std::string(suffix_) + "_" + std::to_string(i)), octs[i],
                         Side::right);
    }
    draw_legend(c_, "Mode", 553.0f, 518.0f, Align::left);
    draw_legend(c_, "Octaves", 697.0f, 518.0f, Align::left);
    draw_control_label(c_, ctl("arp_hold"), "Hold", Side::right);
    // Note values as musicians write them on a rate dial: the denominator, T for triplets.
    auto rates = param_labels(rate);
    for (auto& r : rates) {
      // rfind with position 0 only matches at the start of the string. "1/16" becomes "16", "1/8T"
      // becomes "8T", and labels without "1/" stay as they are.
      if (r.rfind("1/", 0) == 0) r = r.substr(2);
    }
    const Control& rate_knob = ctl("arp_rate");
    draw_knob_values(c_, rate_knob, rates);
    // All three knobs get a legend on baseline 569. The rate knob is skipped for ticks because it
    // shows its note values instead, while gate and swing get 11 ticks each.
    for (const auto& [name, legend] : {std::pair{"arp_rate", "Rate"}, {"arp_gate", "Gate"}, {"arp_swing", "Swing"}}) {
      const Control& k = ctl(name);
      if (k.id != rate_knob.id) draw_knob_scale(c_, k, 11);
      draw_legend(c_, legend, k.rect.x + k.rect.w / 2.0f, 569.0f);
    }
  }

  void output() {
    draw_meter_well(c_, ctl("layer"));
    const Control& level = ctl("layer_level");
    draw_fader_scale(c_, level, 11);
    // The level legend is centred 4 units left of the fader's middle, unlike the other faders.
    draw_legend(c_, "Level", level.rect.x + level.rect.w / 2.0f - 4.0f, 563.0f);
    const Control& pan = ctl("layer_pan");
    draw_knob_scale(c_, pan, 11);
    draw_control_label(c_, pan, "Pan", Side::above);
    const Control& detune = ctl("layer_detune");
    draw_knob_scale(c_, detune, 11);
    draw_control_label(c_, detune, "Detune", Side::above);
  }

  Canvas& c_;
  std::uint32_t layer_;
  const char* suffix_;
};

}  // namespace

// The temporary LayerPage holds a reference to the canvas only while draw runs.
void draw_layer_page(Canvas& c, int layer) { LayerPage(c, layer).draw(); }

}  // namespace korvo::artwork
