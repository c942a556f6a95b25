/*
 * Holds the definitions of every layer, global and arpeggiator parameter, and maps between three
 * numberings: ParamId indices into PARAM_DEFS, engine rows (75 per layer for two layers, then 35
 * global rows, 185 in all) and host indices, which add slot fields, switches and arpeggiator
 * parameters after the engine rows. The patch ranges 0–50, 52–59 and 94–109 and the global ranges
 * 51 and 60–93 are written out by hand in the row builders and the is_*_param tests, so they must
 * agree with the order of PARAM_DEFS. It also turns values into display text, maps them to and
 * from a 0..1 control position, and derives tempo-synced rates from that position.
 */
#include "engine/params/params.h"

#include "support/convert.h"
#include "support/fatal.h"
#include "tarvik-dsp/portable_math.h"
#include "tarvik-dsp/sync.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvo {

namespace {

using K = DefKind;
using L = std::span<const std::string_view>;

// Label order is the choice value: 0 is "Sine", so a default of 2 for the wave choices below
// selects "Saw".
constexpr std::string_view WAVES[] = {"Sine", "Triangle", "Saw", "Pulse"};
constexpr std::string_view CROSS_MODS[] = {"Off", "Sync", "FM", "Ring 1", "Ring 2"};
constexpr std::string_view NOISE_COLOURS[] = {"White", "Pink"};
constexpr std::string_view FILTER_MODES[] = {"LP", "HP", "BP", "Notch"};
constexpr std::string_view SLOPES[] = {"12", "24"};
constexpr std::string_view ENV_SHAPES[] = {"Lin", "Exp"};
constexpr std::string_view LFO_SHAPES[] = {"Sine", "Tri", "Saw+", "Saw-", "Square", "S&H"};
constexpr std::string_view WIDTHS[] = {"1", "2", "4", "8", "16", "32"};
constexpr std::string_view VOICE_MODES[] = {"Poly", "Solo"};
constexpr std::string_view DISTRIBS[] = {"Lin", "Geo", "Rnd"};
constexpr std::string_view QUALITIES[] = {"Standard", "High"};
constexpr std::string_view ARP_MODES[] = {"Up", "Down", "Up/Down", "Random", "Played"};
constexpr std::string_view ARP_OCTAVES[] = {"1", "2", "3", "4"};
constexpr std::string_view ARP_RATES[] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};

// ParamDef fields run key, name, kind, mid, unit, labels, min, max, default; mid is only read for
// the skewed kinds.
constexpr ParamDef lin(std::string_view key, std::string_view name, std::string_view unit, float min, float max,
                       float def) {
  return {key, name, K::Linear, 0.0f, unit, {}, min, max, def};
}
constexpr ParamDef skew(std::string_view key, std::string_view name, float mid, std::string_view unit, float min,
                        float max, float def) {
  return {key, name, K::LogSkew, mid, unit, {}, min, max, def};
}
constexpr ParamDef integer(std::string_view key, std::string_view name, std::string_view unit, float min, float max,
                           float def) {
  return {key, name, K::Integer, 0.0f, unit, {}, min, max, def};
}
constexpr ParamDef toggle(std::string_view key, std::string_view name, float def) {
  return {key, name, K::Toggle, 0.0f, {}, {}, 0.0f, 1.0f, def};
}
// The range runs from 0 to the last label index, so a choice with four labels spans 0..3 and every
// label has a value.
constexpr ParamDef choice(std::string_view key, std::string_view name, L labels, float def) {
  return {key, name, K::Choice, 0.0f, {}, labels, 0.0f, static_cast<float>(labels.size() - 1), def};
}
constexpr ParamDef depth(std::string_view key, std::string_view name) {
  return lin(key, name, {}, -1.0f, 1.0f, 0.0f);
}

}  // namespace

