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

inline constexpr std::size_t param_count = 395;
inline constexpr std::uint32_t layer_row_count = 75;
inline constexpr std::uint32_t first_global_row = 150;
inline constexpr std::uint32_t global_row_count = 35;
inline constexpr std::uint32_t first_matrix_row = 185;
inline constexpr std::uint32_t matrix_slot_count = 16;
inline constexpr std::uint32_t matrix_field_count = 6;
inline constexpr std::uint32_t first_switch_row = 377;
inline constexpr std::uint32_t first_arp_row = 381;
inline constexpr std::uint32_t arp_row_count = 7;

// Row of a layer parameter (layer 0 or 1, r below 75).
constexpr std::uint32_t layer_row(std::uint32_t layer, std::uint32_t r) { return layer * layer_row_count + r; }
// Row of a matrix slot field (layer 0 or 1, slot 0-15, field 0-5).
constexpr std::uint32_t matrix_row(std::uint32_t layer, std::uint32_t slot, std::uint32_t field) {
  return first_matrix_row + 96 * layer + matrix_field_count * slot + field;
}
// Row of an arpeggiator field (layer 0 or 1, field 0-6).
constexpr std::uint32_t arp_row(std::uint32_t layer, std::uint32_t field) {
  return first_arp_row + arp_row_count * layer + field;
}

// The whole table, built once on first use (thread-safe), valid for the life
// of the process.
std::span<const mosswork::ParamSpec> param_table();

}  // namespace korvo
