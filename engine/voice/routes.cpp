/*
 * Turns a layer's matrix slots into a compact route list and evaluates a route's curve and scale
 * factor. compile_routes keeps only the usable slots. It converts their 1-based source,
 * destination and scale-by numbers to 0-based indices and pre-multiplies depth by DEST_SCALE.
 * route_curve shapes a source value; route_scale turns a scaling source value into a factor
 * clamped to 0..1.
 */
#include "engine/voice/routes.h"

#include "support/convert.h"
#include "support/fatal.h"

#include <cmath>

namespace korvo {

// Rows 1..3 map to classes 3..1. Any other row gives class 1 (the (v + 1) / 2 remap) for a bipolar
// scale-by source, and class 0 otherwise.
std::uint8_t scale_class_of(std::uint8_t row, std::uint8_t scale_by) noexcept {
  switch (row) {
    case 1:
      return 3;
    case 2:
      return 2;
    case 3:
      return 1;
    default:
      return is_bipolar_source(scale_by) ? 1 : 0;
  }
}

void compile_routes(RouteList& list, const std::array<Slot, MATRIX_SLOTS>& slots) noexcept {
  list.count = 0;
  for (const Slot& slot : slots) {
    if (slot.on != 1 || slot.source == 0 || slot.dest == 0 || slot.depth == 0.0f) continue;
    if (!mosswork::is_finite(slot.depth)) continue;
    if (slot.source > MOD_SOURCE_COUNT || slot.dest > MOD_DEST_COUNT) continue;
    if (list.count >= MATRIX_SLOTS) mosswork::fatal("more matrix routes than slots");
    // Pitch depth is cubed, which keeps its sign and makes small depths finer: depth 0.5 becomes
    // 0.125, depth -0.5 becomes -0.125.
    const float d = slot.dest == static_cast<std::uint8_t>(ModDest::Pitch) ? slot.depth * slot.depth * slot.depth
                                                                            : slot.depth;
    Route& r = list.routes[list.count++];
    r.amount = d * DEST_SCALE[slot.dest - 1];
    r.source = static_cast<std::uint8_t>(slot.source - 1);
    r.dest = static_cast<std::uint8_t>(slot.dest - 1);
    r.curve_row = slot.curve_row;
    r.scale_class = scale_class_of(slot.scale_curve_row, slot.scale_by);
    r.curve_col = slot.curve_col;
    r.scale_curve_col = slot.scale_curve_col;
    const bool scaled = slot.scale_by >= 1 && slot.scale_by <= MOD_SOURCE_COUNT;
    r.has_scale = scaled ? 1 : 0;
    r.scale = scaled ? static_cast<std::uint8_t>(slot.scale_by - 1) : 0;
  }
}

float route_scale(float v, std::uint8_t scale_class, std::uint8_t col) noexcept {
  switch (scale_class) {
    case 1:
      v = (v + 1.0f) / 2.0f;
      break;
    case 2:
      v = std::fabs(v);
      break;
    case 3:
      v = 2.0f * v - 1.0f;
      break;
    default:
      break;
  }
  // v != v holds only for NaN, which becomes 0. For example, class 3 on v = 0.2 gives -0.6, which
  // clamps to 0.
  v = v != v ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
  if (col == 1) return v * v;
  if (col == 2) return std::sqrt(v);
  return v;
}

float route_curve(float x, std::uint8_t row, std::uint8_t col) noexcept {
  switch (row) {
    case 1:
      x = 2.0f * x - 1.0f;
      break;
    case 2:
      x = std::fabs(x);
      break;
    case 3:
      x = (x + 1.0f) / 2.0f;
      break;
    default:
      break;
  }
  if (col == 1) return x * std::fabs(x);
  if (col == 2) return std::copysign(std::sqrt(std::fabs(x)), x);
  return x;
}

}  // namespace korvo