// Position in this array is the ParamId index. The row builders, is_patch_param, is_global_param
// and GLOBAL_ROW_OF hard-code index ranges, so inserting or moving an entry shifts those ranges
// too.
const std::array<ParamDef, PARAM_COUNT> PARAM_DEFS = {{
    choice("osc1_wave", "Osc 1 Wave", WAVES, 2),
    integer("osc1_coarse", "Osc 1 Coarse", "st", -7, 7, 0),
    lin("osc1_fine", "Osc 1 Fine", "ct", -50, 50, 0),
    integer("osc1_octave", "Osc 1 Octave", "oct", -4, 4, 0),
    lin("osc1_level", "Osc 1 Level", {}, 0, 1, 0.8f),
    lin("osc1_pw", "Osc 1 PW", {}, 0.05f, 0.95f, 0.5f),
    toggle("osc1_free_run", "Osc 1 Free", 0),
    choice("osc2_wave", "Osc 2 Wave", WAVES, 2),
    integer("osc2_coarse", "Osc 2 Coarse", "st", -7, 7, 0),
    lin("osc2_fine", "Osc 2 Fine", "ct", -50, 50, 0),
    integer("osc2_octave", "Osc 2 Octave", "oct", -4, 4, -1),
    lin("osc2_level", "Osc 2 Level", {}, 0, 1, 0.6f),
    lin("osc2_pw", "Osc 2 PW", {}, 0.05f, 0.95f, 0.5f),
    toggle("osc2_free_run", "Osc 2 Free", 0),
    lin("sub_level", "Sub Level", {}, 0, 1, 0),
    choice("cross_mod_type", "Cross Mod", CROSS_MODS, 0),
    lin("cross_mod_amount", "Cross Mod Amt", {}, 0, 4, 0),
    lin("noise_level", "Noise Level", {}, 0, 1, 0),
    choice("noise_color", "Noise Colour", NOISE_COLOURS, 0),
    skew("cutoff", "Cutoff", 800, "Hz", 16.3516f, 16000, 1000),
    lin("resonance", "Resonance", {}, 0, 1, 0.2f),
    skew("drive", "Drive", 1, {}, 0.1f, 4, 1),
    choice("filter_mode", "Filter Mode", FILTER_MODES, 0),
    choice("filter_slope", "Filter Slope", SLOPES, 1),
    skew("hpf_cutoff", "HPF Cutoff", 1000, "Hz", 20, 18000, 20),
    lin("filter_key_track", "Key Track", {}, 0, 1, 0),
    toggle("cutoff_tuned", "Tuned", 0),
    skew("env1_attack", "Env 1 Attack", 1, "s", 0.001f, 10, 0.005f),
    skew("env1_decay", "Env 1 Decay", 1, "s", 0.001f, 10, 0.3f),
    lin("env1_sustain", "Env 1 Sustain", {}, 0, 1, 0),
    skew("env1_release", "Env 1 Release", 1, "s", 0.001f, 10, 0.3f),
    choice("env1_shape", "Env 1 Shape", ENV_SHAPES, 0),
    skew("env2_attack", "Env 2 Attack", 1, "s", 0.001f, 10, 0.005f),
    skew("env2_decay", "Env 2 Decay", 1, "s", 0.001f, 10, 0.2f),
    lin("env2_sustain", "Env 2 Sustain", {}, 0, 1, 0.8f),
    skew("env2_release", "Env 2 Release", 1, "s", 0.001f, 10, 0.3f),
    choice("env2_shape", "Env 2 Shape", ENV_SHAPES, 1),
    toggle("amp_env_bypass", "Amp Gate", 0),
    lin("layer_level", "Layer Level", {}, 0, 1, 1),
    toggle("layer_mute", "Layer Mute", 0),
    lin("layer_pan", "Layer Pan", {}, -1, 1, 0),
    {"layer_detune", "Layer Detune", K::BipolarSkew, 20, "ct", {}, -50, 50, 0},
    choice("lfo1_shape", "LFO 1 Shape", LFO_SHAPES, 0),
    skew("lfo1_rate", "LFO 1 Rate", 5, "Hz", 0.01f, 40, 5),
    toggle("lfo1_sync", "LFO 1 Sync", 0),
    lin("lfo1_delay_time", "LFO 1 Delay", "s", 0, 4, 0),
    lin("lfo1_fade", "LFO 1 Fade", "s", 0, 4, 0),
    toggle("lfo1_free_run", "LFO 1 Free", 0),
    choice("lfo2_shape", "LFO 2 Shape", LFO_SHAPES, 0),
    skew("lfo2_rate", "LFO 2 Rate", 5, "Hz", 0.01f, 40, 5),
    toggle("lfo2_sync", "LFO 2 Sync", 0),
    lin("pitch_bend_range", "Bend Range", "st", 0, 12, 2),
    choice("stack_width", "Width", WIDTHS, 0),
    choice("voice_mode", "Voice", VOICE_MODES, 0),
    toggle("legato", "Legato", 0),
    lin("unison_detune", "Detune", "ct", 0, 50, 12),
    skew("portamento_time", "Glide Time", 0.1f, "s", 0, 0.5f, 0),
    lin("spread", "Spread", {}, 0, 1, 0),
    lin("stack_phase", "Phase", {}, 0, 1, 1),
    choice("stack_distrib", "Distrib", DISTRIBS, 0),
    lin("master_tune", "Master Tune", "st", -12, 12, 0),
    lin("master_volume", "Volume", {}, 0, 1, 0.7f),
    lin("master_drift", "Drift", {}, 0, 1, 0),
    toggle("limiter_on", "Limiter", 0),
    choice("quality", "Quality", QUALITIES, 0),
    toggle("chorus_on", "Chorus", 0),
    lin("chorus_rate", "Chorus Rate", "Hz", 0.05f, 8, 0.6f),
    lin("chorus_depth", "Chorus Depth", {}, 0, 1, 0.5f),
    lin("chorus_mix", "Chorus Mix", {}, 0, 1, 0.4f),
    toggle("phaser_on", "Phaser", 0),
    skew("phaser_rate", "Phaser Rate", 1, "Hz", 0.05f, 10, 0.5f),
    lin("phaser_depth", "Phaser Depth", {}, 0, 1, 0.7f),
    lin("phaser_fb", "Phaser FB", {}, -0.9f, 0.9f, 0),
    lin("phaser_mix", "Phaser Mix", {}, 0, 1, 0.5f),
    lin("phaser_stereo", "Phaser Stereo", "\xC2\xB0", 0, 180, 180),
    toggle("delay_on", "Delay", 0),
    lin("delay_time", "Delay Time", "s", 0.01f, 2, 0.35f),
    lin("delay_feedback", "Delay FB", {}, 0, 0.95f, 0.4f),
    lin("delay_mix", "Delay Mix", {}, 0, 1, 0.25f),
    toggle("delay_sync", "Delay Sync", 0),
    toggle("delay_pingpong", "Ping-Pong", 1),
    toggle("reverb_on", "Reverb", 0),
    lin("reverb_size", "Reverb Size", {}, 0, 1, 0.5f),
    skew("reverb_decay", "Reverb Decay", 2, "s", 0.2f, 10, 2.5f),
    lin("reverb_damp", "Reverb Damp", {}, 0, 1, 0.4f),
    lin("reverb_mix", "Reverb Mix", {}, 0, 1, 0.3f),
    toggle("dynamics_on", "Dynamics", 0),
    lin("dynamics_threshold", "Dyn Threshold", "dB", -60, 0, -12),
    lin("dynamics_ratio", "Dyn Ratio", {}, 1, 20, 4),
    skew("dynamics_attack", "Dyn Attack", 10, "ms", 0.1f, 200, 10),
    skew("dynamics_release", "Dyn Release", 100, "ms", 5, 1000, 100),
    lin("dynamics_makeup", "Dyn Makeup", "dB", 0, 24, 0),
    lin("dynamics_drive", "Dyn Drive", "dB", 0, 36, 0),
    lin("dynamics_mix", "Dyn Mix", {}, 0, 1, 1),
    depth("matrix_slot0_depth", "Slot 1 Depth"),
    depth("matrix_slot1_depth", "Slot 2 Depth"),
    depth("matrix_slot2_depth", "Slot 3 Depth"),
    depth("matrix_slot3_depth", "Slot 4 Depth"),
    depth("matrix_slot4_depth", "Slot 5 Depth"),
    depth("matrix_slot5_depth", "Slot 6 Depth"),
    depth("matrix_slot6_depth", "Slot 7 Depth"),
    depth("matrix_slot7_depth", "Slot 8 Depth"),
    depth("matrix_slot8_depth", "Slot 9 Depth"),
    depth("matrix_slot9_depth", "Slot 10 Depth"),
    depth("matrix_slot10_depth", "Slot 11 Depth"),
    depth("matrix_slot11_depth", "Slot 12 Depth"),
    depth("matrix_slot12_depth", "Slot 13 Depth"),
    depth("matrix_slot13_depth", "Slot 14 Depth"),
    depth("matrix_slot14_depth", "Slot 15 Depth"),
    depth("matrix_slot15_depth", "Slot 16 Depth"),
}};

