#pragma once

// The engine's own parameter table and its mapping from the host's 395
// parameter indices. Everything here is static data or pure functions: the
// editor thread uses it as freely as the audio thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvo {

// How a definition's value behaves on a control.
enum class DefKind : std::uint32_t {
  Linear = 0,       // continuous, linear between minimum and maximum
  LogSkew = 1,      // continuous, `mid` sits at the middle of the control
  BipolarSkew = 2,  // signed, `mid` sits a quarter of the control from the centre
  Integer = 3,      // whole numbers; the host counts them from 0
  Toggle = 4,       // off below 0.5, on from 0.5
  Choice = 5,       // an index into `labels`
};

struct ParamDef {
  std::string_view key;   // stable lower-case identifier
  std::string_view name;  // display name
  DefKind kind;
  float mid;              // taper centre of the skewed kinds, else 0
  std::string_view unit;  // may be empty; empty for Choice
  std::span<const std::string_view> labels;  // Choice only
  float min;
  float max;
  float default_value;
};

// The engine's 110 parameter identities; the value is the index into PARAM_DEFS.
enum class ParamId : std::uint8_t {
  osc1_wave, osc1_coarse, osc1_fine, osc1_octave, osc1_level, osc1_pw, osc1_free_run,
  osc2_wave, osc2_coarse, osc2_fine, osc2_octave, osc2_level, osc2_pw, osc2_free_run,
  sub_level, cross_mod_type, cross_mod_amount, noise_level, noise_color,
  cutoff, resonance, drive, filter_mode, filter_slope, hpf_cutoff, filter_key_track, cutoff_tuned,
  env1_attack, env1_decay, env1_sustain, env1_release, env1_shape,
  env2_attack, env2_decay, env2_sustain, env2_release, env2_shape,
  amp_env_bypass, layer_level, layer_mute, layer_pan, layer_detune,
  lfo1_shape, lfo1_rate, lfo1_sync, lfo1_delay_time, lfo1_fade, lfo1_free_run,
  lfo2_shape, lfo2_rate, lfo2_sync,
  pitch_bend_range,
  stack_width, voice_mode, legato, unison_detune, portamento_time, spread, stack_phase, stack_distrib,
  master_tune, master_volume, master_drift, limiter_on, quality,
  chorus_on, chorus_rate, chorus_depth, chorus_mix,
  phaser_on, phaser_rate, phaser_depth, phaser_fb, phaser_mix, phaser_stereo,
  delay_on, delay_time, delay_feedback, delay_mix, delay_sync, delay_pingpong,
  reverb_on, reverb_size, reverb_decay, reverb_damp, reverb_mix,
  dynamics_on, dynamics_threshold, dynamics_ratio, dynamics_attack, dynamics_release,
  dynamics_makeup, dynamics_drive, dynamics_mix,
  matrix_slot0_depth, matrix_slot1_depth, matrix_slot2_depth, matrix_slot3_depth,
  matrix_slot4_depth, matrix_slot5_depth, matrix_slot6_depth, matrix_slot7_depth,
  matrix_slot8_depth, matrix_slot9_depth, matrix_slot10_depth, matrix_slot11_depth,
  matrix_slot12_depth, matrix_slot13_depth, matrix_slot14_depth, matrix_slot15_depth,
};

inline constexpr std::size_t PARAM_COUNT = 110;
inline constexpr std::size_t PATCH_PARAM_COUNT = 75;
inline constexpr std::size_t GLOBAL_PARAM_COUNT = 35;
inline constexpr std::size_t HOST_PARAM_COUNT = 395;
inline constexpr std::size_t ENGINE_ROW_COUNT = 185;  // host indices that carry a ParamId
inline constexpr std::size_t MATRIX_SLOTS = 16;

constexpr std::size_t index_of(ParamId id) noexcept { return static_cast<std::size_t>(id); }
constexpr ParamId param_id(std::size_t index) noexcept { return static_cast<ParamId>(index); }

extern const std::array<ParamDef, PARAM_COUNT> PARAM_DEFS;
extern const std::array<ParamDef, 7> ARP_PARAM_DEFS;

inline const ParamDef& param_def(ParamId id) noexcept { return PARAM_DEFS[index_of(id)]; }

