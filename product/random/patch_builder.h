#pragma once

// The state a random recipe works on: one layer of a 395-value host array,
// the caller's generator and the next matrix slot a route goes to. Values are
// host values (choices as label indices, integers counted from their minimum).

#include <cstdint>
#include <vector>

#include "engine/params/matrix_slot.h"
#include "engine/params/params.h"

namespace korvo {

// Matrix curves by host value.
enum class ModCurve : std::uint8_t {
  Lin = 0, Exp, Log, Bipolar, BipolarExp, BipolarLog, Abs, AbsExp, AbsLog, Unipolar, UnipolarExp, UnipolarLog,
};

// Host values of the choices the recipes write.
namespace host_value {
inline constexpr float sine = 0, triangle = 1, saw = 2, pulse = 3;                  // oscillator waves
inline constexpr float xmod_off = 0, xmod_sync = 1, xmod_fm = 2, xmod_ring1 = 3, xmod_ring2 = 4;
inline constexpr float filter_lp = 0, filter_hp = 1, filter_bp = 2, filter_notch = 3;
inline constexpr float slope_12 = 0, slope_24 = 1;
inline constexpr float shape_lin = 0, shape_exp = 1;                                 // envelopes
inline constexpr float noise_white = 0, noise_pink = 1;
inline constexpr float lfo_sine = 0, lfo_tri = 1, lfo_saw_up = 2, lfo_saw_down = 3, lfo_square = 4, lfo_sh = 5;
inline constexpr float poly = 0, solo = 1;
inline constexpr float distrib_geo = 1, distrib_rnd = 2;
// Octave and coarse rows count from -4 octaves and -7 semitones.
inline constexpr int octave_zero = 4, coarse_zero = 7;
}  // namespace host_value

// Arpeggiator fields of a layer, in row order.
enum class ArpField : std::uint8_t { On = 0, Hold, Mode, Octaves, Rate, Gate, Swing };

inline constexpr std::uint64_t first_recipe_slot = 3;  // slots 1 to 3 keep their default routes

struct PatchBuilder {
  std::uint64_t layer;
  std::vector<float> values;
  std::uint64_t& rng;
  std::uint64_t next_slot = first_recipe_slot;

  // A patch parameter of the target layer.
  float& operator[](ParamId id);
  // A field of matrix slot `slot` (0-15) of the target layer.
  float& slot(std::uint64_t slot, SlotField field);
  // The depth parameter of matrix slot `slot` (0-15).
  float& slot_depth(std::uint64_t slot);
  float& arp(ArpField field);
};

// Host row of a patch parameter of a layer; a global id is a broken table.
std::uint64_t patch_row(std::uint64_t layer, ParamId id);
std::uint64_t slot_row(std::uint64_t layer, std::uint64_t slot, SlotField field) noexcept;
std::uint64_t arp_field_row(std::uint64_t layer, ArpField field) noexcept;
inline constexpr std::uint64_t layer2_switch_row = 377;

}  // namespace korvo