// These are the seven arpeggiator definitions; host_target numbers each layer's copies by (index -
// 381) % 7, in this order.
const std::array<ParamDef, 7> ARP_PARAM_DEFS = {{
    toggle("arp_on", "Arp", 0),
    toggle("arp_hold", "Arp Hold", 0),
    choice("arp_mode", "Arp Mode", ARP_MODES, 0),
    choice("arp_octaves", "Arp Octaves", ARP_OCTAVES, 0),
    choice("arp_rate", "Arp Rate", ARP_RATES, 3),
    lin("arp_gate", "Arp Gate", "%", 5, 100, 50),
    lin("arp_swing", "Arp Swing", "%", 0, 50, 0),
}};

namespace {

// Collects the 75 per-layer ids in index order: 0–50, 52–59 and the 16 slot depths 94–109. This
// skips pitch_bend_range at 51 and the 60–93 block. The position in this array is the id's row
// within a layer.
constexpr std::array<ParamId, PATCH_PARAM_COUNT> make_patch_rows() {
  std::array<ParamId, PATCH_PARAM_COUNT> rows{};
  std::size_t n = 0;
  for (std::size_t id = 0; id <= 50; ++id) rows[n++] = param_id(id);
  for (std::size_t id = 52; id <= 59; ++id) rows[n++] = param_id(id);
  for (std::size_t id = 94; id <= 109; ++id) rows[n++] = param_id(id);
  return rows;
}

// The global rows are pitch_bend_range first, then ids 60–93, 35 in all; they are placed after the
// two layers' 150 rows.
constexpr std::array<ParamId, GLOBAL_PARAM_COUNT> make_global_rows() {
  std::array<ParamId, GLOBAL_PARAM_COUNT> rows{};
  std::size_t n = 0;
  rows[n++] = ParamId::pitch_bend_range;
  for (std::size_t id = 60; id <= 93; ++id) rows[n++] = param_id(id);
  return rows;
}

// Gives the engine row of each global id, indexed by id - 51: pitch_bend_range gets 150, and ids
// 60..93 get 151..184. Entries 1–8 (ids 52–59) stay 0; those are patch ids, and param_row reads
// this table only for global ids.
constexpr std::array<std::uint8_t, 43> make_global_row_of() {
  std::array<std::uint8_t, 43> of{};
  of[0] = 150;
  for (std::size_t id = 60; id <= 93; ++id) of[id - 51] = static_cast<std::uint8_t>(151 + (id - 60));
  return of;
}

}  // namespace

