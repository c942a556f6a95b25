/*
 * Fills in the display names for modulation sources, destinations and curves, decodes host values
 * into slot fields, and builds a layer's default patch with three routes whose depths are also
 * written into the depth parameters.
 */
#include "engine/params/matrix_slot.h"

#include <bit>
#include <cmath>

namespace korvo {

// Sized one past the source count so that a source value indexes its own name directly; index 0 is
// the entry for none.
const std::array<std::string_view, MOD_SOURCE_COUNT + 1> MOD_SOURCE_NAMES = {
    "\xE2\x80\x94", "Env 1", "Env 2", "LFO 1", "LFO 2", "Velocity", "Key",
    "Mod Wheel", "Pitch Wheel", "Aftertouch", "Note Rnd", "Spread", "Stack Pos",
};

const std::array<std::string_view, MOD_DEST_COUNT + 1> MOD_DEST_NAMES = {
    "\xE2\x80\x94", "Pitch", "Cross Mod Sweep", "PWM (Both)", "Cutoff", "Resonance", "Amp", "Cross Mod Amt",
    "Pan", "Osc 1 PWM", "Osc 2 PWM", "Env 1 Scale", "Env 2 Scale", "LFO 1 Rate", "Env 1 Sustain",
    "Env 2 Sustain",
};

const std::array<std::string_view, 12> MOD_CURVE_NAMES = {
    "Lin", "Exp", "Log", "Bipolar", "Bipolar Exp", "Bipolar Log",
    "Abs", "Abs Exp", "Abs Log", "Unipolar", "Unipolar Exp", "Unipolar Log",
};

namespace {

// Values outside 1..MOD_SOURCE_COUNT become 0 (none), so a host value of 0 or 13 clears the
// source.
std::uint8_t source_of(std::uint8_t n) noexcept { return n >= 1 && n <= MOD_SOURCE_COUNT ? n : 0; }

// Splits a curve index into row = n / 3 and column = n % 3, the inverse of mod_curve_index: 7
// gives row 2, column 1 ("Abs Exp"). Anything above 11 falls back to row 0, column 0.
void set_curve(std::uint8_t n, std::uint8_t& row, std::uint8_t& col) noexcept {
  if (n <= 11) {
    row = static_cast<std::uint8_t>(n / 3);
    col = static_cast<std::uint8_t>(n % 3);
  } else {
    row = 0;
    col = 0;
  }
}

}  // namespace

void apply_slot_field(Slot& slot, SlotField field, float value) noexcept {
  const std::uint8_t n = host_byte(value);
  switch (field) {
    case SlotField::On:
      // On reads the raw value rather than the rounded byte, so any value from 0.5 up switches the
      // slot on.
      slot.on = value >= 0.5f ? 1 : 0;
      break;
    case SlotField::Source:
      slot.source = source_of(n);
      break;
    case SlotField::Dest:
      slot.dest = n >= 1 && n <= MOD_DEST_COUNT ? n : 0;
      break;
    case SlotField::Curve:
      set_curve(n, slot.curve_row, slot.curve_col);
      break;
    case SlotField::ScaleBy:
      slot.scale_by = source_of(n);
      break;
    case SlotField::ScaleCurve:
      set_curve(n, slot.scale_curve_row, slot.scale_curve_col);
      break;
  }
}

LayerPatch default_patch() noexcept {
  LayerPatch patch;
  for (std::size_t id = 0; id < PARAM_COUNT; ++id) patch.values[id] = PARAM_DEFS[id].default_value;
  auto route = [](ModSource source, ModDest dest, float depth) {
    Slot s;
    s.on = 1;
    s.source = static_cast<std::uint8_t>(source);
    s.dest = static_cast<std::uint8_t>(dest);
    s.depth = depth;
    return s;
  };
  patch.slots[0] = route(ModSource::Env2, ModDest::Amp, 1.0f);
  patch.slots[1] = route(ModSource::Lfo1, ModDest::Pitch, std::bit_cast<float>(std::uint32_t{0x3E24C7B0}));
  patch.slots[2] = route(ModSource::Spread, ModDest::Pan, 1.0f);
  // Writes each slot's depth into its depth parameter, clamped to that definition's range, so the
  // values and the slots agree; slots without a route keep depth 0.
  for (std::size_t s = 0; s < MATRIX_SLOTS; ++s) {
    const ParamDef& def = PARAM_DEFS[index_of(ParamId::matrix_slot0_depth) + s];
    patch.values[index_of(ParamId::matrix_slot0_depth) + s] =
        std::fmin(std::fmax(patch.slots[s].depth, def.min), def.max);
  }
  return patch;
}

}  // namespace korvo
