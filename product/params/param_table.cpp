/*
 * Builds korvo-7b's parameter table once and hands out a read-only view of it. build_table appends
 * rows in a fixed order: two layers, the globals, a modulation matrix per layer, four layer
 * switches, then an arpeggiator per layer. Each row is made by a small helper per kind (stepped
 * with labels, toggle, continuous with a taper, note). Every row from the first matrix row through
 * the switches is then marked non-automatable. The row count is checked against PARAM_TABLE_SIZE,
 * and each row's id is set to its index, so the order of the push_back calls is the host-facing id
 * layout.
 */
#include "product/params/param_table.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal.h"

namespace korvo {
namespace {

using mosswork::ParamKind;
using mosswork::ParamSpec;
using mosswork::Taper;

// Label sets (constant data, so no static initialisation order to worry about).
constexpr std::array<std::string_view, 4> WAVES{"Sine", "Triangle", "Saw", "Pulse"};
// A stepped row's default is an index into its label set. For example, COARSE index 7 is "0 st",
// OCTAVES index 4 is "0 oct" and index 3 is "-1 oct".
constexpr std::array<std::string_view, 15> COARSE{"-7 st", "-6 st", "-5 st", "-4 st", "-3 st", "-2 st", "-1 st", "0 st",
                    "1 st",  "2 st",  "3 st",  "4 st",  "5 st",  "6 st",  "7 st"};
constexpr std::array<std::string_view, 9> OCTAVES{"-4 oct", "-3 oct", "-2 oct", "-1 oct", "0 oct", "1 oct", "2 oct", "3 oct", "4 oct"};
constexpr std::array<std::string_view, 5> CROSS_MODS{"Off", "Sync", "FM", "Ring 1", "Ring 2"};
constexpr std::array<std::string_view, 2> NOISE_COLOURS{"White", "Pink"};
constexpr std::array<std::string_view, 4> FILTER_MODES{"LP", "HP", "BP", "Notch"};
constexpr std::array<std::string_view, 2> FILTER_SLOPES{"12", "24"};
constexpr std::array<std::string_view, 2> ENV_SHAPES{"Lin", "Exp"};
constexpr std::array<std::string_view, 6> LFO_SHAPES{"Sine", "Tri", "Saw+", "Saw-", "Square", "S&H"};
constexpr std::array<std::string_view, 6> WIDTHS{"1", "2", "4", "8", "16", "32"};
constexpr std::array<std::string_view, 2> VOICE_MODES{"Poly", "Solo"};
constexpr std::array<std::string_view, 3> DISTRIBUTIONS{"Lin", "Geo", "Rnd"};
constexpr std::array<std::string_view, 2> QUALITIES{"Standard", "High"};
constexpr std::array<std::string_view, 5> ARP_MODES{"Up", "Down", "Up/Down", "Random", "Played"};
constexpr std::array<std::string_view, 4> ARP_OCTAVES{"1", "2", "3", "4"};
constexpr std::array<std::string_view, 6> ARP_RATES{"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
// Index 0 in both modulation lists is the dash entry. Sources 2, 3 and 11 are Env 2, LFO 1 and
// Spread; destinations 6, 1 and 8 are Amp, Pitch and Pan, which add_matrix_rows relies on for its
// defaults.
constexpr std::array<std::string_view, 13> MOD_SOURCES{"\u2014",    "Env 1",      "Env 2",       "LFO 1",      "LFO 2",  "Velocity",  "Key",
                         "Mod Wheel", "Pitch Wheel", "Aftertouch", "Note Rnd", "Spread", "Stack Pos"};
constexpr std::array<std::string_view, 16> MOD_DESTINATIONS{"\u2014",        "Pitch",       "Cross Mod Sweep", "PWM (Both)",   "Cutoff",
                              "Resonance",     "Amp",         "Cross Mod Amt",   "Pan",          "Osc 1 PWM",
                              "Osc 2 PWM",     "Env 1 Scale", "Env 2 Scale",     "LFO 1 Rate",   "Env 1 Sustain",
                              "Env 2 Sustain"};
constexpr std::array<std::string_view, 12> MOD_CURVES{"Lin", "Exp", "Log", "Bipolar", "Bipolar Exp", "Bipolar Log",
                        "Abs", "Abs Exp", "Abs Log", "Unipolar", "Unipolar Exp", "Unipolar Log"};

// "C-1", "C#-1", ... "G9": note name of n mod 12, then n / 12 - 1.
ParamSpec note_row(std::string name, float default_value) {
  // Labels are built from n % 12 and n / 12 - 1. For example, n = 0 gives "C-1", 60 gives "C4" and
  // 127 gives "G9", so the default of 60 in Split Point shows as "C4".
  static constexpr const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  ParamSpec spec;
  spec.kind = ParamKind::stepped;
  spec.name = std::move(name);
  // Exactly 128 labels, matching the index range 0..127 set below.
  for (int n = 0; n < 128; ++n) spec.labels.push_back(std::string(names[n % 12]) + std::to_string(n / 12 - 1));
  spec.min = 0.0f;
  spec.max = 127.0f;
  spec.default_value = default_value;
  return spec;
}

// The one place continuous rows are filled. mid is stored as given: linear and bipolar pass 0,
// while the skewed variants pass their own value.
ParamSpec continuous(std::string name, Taper taper, float mid, float min, float max, float default_value,
                     std::string unit, std::uint8_t decimals) {
  ParamSpec spec;
  spec.kind = ParamKind::continuous;
  spec.taper = taper;
  spec.mid = mid;
  spec.name = std::move(name);
  spec.unit = std::move(unit);
  spec.min = min;
  spec.max = max;
  spec.default_value = default_value;
  spec.decimals = decimals;
  return spec;
}

// Linear (taper 0) and bipolar linear (taper 1) rows.
ParamSpec linear(std::string name, float min, float max, float default_value, std::string unit,
                 std::uint8_t decimals) {
  return continuous(std::move(name), Taper::linear, 0.0f, min, max, default_value, std::move(unit), decimals);
}
ParamSpec bipolar(std::string name, float min, float max, float default_value, std::string unit,
                  std::uint8_t decimals) {
  return continuous(std::move(name), Taper::bipolar_linear, 0.0f, min, max, default_value, std::move(unit),
                    decimals);
}
ParamSpec skewed(std::string name, float mid, float min, float max, float default_value, std::string unit,
                 std::uint8_t decimals) {
  return continuous(std::move(name), Taper::skewed, mid, min, max, default_value, std::move(unit), decimals);
}

// The value range is the label index range, 0 to size - 1. For example, WAVES gives 0..3, so a
// default of 2 selects "Saw".
ParamSpec stepped(std::string name, std::span<const std::string_view> labels, float default_value) {
  ParamSpec spec;
  spec.kind = ParamKind::stepped;
  spec.labels.assign(labels.begin(), labels.end());
  spec.name = std::move(name);
  spec.min = 0.0f;
  spec.max = static_cast<float>(labels.size() - 1);
  spec.default_value = default_value;
  return spec;
}

// Toggles use 0 and 1, and the default must be one of the two.
ParamSpec toggle(std::string name, float default_value) {
  ParamSpec spec;
  spec.kind = ParamKind::toggle;
  spec.name = std::move(name);
  spec.min = 0.0f;
  spec.max = 1.0f;
  spec.default_value = default_value;
  return spec;
}

// The 75 rows of one layer, in the engine's order.
void add_layer_rows(std::vector<ParamSpec>& rows, const std::string& p) {
  rows.push_back(stepped(p + "Osc 1 Wave", WAVES, 2));
  rows.push_back(stepped(p + "Osc 1 Coarse", COARSE, 7));
  rows.push_back(bipolar(p + "Osc 1 Fine", -50, 50, 0, "ct", 1));
  rows.push_back(stepped(p + "Osc 1 Octave", OCTAVES, 4));
  rows.push_back(linear(p + "Osc 1 Level", 0, 1, 0.8f, "", 2));
  rows.push_back(linear(p + "Osc 1 PW", 0.05f, 0.95f, 0.5f, "", 2));
  rows.push_back(toggle(p + "Osc 1 Free", 0));
  rows.push_back(stepped(p + "Osc 2 Wave", WAVES, 2));
  rows.push_back(stepped(p + "Osc 2 Coarse", COARSE, 7));
  rows.push_back(bipolar(p + "Osc 2 Fine", -50, 50, 0, "ct", 1));
  rows.push_back(stepped(p + "Osc 2 Octave", OCTAVES, 3));
  rows.push_back(linear(p + "Osc 2 Level", 0, 1, 0.6f, "", 2));
  rows.push_back(linear(p + "Osc 2 PW", 0.05f, 0.95f, 0.5f, "", 2));
  rows.push_back(toggle(p + "Osc 2 Free", 0));
  rows.push_back(linear(p + "Sub Level", 0, 1, 0, "", 2));
  rows.push_back(stepped(p + "Cross Mod", CROSS_MODS, 0));
  rows.push_back(linear(p + "Cross Mod Amt", 0, 4, 0, "", 2));
  rows.push_back(linear(p + "Noise Level", 0, 1, 0, "", 2));
  rows.push_back(stepped(p + "Noise Colour", NOISE_COLOURS, 0));
  rows.push_back(skewed(p + "Cutoff", 800, 16.3516f, 16000, 1000, "Hz", 1));
  rows.push_back(linear(p + "Resonance", 0, 1, 0.2f, "", 2));
  rows.push_back(skewed(p + "Drive", 1, 0.1f, 4, 1, "", 2));
  rows.push_back(stepped(p + "Filter Mode", FILTER_MODES, 0));
  rows.push_back(stepped(p + "Filter Slope", FILTER_SLOPES, 1));
  rows.push_back(skewed(p + "HPF Cutoff", 1000, 20, 18000, 20, "Hz", 1));
  rows.push_back(linear(p + "Key Track", 0, 1, 0, "", 2));
  rows.push_back(toggle(p + "Tuned", 0));
  rows.push_back(skewed(p + "Env 1 Attack", 1, 0.001f, 10, 0.005f, "s", 3));
  rows.push_back(skewed(p + "Env 1 Decay", 1, 0.001f, 10, 0.3f, "s", 3));
  rows.push_back(linear(p + "Env 1 Sustain", 0, 1, 0, "", 2));
  rows.push_back(skewed(p + "Env 1 Release", 1, 0.001f, 10, 0.3f, "s", 3));
  rows.push_back(stepped(p + "Env 1 Shape", ENV_SHAPES, 0));
  rows.push_back(skewed(p + "Env 2 Attack", 1, 0.001f, 10, 0.005f, "s", 3));
  rows.push_back(skewed(p + "Env 2 Decay", 1, 0.001f, 10, 0.2f, "s", 3));
  rows.push_back(linear(p + "Env 2 Sustain", 0, 1, 0.8f, "", 2));
  rows.push_back(skewed(p + "Env 2 Release", 1, 0.001f, 10, 0.3f, "s", 3));
  rows.push_back(stepped(p + "Env 2 Shape", ENV_SHAPES, 1));
  rows.push_back(toggle(p + "Amp Gate", 0));
  rows.push_back(linear(p + "Layer Level", 0, 1, 1, "", 2));
  rows.push_back(toggle(p + "Layer Mute", 0));
  rows.push_back(bipolar(p + "Layer Pan", -1, 1, 0, "", 2));
  // The only row built with continuous() directly, for its bipolar skewed taper with mid 20 over
  // -50..50 ct.
  rows.push_back(continuous(p + "Layer Detune", Taper::bipolar_skewed, 20, -50, 50, 0, "ct", 1));
  rows.push_back(stepped(p + "LFO 1 Shape", LFO_SHAPES, 0));
  rows.push_back(skewed(p + "LFO 1 Rate", 5, 0.01f, 40, 5, "Hz", 1));
  rows.push_back(toggle(p + "LFO 1 Sync", 0));
  rows.push_back(linear(p + "LFO 1 Delay", 0, 4, 0, "s", 3));
  rows.push_back(linear(p + "LFO 1 Fade", 0, 4, 0, "s", 3));
  rows.push_back(toggle(p + "LFO 1 Free", 0));
  rows.push_back(stepped(p + "LFO 2 Shape", LFO_SHAPES, 0));
  rows.push_back(skewed(p + "LFO 2 Rate", 5, 0.01f, 40, 5, "Hz", 1));
  rows.push_back(toggle(p + "LFO 2 Sync", 0));
  rows.push_back(stepped(p + "Width", WIDTHS, 0));
  rows.push_back(stepped(p + "Voice", VOICE_MODES, 0));
  rows.push_back(toggle(p + "Legato", 0));
  rows.push_back(linear(p + "Detune", 0, 50, 12, "ct", 1));
  rows.push_back(skewed(p + "Glide Time", 0.1f, 0, 0.5f, 0, "s", 3));
  rows.push_back(linear(p + "Spread", 0, 1, 0, "", 2));
  rows.push_back(linear(p + "Phase", 0, 1, 1, "", 2));
  rows.push_back(stepped(p + "Distrib", DISTRIBUTIONS, 0));
  // Matrix slot depths; slots 1-3 carry the default routings.
  for (int slot = 1; slot <= 16; ++slot) {
    // Slots 1 to 3 get nonzero default depths, paired with the three routings switched on by
    // default in add_matrix_rows. All other slots default to 0.
    const float depth = slot == 1 ? 1.0f : slot == 2 ? 0.160918f : slot == 3 ? 1.0f : 0.0f;
    rows.push_back(bipolar(p + "Slot " + std::to_string(slot) + " Depth", -1, 1, depth, "", 2));
  }
}

// Thirty-five unprefixed rows that both layers share.
void add_global_rows(std::vector<ParamSpec>& rows) {
  rows.push_back(linear("Bend Range", 0, 12, 2, "st", 2));
  rows.push_back(bipolar("Master Tune", -12, 12, 0, "st", 2));
  rows.push_back(linear("Volume", 0, 1, 0.7f, "", 2));
  rows.push_back(linear("Drift", 0, 1, 0, "", 2));
  rows.push_back(toggle("Limiter", 0));
  rows.push_back(stepped("Quality", QUALITIES, 0));
  rows.push_back(toggle("Chorus", 0));
  rows.push_back(linear("Chorus Rate", 0.05f, 8, 0.6f, "Hz", 1));
  rows.push_back(linear("Chorus Depth", 0, 1, 0.5f, "", 2));
  rows.push_back(linear("Chorus Mix", 0, 1, 0.4f, "", 2));
  rows.push_back(toggle("Phaser", 0));
  rows.push_back(skewed("Phaser Rate", 1, 0.05f, 10, 0.5f, "Hz", 1));
  rows.push_back(linear("Phaser Depth", 0, 1, 0.7f, "", 2));
  rows.push_back(bipolar("Phaser FB", -0.9f, 0.9f, 0, "", 2));
  rows.push_back(linear("Phaser Mix", 0, 1, 0.5f, "", 2));
  rows.push_back(linear("Phaser Stereo", 0, 180, 180, "\u00B0", 0));
  rows.push_back(toggle("Delay", 0));
  rows.push_back(linear("Delay Time", 0.01f, 2, 0.35f, "s", 3));
  rows.push_back(linear("Delay FB", 0, 0.95f, 0.4f, "", 2));
  rows.push_back(linear("Delay Mix", 0, 1, 0.25f, "", 2));
  rows.push_back(toggle("Delay Sync", 0));
  rows.push_back(toggle("Ping-Pong", 1));
  rows.push_back(toggle("Reverb", 0));
  rows.push_back(linear("Reverb Size", 0, 1, 0.5f, "", 2));
  rows.push_back(skewed("Reverb Decay", 2, 0.2f, 10, 2.5f, "s", 3));
  rows.push_back(linear("Reverb Damp", 0, 1, 0.4f, "", 2));
  rows.push_back(linear("Reverb Mix", 0, 1, 0.3f, "", 2));
  rows.push_back(toggle("Dynamics", 0));
  rows.push_back(linear("Dyn Threshold", -60, 0, -12, "dB", 1));
  rows.push_back(linear("Dyn Ratio", 1, 20, 4, "", 2));
  rows.push_back(skewed("Dyn Attack", 10, 0.1f, 200, 10, "ms", 1));
  rows.push_back(skewed("Dyn Release", 100, 5, 1000, 100, "ms", 1));
  rows.push_back(linear("Dyn Makeup", 0, 24, 0, "dB", 1));
  rows.push_back(linear("Dyn Drive", 0, 36, 0, "dB", 1));
  rows.push_back(linear("Dyn Mix", 0, 1, 1, "", 2));
}

// Six rows per slot across 16 slots gives 96 rows per layer. Only slots 1 to 3 are on by default,
// with Env 2 to Amp, LFO 1 to Pitch and Spread to Pan. Every curve and scaling field defaults to
// index 0.
void add_matrix_rows(std::vector<ParamSpec>& rows, const std::string& p) {
  for (int slot = 1; slot <= 16; ++slot) {
    const std::string s = p + "Slot " + std::to_string(slot) + " ";
    const bool routed = slot <= 3;
    const float source = slot == 1 ? 2 : slot == 2 ? 3 : slot == 3 ? 11 : 0;  // Env 2, LFO 1, Spread
    const float dest = slot == 1 ? 6 : slot == 2 ? 1 : slot == 3 ? 8 : 0;      // Amp, Pitch, Pan
    rows.push_back(toggle(s + "On", routed ? 1.0f : 0.0f));
    rows.push_back(stepped(s + "Source", MOD_SOURCES, source));
    rows.push_back(stepped(s + "Dest", MOD_DESTINATIONS, dest));
    rows.push_back(stepped(s + "Curve", MOD_CURVES, 0));
    rows.push_back(stepped(s + "Scale By", MOD_SOURCES, 0));
    rows.push_back(stepped(s + "Scale Curve", MOD_CURVES, 0));
  }
}

// Seven arpeggiator rows per layer. Rate index 3 is "1/16".
void add_arp_rows(std::vector<ParamSpec>& rows, const std::string& p) {
  rows.push_back(toggle(p + "Arp", 0));
  rows.push_back(toggle(p + "Arp Hold", 0));
  rows.push_back(stepped(p + "Arp Mode", ARP_MODES, 0));
  rows.push_back(stepped(p + "Arp Octaves", ARP_OCTAVES, 0));
  rows.push_back(stepped(p + "Arp Rate", ARP_RATES, 3));
  rows.push_back(linear(p + "Arp Gate", 5, 100, 50, "%", 0));
  rows.push_back(linear(p + "Arp Swing", 0, 50, 0, "%", 0));
}

std::vector<ParamSpec> build_table() {
  std::vector<ParamSpec> rows;
  // Reserving the expected size means the appends below do not reallocate when the count is right.
  rows.reserve(PARAM_TABLE_SIZE);
  add_layer_rows(rows, "L1 ");
  add_layer_rows(rows, "L2 ");
  add_global_rows(rows);
  // Every row added from here until the loop below becomes non-automatable. Both layers come to 75
  // + 75 + 35 = 185 rows, so the matrix starts at index 185.
  const std::size_t matrix_begin = rows.size();
  add_matrix_rows(rows, "L1 ");
  add_matrix_rows(rows, "L2 ");
  // Matrix fields and the layer switches are set from the editor only.
  rows.push_back(toggle("Layer 2", 0));
  rows.push_back(toggle("Split", 0));
  rows.push_back(note_row("Split Point", 60));
  rows.push_back(toggle("LFO 2 Link", 0));
  // This runs after the four switches but before the arp rows. The 192 matrix rows and the
  // switches lose automation, while the arp rows keep theirs. Adding a row before this loop
  // therefore makes it non-automatable too.
  for (std::size_t i = matrix_begin; i < rows.size(); ++i) rows[i].automatable = false;
  add_arp_rows(rows, "L1 ");
  add_arp_rows(rows, "L2 ");

  // The counts add up to 185 + 192 + 4 + 14 = 395 rows. Any other total, as checked against
  // PARAM_TABLE_SIZE, stops the program here instead of shipping a misnumbered table.
  if (rows.size() != PARAM_TABLE_SIZE) mosswork::fatal("korvo parameter table: wrong row count");
  // Row number = table index = host id, for every row.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = static_cast<std::uint32_t>(i);
  return rows;
}

}  // namespace

std::span<const mosswork::ParamSpec> param_table() {
  // The function-local static is built on the first call, and C++ guarantees that initialisation
  // runs once even with concurrent callers. The returned span views that vector for the rest of
  // the program.
  static const std::vector<ParamSpec> table = build_table();
  return table;
}

}  // namespace korvo