const std::array<ParamId, PATCH_PARAM_COUNT> PATCH_ROWS = make_patch_rows();
const std::array<ParamId, GLOBAL_PARAM_COUNT> GLOBAL_ROWS = make_global_rows();
const std::array<std::uint8_t, 43> GLOBAL_ROW_OF = make_global_row_of();

// Pairs each free rate with the toggle that switches it to tempo sync; sync_switch_row looks pairs
// up here.
const std::array<SyncPair, 3> SYNC_PAIRS = {{
    {ParamId::lfo1_rate, ParamId::lfo1_sync},
    {ParamId::lfo2_rate, ParamId::lfo2_sync},
    {ParamId::delay_time, ParamId::delay_sync},
}};

// Must cover exactly the ids that make_patch_rows collects, or param_row's search finds no row.
bool is_patch_param(ParamId id) noexcept {
  const std::size_t i = index_of(id);
  return i <= 50 || (i >= 52 && i <= 59) || (i >= 94 && i <= 109);
}

bool is_global_param(ParamId id) noexcept {
  const std::size_t i = index_of(id);
  return i == 51 || (i >= 60 && i <= 93);
}

// Patch ids are found by a linear search of PATCH_ROWS and offset by 75 per layer: lfo2_sync (id
// 50) in layer 1 is row 125, and stack_width (id 52) in layer 0 is row 51. Global ids ignore the
// layer, so master_tune is row 151 from either layer.
std::uint64_t param_row(std::uint32_t layer, ParamId id) noexcept {
  if (is_patch_param(id)) {
    for (std::size_t i = 0; i < PATCH_ROWS.size(); ++i) {
      if (PATCH_ROWS[i] == id) return static_cast<std::uint64_t>(layer) * PATCH_PARAM_COUNT + i;
    }
  }
  if (is_global_param(id)) return GLOBAL_ROW_OF[index_of(id) - 51];
  mosswork::fatal("every ParamId is either patch or global");
}

