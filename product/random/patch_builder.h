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
inline constexpr float SINE = 0, TRIANGLE = 1, SAW = 2, PULSE = 3;                  // oscillator waves
inline constexpr float XMOD_OFF = 0, XMOD_SYNC = 1, XMOD_FM = 2, XMOD_RING1 = 3, XMOD_RING2 = 4;
inline constexpr float FILTER_LP = 0, FILTER_HP = 1, FILTER_BP = 2, FILTER_NOTCH = 3;
inline constexpr float SLOPE_12 = 0, SLOPE_24 = 1;
inline constexpr float SHAPE_LIN = 0, SHAPE_EXP = 1;                                 // envelopes
inline constexpr float NOISE_WHITE = 0, NOISE_PINK = 1;
inline constexpr float LFO_SINE = 0, LFO_TRI = 1, LFO_SAW_UP = 2, LFO_SAW_DOWN = 3, LFO_SQUARE = 4, LFO_SH = 5;
inline constexpr float POLY = 0, SOLO = 1;
inline constexpr float DISTRIB_GEO = 1, DISTRIB_RND = 2;
// Octave and coarse rows count from -4 octaves and -7 semitones.
inline constexpr int OCTAVE_ZERO = 4, COARSE_ZERO = 7;
}  // namespace host_value

// Arpeggiator fields of a layer, in row order.
enum class ArpField : std::uint8_t { On = 0, Hold, Mode, Octaves, Rate, Gate, Swing };

inline constexpr std::uint64_t FIRST_RECIPE_SLOT = 3;  // slots 1 to 3 keep their default routes

struct PatchBuilder {
  std::uint64_t layer;
  std::vector<float> values;
  std::uint64_t& rng;
  std::uint64_t next_slot = FIRST_RECIPE_SLOT;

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
inline constexpr std::uint64_t LAYER2_SWITCH_ROW = 377;

}  // namespace korvo
