#pragma once

// korvo-7b's 395 host parameters. Row number = table index = host (CLAP) id.
//
// Layout:
//   0-74     layer 1 ("L1 ..."), 75 rows
//   75-149   layer 2 ("L2 ..."), the same rows in the same order
//   150-184  35 global rows (no prefix)
//   185-376  modulation matrix: row 185 + 96 * layer + 6 * slot + field
//            (fields On, Source, Dest, Curve, Scale By, Scale Curve; slot 0-15)
//   377-380  switches "Layer 2", "Split", "Split Point", "LFO 2 Link"
//   381-394  arpeggiators: row 381 + 7 * layer + field

#include <cstddef>
#include <cstdint>
#include <span>

#include "mosswork-model/param.h"

namespace korvo {

inline constexpr std::size_t PARAM_TABLE_SIZE = 395;
inline constexpr std::uint32_t LAYER_ROW_COUNT = 75;
inline constexpr std::uint32_t FIRST_GLOBAL_ROW = 150;
inline constexpr std::uint32_t GLOBAL_ROW_COUNT = 35;
inline constexpr std::uint32_t FIRST_MATRIX_ROW = 185;
inline constexpr std::uint32_t MATRIX_SLOT_COUNT = 16;
inline constexpr std::uint32_t MATRIX_FIELD_COUNT = 6;
inline constexpr std::uint32_t FIRST_SWITCH_ROW = 377;
inline constexpr std::uint32_t FIRST_ARP_ROW = 381;
inline constexpr std::uint32_t ARP_ROW_COUNT = 7;

// Row of a layer parameter (layer 0 or 1, r below 75).
constexpr std::uint32_t layer_row(std::uint32_t layer, std::uint32_t r) { return layer * LAYER_ROW_COUNT + r; }
// Row of a matrix slot field (layer 0 or 1, slot 0-15, field 0-5).
constexpr std::uint32_t matrix_row(std::uint32_t layer, std::uint32_t slot, std::uint32_t field) {
  return FIRST_MATRIX_ROW + 96 * layer + MATRIX_FIELD_COUNT * slot + field;
}
// Row of an arpeggiator field (layer 0 or 1, field 0-6).
constexpr std::uint32_t arp_row(std::uint32_t layer, std::uint32_t field) {
  return FIRST_ARP_ROW + ARP_ROW_COUNT * layer + field;
}

// The whole table, built once on first use (thread-safe), valid for the life
// of the process.
std::span<const mosswork::ParamSpec> param_table();

}  // namespace korvo
