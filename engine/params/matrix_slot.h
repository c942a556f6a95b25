#pragma once

// A layer's modulation matrix slots as the parameter mapping writes them, the
// names of their sources, destinations and curves, and the default patch of a
// layer. Pure data: the editor thread uses it too.

#include "engine/params/params.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace korvo {

// One matrix slot. Source and scale-by are ModSource values (0 none, 1..12),
// dest a ModDest value (0 none, 1..15), curves a row 0..3 and a column 0..2.
struct Slot {
  float depth = 0.0f;  // -1..1, the slot's depth parameter
  std::uint8_t dest = 0;
  std::uint8_t source = 0;
  std::uint8_t scale_by = 0;
  std::uint8_t curve_row = 0;
  std::uint8_t scale_curve_row = 0;
  std::uint8_t curve_col = 0;
  std::uint8_t scale_curve_col = 0;
  std::uint8_t on = 0;

  friend bool operator==(const Slot&, const Slot&) = default;
};

enum class ModSource : std::uint8_t {
  None = 0, Env1, Env2, Lfo1, Lfo2, Velocity, Key, ModWheel, PitchWheel, Aftertouch, NoteRnd, Spread, StackPos,
};
enum class ModDest : std::uint8_t {
  None = 0, Pitch, CrossModSweep, PwmBoth, Cutoff, Resonance, Amp, CrossModAmt, Pan, Osc1Pwm, Osc2Pwm,
  Env1Scale, Env2Scale, Lfo1Rate, Env1Sustain, Env2Sustain,
};

inline constexpr std::size_t MOD_SOURCE_COUNT = 12;
inline constexpr std::size_t MOD_DEST_COUNT = 15;

// Bipolar sources (-1..1) as a bit mask over source - 1: LFO 1, LFO 2, Pitch Wheel, Spread, Stack Pos.
inline constexpr std::uint32_t BIPOLAR_SOURCES = 0xC8C;
constexpr bool is_bipolar_source(std::uint8_t source) noexcept {
  return source >= 1 && source <= MOD_SOURCE_COUNT && ((BIPOLAR_SOURCES >> (source - 1)) & 1u) != 0;
}

// Choice texts by value (index 0 is "—").
extern const std::array<std::string_view, MOD_SOURCE_COUNT + 1> MOD_SOURCE_NAMES;
extern const std::array<std::string_view, MOD_DEST_COUNT + 1> MOD_DEST_NAMES;
// Curve names by index = 3 * row + column.
extern const std::array<std::string_view, 12> MOD_CURVE_NAMES;

constexpr std::uint8_t mod_curve_index(std::uint8_t row, std::uint8_t col) noexcept {
  return static_cast<std::uint8_t>(3 * row + col);
}

// Writes one host slot field (a plain host value) into a slot; the depth is not a
// field (it is the layer row of the slot's depth parameter).
void apply_slot_field(Slot& slot, SlotField field, float value) noexcept;

// What a layer is built from: its 16 slots and its 110 values by ParamId.
struct LayerPatch {
  std::array<Slot, MATRIX_SLOTS> slots{};
  std::array<float, PARAM_COUNT> values{};
};

LayerPatch default_patch() noexcept;

}  // namespace korvo
