#pragma once

// A layer's modulation matrix as a table over the page area: one row per slot with its
// switch, number, source, destination, depth, curves and a clear button. Choosing a first
// source switches an idle slot on; a row is dim while its slot does nothing.

#include <cstdint>
#include <memory>

#include "mosswork/editor_state.h"
#include "mosswork/overlays/table.h"
#include "product/editor/curve_pictures.h"

namespace korvo {

// The panels of the two matrix buttons (controls 12 and 101).
void register_matrix_panels(mosswork::EditorState& state);

std::unique_ptr<mosswork::Table> open_matrix(std::uint32_t layer, mosswork::EditorState& state);

mosswork::Row matrix_row_cells(std::uint32_t layer, std::uint32_t slot, const std::shared_ptr<CurvePainter>& curves);

// The Source setter: a first source for a switched-off slot also switches it on.
void assign_matrix_source(mosswork::ModelHandle model, std::uint32_t layer, std::uint32_t slot, float choice);

// A slot is dim while it is off (or not a number), has no source or has no destination.
bool matrix_row_inactive(std::uint32_t layer, std::uint32_t slot, const mosswork::Model& model);

// Where a matrix table of `rows` shown rows sits in a page area, and how many rows fit.
std::uint32_t matrix_rows_that_fit(const mosswork::DesignRect& area);
mosswork::DesignRect matrix_rect(const mosswork::DesignRect& area);

}  // namespace korvo
