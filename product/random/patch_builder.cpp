/*
 * Maps a layer's parameters, matrix-slot fields and arpeggiator fields to rows of the flat host
 * array, and gives PatchBuilder writable references into its own values through those rows, always
 * for the builder's layer.
 */
#include "product/random/patch_builder.h"

#include <array>

#include "support/fatal.h"

namespace korvo {
namespace {

// Marks an id with no layer row; it is the largest uint16_t, so it cannot clash with a real index
// into PATCH_ROWS.
constexpr std::uint16_t NO_ROW = 0xFFFF;

// Layer-1 row of every ParamId (no_row for the globals); the recipes look rows
// up often, so the table search runs once.
const std::array<std::uint16_t, PARAM_COUNT>& layer_rows() {
  // Built on first use only; later calls return the same table.
  static const std::array<std::uint16_t, PARAM_COUNT> rows = [] {
    std::array<std::uint16_t, PARAM_COUNT> r;
    r.fill(NO_ROW);
    // Ids absent from PATCH_ROWS keep NO_ROW; if an id appeared twice, its last position would
    // win.
    for (std::size_t i = 0; i < PATCH_ROWS.size(); ++i) r[index_of(PATCH_ROWS[i])] = static_cast<std::uint16_t>(i);
    return r;
  }();
  return rows;
}

}  // namespace

std::uint64_t patch_row(std::uint64_t layer, ParamId id) {
  const std::uint16_t row = layer_rows()[index_of(id)];
  // Any id that is not a layer row, such as a global, stops here through mosswork::fatal rather
  // than returning a row.
  if (row == NO_ROW) mosswork::fatal("korvo-7b has 395 params");
  // Layer 1 starts PATCH_PARAM_COUNT rows after layer 0, so row 10 on layer 1 is PATCH_PARAM_COUNT
  // + 10.
  return layer * PATCH_PARAM_COUNT + row;
}

std::uint64_t slot_row(std::uint64_t layer, std::uint64_t slot, SlotField field) noexcept {
  // Each slot takes 6 rows and each layer 96 (16 slots × 6). Layer 1, slot 2, field 0 gives 185 +
  // 96 + 12 = 293.
  return 185 + 96 * layer + 6 * slot + static_cast<std::uint64_t>(field);
}

std::uint64_t arp_field_row(std::uint64_t layer, ArpField field) noexcept {
  // Seven rows per layer; layer 1's Swing (6) gives 381 + 7 + 6 = 394, the last of the 395 rows.
  return 381 + 7 * layer + static_cast<std::uint64_t>(field);
}

float& PatchBuilder::operator[](ParamId id) { return values[patch_row(layer, id)]; }

float& PatchBuilder::slot(std::uint64_t s, SlotField field) { return values[slot_row(layer, s, field)]; }

float& PatchBuilder::slot_depth(std::uint64_t s) {
  const auto id = slot_depth_param(s);
  // Fails when slot_depth_param returns no id for `s`.
  if (!id) mosswork::fatal("16 slots have depths");
  return (*this)[*id];
}

float& PatchBuilder::arp(ArpField field) { return values[arp_field_row(layer, field)]; }

}  // namespace korvo