// The patch identities (each layer has its own value) in layer row order; entry i
// is the ParamId of layer row i. LAYER_PARAM_IDS is the editor's name for it.
extern const std::array<ParamId, PATCH_PARAM_COUNT> PATCH_ROWS;
inline const std::array<ParamId, PATCH_PARAM_COUNT>& LAYER_PARAM_IDS = PATCH_ROWS;
// The global identities (one value for both layers) in row order, rows 150..184.
extern const std::array<ParamId, GLOBAL_PARAM_COUNT> GLOBAL_ROWS;
// Engine row of each global identity, indexed by id - 51 (entries for 52..59 are 0, unused).
extern const std::array<std::uint8_t, 43> GLOBAL_ROW_OF;

struct SyncPair {
  ParamId rate;
  ParamId sync;
};
extern const std::array<SyncPair, 3> SYNC_PAIRS;

bool is_patch_param(ParamId id) noexcept;
bool is_global_param(ParamId id) noexcept;

// Host index of (layer 0 or 1, id). A global id gives its row whatever the layer.
std::uint64_t param_row(std::uint32_t layer, ParamId id) noexcept;

// Engine value of a host value: Integer rows (counted from 0 by the host) get their
// minimum added; every other row, and every index above 184, passes unchanged.
float host_to_engine_value(std::uint64_t row, float value) noexcept;

// For the rate rows of LFO 1, LFO 2 (each layer) and the delay, the row of the matching
// sync switch; nothing for every other row.
std::optional<std::uint64_t> sync_switch_row(std::uint64_t row) noexcept;

// ParamId of a matrix slot's depth: slots 0..15, nothing beyond.
std::optional<ParamId> slot_depth_param(std::size_t slot) noexcept;

// Display text of an engine value under a definition ("440.00 Hz", "0.800", "-1 oct", "On", "Notch").
std::string format_value(const ParamDef& def, float value);

// The 0..1 position a control shows for a value under a definition.
float control_position(const ParamDef& def, float value) noexcept;

// Value of a definition at a 0..1 control position (the inverse of control_position
// for the continuous kinds; the stepped kinds round to their nearest step).
float value_at_position(const ParamDef& def, float position) noexcept;

// A tempo-synced rate in Hz: with the sync switch on, the rate's control position
// picks one of the 18 tempo divisions (left half the long ones); with it off, the
// free rate passes unchanged. `values` is a layer's value array by ParamId.
float synced_rate(std::span<const float, PARAM_COUNT> values, ParamId rate, ParamId sync, float tempo) noexcept;

// Index 0..17 of the tempo division a synced rate control at this value picks.
std::size_t sync_division_index(const ParamDef& rate_def, float value) noexcept;

// ---- Host index layout -------------------------------------------------------------

enum class HostParamKind : std::uint8_t {
  LayerRow,    // a patch identity of one layer (rows 0..149)
  GlobalRow,   // a global identity shared by both layers (rows 150..184)
  SlotField,   // one of six fields of a matrix slot (185..376)
  Switch,      // Layer 2, Split, Split Point, LFO 2 Link (377..380)
  Arp,         // one of seven arpeggiator parameters of a layer (381..394)
  None,        // 395 and above
};

enum class SlotField : std::uint8_t { On = 0, Source = 1, Dest = 2, Curve = 3, ScaleBy = 4, ScaleCurve = 5 };
enum class EngineSwitch : std::uint8_t { Layer2 = 0, Split = 1, SplitPoint = 2, Lfo2Link = 3 };

// Where a host parameter index lands in the engine.
struct HostTarget {
  HostParamKind kind = HostParamKind::None;
  std::uint8_t layer = 0;  // LayerRow, SlotField, Arp
  ParamId id{};            // LayerRow, GlobalRow
  std::uint8_t slot = 0;   // SlotField
  SlotField field{};       // SlotField
  EngineSwitch sw{};       // Switch
  std::uint8_t arp_index = 0;  // Arp: index into ARP_PARAM_DEFS
};

HostTarget host_target(std::uint64_t index) noexcept;

// Value of a host slot field or switch as a byte: rounded half away from zero, then
// held to 0..255 (NaN gives 0).
std::uint8_t host_byte(float value) noexcept;

}  // namespace korvo
