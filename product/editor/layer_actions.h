#pragma once

// Whole-layer and whole-slot edits, each one undo step of one gesture per parameter, so
// the host sees ordinary gestures and one undo restores the layer or slot.

#include <array>
#include <cstdint>

#include "mosswork-model/model.h"

namespace korvo {

inline constexpr std::size_t LAYER_PARAMS_COUNT = 178;

// A layer's parameters in the order layer actions visit them: its 75 rows, its 16 matrix
// slots field by field, its 7 arpeggiator rows.
std::array<std::uint32_t, LAYER_PARAMS_COUNT> layer_params(std::uint32_t layer);

// Begin, set, end: one gesture the host sees and one undo entry.
void one_gesture(mosswork::ModelHandle model, std::uint32_t param, float value);

// Layer 1's sound onto layer 2 (keeping layer 2's level, mute and pan), layer 2 detuned by
// 6 cents and switched on.
void copy_layer_1_to_2(mosswork::ModelHandle model);
// Every parameter of one layer back to its default.
void reset_layer(mosswork::ModelHandle model, std::uint32_t layer);
// A matrix slot's six fields and its depth to 0.
void clear_matrix_slot(mosswork::ModelHandle model, std::uint32_t layer, std::uint32_t slot);

}  // namespace korvo
