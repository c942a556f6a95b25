#pragma once

// A layer's matrix slots compiled into routes, and the evaluation of a route's
// curves. The layer compiles once per render call; its four banks read the list.

#include "engine/params/matrix_slot.h"

#include <array>
#include <cstdint>

namespace korvo {

// Amount per unit of depth, by destination 1..15 (index dest - 1).
inline constexpr std::array<float, MOD_DEST_COUNT> DEST_SCALE = {
    12.0f, 48.0f, 0.5f, 48.0f, 1.0f, 1.0f, 4.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f,
};

struct Route {
  float amount = 0.0f;
  std::uint8_t source = 0;  // source - 1
  std::uint8_t dest = 0;    // dest - 1
  std::uint8_t curve_row = 0;
  std::uint8_t scale_class = 0;
  std::uint8_t curve_col = 0;
  std::uint8_t scale_curve_col = 0;
  std::uint8_t has_scale = 0;
  std::uint8_t scale = 0;  // scale_by - 1
};

struct RouteList {
  std::array<Route, MATRIX_SLOTS> routes{};
  std::uint64_t count = 0;
};

// A lane's twelve modulation source values, in ModSource order 1..12 (index source - 1).
using ModSources = std::array<float, MOD_SOURCE_COUNT>;

// Fills `list` from the layer's slots: a slot counts when it is on, has a source and a
// destination and a non-zero depth. A depth that is not finite never counts.
void compile_routes(RouteList& list, const std::array<Slot, MATRIX_SLOTS>& slots) noexcept;

// The scale factor s of a scaling source value v, by scale class and curve column.
float route_scale(float v, std::uint8_t scale_class, std::uint8_t scale_curve_col) noexcept;

// The curve y of a source value x, by curve row and column.
float route_curve(float x, std::uint8_t curve_row, std::uint8_t curve_col) noexcept;

// Scale class of a slot's scale curve row for its scale-by source.
std::uint8_t scale_class_of(std::uint8_t scale_curve_row, std::uint8_t scale_by) noexcept;

}  // namespace korvo