namespace {

// ParamId and layer (global rows count as layer 0) of an engine row 0..184.
struct RowId {
  ParamId id;
  std::uint32_t layer;
};

// Works as the inverse of param_row: rows 0–74 belong to layer 0, rows 75–149 to layer 1 (with the
// same ParamIds), and rows 150–184 are global. Row 185 and above gives nullopt.
std::optional<RowId> row_id(std::uint64_t row) noexcept {
  if (row < PATCH_PARAM_COUNT) return RowId{PATCH_ROWS[row], 0};
  if (row < 2 * PATCH_PARAM_COUNT) return RowId{PATCH_ROWS[row - PATCH_PARAM_COUNT], 1};
  if (row < ENGINE_ROW_COUNT) return RowId{GLOBAL_ROWS[row - 2 * PATCH_PARAM_COUNT], 0};
  return std::nullopt;
}

}  // namespace

// Integer parameters arrive from the host counted from their minimum, so min is added back:
// osc1_coarse (min -7) with host value 7 becomes 0. Other kinds, and rows outside the engine, pass
// through unchanged.
float host_to_engine_value(std::uint64_t row, float value) noexcept {
  const auto r = row_id(row);
  if (!r) return value;
  const ParamDef& def = param_def(r->id);
  return def.kind == DefKind::Integer ? value + def.min : value;
}

// Finds the sync toggle's row in the same layer as a rate row: lfo2_rate in layer 1 (row 124)
// gives row 125, and the global delay_time gives delay_sync's row 170. Rows that are not rates,
// and rows out of range, give nullopt.
std::optional<std::uint64_t> sync_switch_row(std::uint64_t row) noexcept {
  const auto r = row_id(row);
  if (!r) return std::nullopt;
  for (const SyncPair& pair : SYNC_PAIRS) {
    if (pair.rate == r->id) return param_row(r->layer, pair.sync);
  }
  return std::nullopt;
}

// Slot depth ids are consecutive from matrix_slot0_depth, so slot 3 maps to matrix_slot3_depth;
// slots at or past MATRIX_SLOTS give nullopt.
std::optional<ParamId> slot_depth_param(std::size_t slot) noexcept {
  if (slot >= MATRIX_SLOTS) return std::nullopt;
  return param_id(index_of(ParamId::matrix_slot0_depth) + slot);
}

namespace {

void append_fixed(std::string& out, float value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec == std::errc{}) {
    out.append(buffer, result.ptr);
  } else {
    // Only values beyond the buffer (never in a definition's range) get here.
    const auto fallback = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    out.append(buffer, fallback.ptr);
  }
}

// Rounds the value to a label index and clamps anything past the end to the last label, so 7.6 on
// a four-label choice shows the fourth label. A choice with no labels gives 0.
std::size_t choice_index(const ParamDef& def, float value) noexcept {
  const auto index = mosswork::saturating_round<std::uint64_t>(value);
  if (def.labels.empty()) return 0;
  return index < def.labels.size() ? static_cast<std::size_t>(index) : def.labels.size() - 1;
}

}  // namespace

