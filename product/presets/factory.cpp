/*
 * Builds the built-in preset table once, on first call, and returns it as a span over a
 * function-local static. Each row pairs a category and name from ENTRIES with the embedded text at
 * the same index. The pairing is by position only, so ENTRIES must stay in the order of the
 * embedded texts.
 */
#include "product/presets/factory.h"

#include <array>
#include <string_view>

#include "product/presets/embedded_texts.h"

namespace korvo {
namespace {

struct Entry {
  std::string_view category;
  std::string_view name;
};

// Table order: stepping order, and the browser's order of first-seen categories.
constexpr Entry ENTRIES[FACTORY_PRESET_COUNT] = {
    {"Bass", "Filter Envelope Bass"}, {"Bass", "Ladder Bass"},        {"Bass", "Wide Sub"},
    {"Dual", "Dual Layer Pad"},       {"Dual", "Dual Locked Sweep"},  {"Keys", "Phase Mod Bell"},
    {"Lead", "Sync Lead"},            {"Lead", "Unlocked PWM"},       {"Lead", "Wheel Vibrato Lead"},
    {"Lead", "Wide Unison Lead"},     {"Pad", "Drifting Pad"},        {"Pad", "Pressure Pad"},
    {"Pad", "PWM Strings"},           {"Split", "Split Arp and Pad"}, {"Split", "Split Bass and Lead"},
};

std::array<mosswork::FactoryPreset, FACTORY_PRESET_COUNT> build_table() {
  std::array<mosswork::FactoryPreset, FACTORY_PRESET_COUNT> table;
  for (std::size_t i = 0; i < FACTORY_PRESET_COUNT; ++i) {
    const factory_texts::Text& text = factory_texts::texts[i];
    // The text is a view straight into the embedded bytes, so no copy is made.
    table[i] = {ENTRIES[i].category, ENTRIES[i].name,
                std::string_view(reinterpret_cast<const char*>(text.data), text.size)};
  }
  return table;
}

}  // namespace

std::span<const mosswork::FactoryPreset> factory_presets() {
  static const std::array<mosswork::FactoryPreset, FACTORY_PRESET_COUNT> table = build_table();
  return table;
}

}  // namespace korvo
