/*
 * Builds each layer's matrix table. open_matrix makes one row per slot from matrix_row_cells,
 * sizes the table from the first page group's region and shares one CurvePainter among all the
 * rows' curve cells. Cells read and write the slot's consecutive rows starting at
 * matrix_row(layer, slot, 0), with the depth in a separate row found through slot_depth_param. The
 * Source setter and the clear button go through the layer actions, so their edits are gestures.
 */
#include "product/editor/matrix_view.h"

#include <algorithm>
#include <cmath>

#include "product/editor/binding_types.h"
#include "product/editor/layer_actions.h"
#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

constexpr float TABLE_WIDTH = 744.0f;

std::vector<mosswork::Column> matrix_columns() {
  return {{"On", 26}, {"#", 22}, {"Source", 96}, {"Dest", 110}, {"Depth", 120},
          {"Curve", 124}, {"Scale By", 96}, {"Scale Curve", 124}, {"", 24}};
}

}  // namespace

bool matrix_row_inactive(std::uint32_t layer, std::uint32_t slot, const mosswork::Model& model) {
  const std::uint32_t on = matrix_row(layer, slot, 0);
  // Negated comparisons make a NaN in any of the three rows count as inactive.
  return !(model.value(on) >= 0.5f) || !(model.value(on + 1) > 0.0f) || !(model.value(on + 2) > 0.0f);
}

void assign_matrix_source(mosswork::ModelHandle model, std::uint32_t layer, std::uint32_t slot, float choice) {
  const std::uint32_t on = matrix_row(layer, slot, 0), source = on + 1;
  const float old = model.model().value(source);
  const bool was_on = model.model().value(on) >= 0.5f;
  one_gesture(model, source, choice);
  // The old source and switch are read before the write. Only a change from source 0 to another
  // source on a switched-off slot switches it on, so re-choosing the source of an off slot that
  // already has one leaves it off.
  if (old == 0.0f && choice != 0.0f && !was_on) one_gesture(model, on, 1.0f);
}

mosswork::Row matrix_row_cells(std::uint32_t layer, std::uint32_t slot, const std::shared_ptr<CurvePainter>& curves) {
  namespace cell = mosswork::cell;
  const auto depth_id = slot_depth_param(slot);
  if (!depth_id) mosswork::fatal("16 slots have depths");
  const std::uint32_t base = matrix_row(layer, slot, 0);
  auto setter = std::make_shared<const std::function<void(mosswork::ModelHandle, float)>>(
      [layer, slot](mosswork::ModelHandle m, float c) { assign_matrix_source(m, layer, slot, c); });
  const std::uint32_t depth = row(layer, *depth_id);
  mosswork::Row cells;
  cells.cells = {cell::Toggle{base},
               cell::Text{std::to_string(slot + 1)},
               cell::ChoiceWithSetter{std::move(setter), base + 1},
               cell::Choice{base + 2},
               cell::Value{depth},
               cell::CurveChoice{curves, base + 3},
               cell::Choice{base + 4},
               cell::CurveChoice{curves, base + 5},
               cell::Button{"\u00d7", [layer, slot](mosswork::EditorState& s) {
                              clear_matrix_slot(s.model().handle(mosswork::Origin::gui), layer, slot);
                              s.flush_edits();
                            }}};
  cells.dimmed = [layer, slot](const mosswork::Model& m) { return matrix_row_inactive(layer, slot, m); };
  return cells;
}

std::uint32_t matrix_rows_that_fit(const mosswork::DesignRect& area) {
  // One row is kept for the header and 2 units are taken off first. Example: an area exactly 2
  // plus ten row heights tall shows 9 slots. The count is held to 1..16, and NaN gives 1.
  const float fit = std::floor((area.height - 2.0f) / mosswork::Table::ROW_HEIGHT) - 1.0f;
  return static_cast<std::uint32_t>(std::clamp(std::isnan(fit) ? 1.0f : fit, 1.0f, 16.0f));
}

mosswork::DesignRect matrix_rect(const mosswork::DesignRect& area) {
  // The height reverses matrix_rows_that_fit; the box is centred and rounded to whole units, and
  // its width stays 744 even when the area is narrower.
  const float height = static_cast<float>(matrix_rows_that_fit(area) + 1) * mosswork::Table::ROW_HEIGHT + 2.0f;
  return {std::round(area.x + (area.width - TABLE_WIDTH) / 2.0f), std::round(area.y + (area.height - height) / 2.0f),
          TABLE_WIDTH, height};
}

std::unique_ptr<mosswork::Table> open_matrix(std::uint32_t layer, mosswork::EditorState& state) {
  const auto& groups = state.faceplate().page_groups;
  if (groups.empty()) mosswork::fatal("the modulation matrix opens over the page area, and this faceplate has none");
  // One painter per opened table, so the twelve pictures are computed once and shared by every
  // curve cell.
  auto curves = std::make_shared<CurvePainter>();
  std::vector<mosswork::Row> rows;
  for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s) rows.push_back(matrix_row_cells(layer, s, curves));
  auto table = std::make_unique<mosswork::Table>(matrix_rect(groups.front().region), matrix_columns(), std::move(rows),
                                                 state);
  table->show_close = true;
  return table;
}

void register_matrix_panels(mosswork::EditorState& state) {
  state.add_panel(control_id("matrix_l1"), [](mosswork::EditorState& s, mosswork::ControlId) { return open_matrix(0, s); });
  state.add_panel(control_id("matrix_l2"), [](mosswork::EditorState& s, mosswork::ControlId) { return open_matrix(1, s); });
}

}  // namespace korvo