// Continuous kinds get three decimals when there is no unit, and two decimals plus a space and the
// unit otherwise: resonance 0.2 reads "0.200" and cutoff 1000 reads "1000.00 Hz". Integers are
// rounded and followed by a space and the unit ("-3 st"). Toggles read On from 0.5 up, and choices
// show their label.
std::string format_value(const ParamDef& def, float value) {
  std::string out;
  switch (def.kind) {
    case DefKind::Linear:
    case DefKind::LogSkew:
    case DefKind::BipolarSkew:
      if (def.unit.empty()) {
        append_fixed(out, value, 3);
      } else {
        append_fixed(out, value, 2);
        out += ' ';
        out += def.unit;
      }
      return out;
    case DefKind::Integer: {
      const auto n = mosswork::saturating_round<std::int64_t>(value);
      char buffer[32];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
      out.append(buffer, result.ptr);
      out += ' ';
      out += def.unit;
      return out;
    }
    case DefKind::Toggle:
      return value >= 0.5f ? "On" : "Off";
    case DefKind::Choice:
      if (def.labels.empty()) return out;
      return std::string(def.labels[choice_index(def, value)]);
  }
  return out;
}

namespace {

namespace portable = tarvik::dsp::portable;

// fmin and fmax return the other operand when one is NaN, so a NaN x becomes 0.
float clamp01(float x) noexcept { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

}  // namespace

// LogSkew with 0 < min < mid < max uses two log segments that meet at mid = 0.5: a cutoff of 800
// Hz sits at 0.5 and 16000 Hz at 1.
float control_position(const ParamDef& def, float v) noexcept {
  const float min = def.min, max = def.max, mid = def.mid;
  if (def.kind == DefKind::LogSkew) {
    if (0.0f < min && min < mid && mid < max) {
      v = std::fmin(std::fmax(v, min), max);
      if (v <= mid) return 0.5f * portable::log(v / min) / portable::log(mid / min);
      return 0.5f + 0.5f * portable::log(v / mid) / portable::log(max / mid);
    }
    // LogSkew ranges that start at 0 use log(v / a + 1) / (2 log q), with q = max / mid - 1 and a
    // = mid / (q - 1). This puts mid at 0.5 and max at 1: portamento_time (mid 0.1, max 0.5) has q
    // = 4 and a = 0.1 / 3, so 0.1 s maps to log 4 / (2 log 4) = 0.5.
    const float q = max / mid - 1.0f;
    const float a = mid / (q - 1.0f);
    return clamp01(portable::log(v / a + 1.0f) / (2.0f * portable::log(q)));
  }
  // BipolarSkew mirrors that curve around 0.5 on |v|: layer_detune (mid 20, max 50) has q = 1.5
  // and a = 40, so 20 ct sits at 0.75, -20 ct at 0.25 and ±50 ct at the ends. The test mid < max /
  // 2 keeps q above 1, so log q stays positive.
  if (def.kind == DefKind::BipolarSkew && 0.0f < mid && mid < 0.5f * max) {
    v = std::fmin(std::fmax(v, -max), max);
    const float q = max / mid - 1.0f;
    const float a = mid / (q - 1.0f);
    const float s = clamp01(portable::log(std::fabs(v) / a + 1.0f) / (2.0f * portable::log(q))) * 0.5f;
    return v < 0.0f ? 0.5f - s : 0.5f + s;
  }
  // Linear, Integer, Toggle and Choice scale straight across min..max; an empty or reversed range
  // gives 0.
  if (min < max) return clamp01((v - min) / (max - min));
  return 0.0f;
}

// Inverts control_position after clamping the position: p = 0.5 returns mid on both LogSkew
// branches. For layer_detune, p = 0.75 gives s = 0.5 and 40 × (1.5 − 1) = 20 ct. The curve
// branches cap their result at max.
float value_at_position(const ParamDef& def, float p) noexcept {
  p = clamp01(p);
  const float min = def.min, max = def.max, mid = def.mid;
  switch (def.kind) {
    case DefKind::LogSkew:
      if (0.0f < min && min < mid && mid < max) {
        if (p <= 0.5f) return min * portable::pow(mid / min, 2.0f * p);
        return mid * portable::pow(max / mid, 2.0f * p - 1.0f);
      } else {
        const float q = max / mid - 1.0f;
        const float a = mid / (q - 1.0f);
        return std::fmin(a * (portable::pow(q, 2.0f * p) - 1.0f), max);
      }
    case DefKind::BipolarSkew:
      if (0.0f < mid && mid < 0.5f * max) {
        const float q = max / mid - 1.0f;
        const float a = mid / (q - 1.0f);
        const float s = std::fabs(p - 0.5f) * 2.0f;
        const float magnitude = std::fmin(a * (portable::pow(q, 2.0f * s) - 1.0f), max);
        return p < 0.5f ? -magnitude : magnitude;
      }
      return min + (max - min) * p;
    // Stepped kinds round to a whole value: osc1_coarse at p = 0.54 gives -7 + 14 × 0.54 = 0.56,
    // which rounds to 1.
    case DefKind::Integer:
    case DefKind::Toggle:
    case DefKind::Choice:
      return std::round(min + (max - min) * p);
    case DefKind::Linear:
      break;
  }
  return min + (max - min) * p;
}

// Turns the rate's control position into an index 0..17 by rounding p × 17, then caps it at the
// last sync division.
std::size_t sync_division_index(const ParamDef& rate_def, float value) noexcept {
  const float p = clamp01(control_position(rate_def, value));
  const auto index = mosswork::saturating_round<std::uint64_t>(p * 17.0f);
  return static_cast<std::size_t>(std::min<std::uint64_t>(index, tarvik::dsp::SYNC_DIVISION_COUNT - 1));
}

// With the toggle below 0.5, or NaN because the test is negated, the free rate is returned.
// Otherwise the free rate's control position picks a division, and the rate is beats per second
// divided by that division's beats. At a tempo of 120, a division of 0.5 beats gives 2 / 0.5 = 4.
float synced_rate(std::span<const float, PARAM_COUNT> values, ParamId rate, ParamId sync, float tempo) noexcept {
  const float free_rate = values[index_of(rate)];
  if (!(values[index_of(sync)] >= 0.5f)) return free_rate;
  const std::size_t index = sync_division_index(param_def(rate), free_rate);
  return (tempo / 60.0f) / tarvik::dsp::SYNC_DIVISIONS[index].beats;
}

// Host indices are laid out as follows: 0–149 are layer rows, 150–184 global rows, 185–376 slot
// fields (2 layers × 16 slots × 6 fields, layer 1 from 281), 377–380 the four switches, and
// 381–394 arpeggiator parameters (7 per layer, layer 1 from 388). Any index above 394 returns t as
// default-initialised.
HostTarget host_target(std::uint64_t index) noexcept {
  HostTarget t;
  if (index < 2 * PATCH_PARAM_COUNT) {
    t.kind = HostParamKind::LayerRow;
    t.layer = index < PATCH_PARAM_COUNT ? 0 : 1;
    t.id = PATCH_ROWS[index % PATCH_PARAM_COUNT];
  } else if (index < ENGINE_ROW_COUNT) {
    t.kind = HostParamKind::GlobalRow;
    t.id = GLOBAL_ROWS[index - 2 * PATCH_PARAM_COUNT];
  } else if (index <= 376) {
    // Each slot takes six consecutive indices: index 300 gives k = 115, which is layer 1, slot 19
    // % 16 = 3 and field value 115 % 6 = 1.
    const std::uint64_t k = index - 185;
    t.kind = HostParamKind::SlotField;
    t.layer = index >= 281 ? 1 : 0;
    t.slot = static_cast<std::uint8_t>((k / 6) % 16);
    t.field = static_cast<SlotField>(k % 6);
  } else if (index <= 380) {
    t.kind = HostParamKind::Switch;
    t.sw = static_cast<EngineSwitch>(index - 377);
  } else if (index <= 394) {
    t.kind = HostParamKind::Arp;
    t.layer = index >= 388 ? 1 : 0;
    t.arp_index = static_cast<std::uint8_t>((index - 381) % 7);
  }
  return t;
}

// Rounds a host value to a byte with saturation: 3.4 gives 3, -2 gives 0 and 300 gives 255.
std::uint8_t host_byte(float value) noexcept {
  const auto n = mosswork::saturating_round<std::int64_t>(value);
  return static_cast<std::uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

}  // namespace korvo
