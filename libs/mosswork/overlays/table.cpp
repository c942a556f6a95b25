/*
 * Keeps the table's copy of the values it shows and works out its geometry. `refresh_values` is
 * the only writer of the cache. On its first call it seeds `values_` and collects the distinct
 * parameters the cells show. On each call it reads those parameters from the model and compares
 * them bit for bit. It then rebuilds each row's dim flag and note and returns the rows whose look
 * changed. `refresh` turns those rows into clipped redraw bands. The geometry helpers share one
 * layout: the body starts 21 px below the top, rows are 20 px and everything is shifted up by
 * `scroll`.
 */
#include "mosswork/overlays/table.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "mosswork/editor_state.h"

namespace mosswork {

// `if constexpr` picks per alternative at compile time. `Toggle`, `Choice`, `ChoiceWithSetter`,
// `CurveChoice` and `Value` have a `param` member and return it. `Text`, `Button` and `RowNote`
// give nullopt.
std::optional<std::uint32_t> cell_param(const TableCell& c) {
  return std::visit(
      [](const auto& k) -> std::optional<std::uint32_t> {
        if constexpr (requires { k.param; })
          return k.param;
        else
          return std::nullopt;
      },
      c);
}

// `specs_` views the model's parameter table, and the frame size is read once here. The row list
// that `refresh_values` returns is dropped, because nothing has been painted yet.
Table::Table(DesignRect rect, std::vector<Column> columns, std::vector<Row> rows, EditorState& state)
    : rect_(rect),
      columns_(std::move(columns)),
      rows_(std::move(rows)),
      specs_(state.model().table()),
      engine_(TextHandles::for_thread()),
      frame_width_(state.design_width()),
      frame_height_(state.design_height()) {
  refresh_values(state.model());
}

// Destruction goes through `end_drag`, so an open drag still ends its gesture and flushes its
// edits.
Table::~Table() { end_drag(); }

// `std::exchange` clears `drag_` before the gesture ends, so a second call (release, then
// destruction) returns at the first test.
void Table::end_drag() {
  if (!drag_) return;
  const Drag d = *std::exchange(drag_, std::nullopt);
  d.state->model().handle(Origin::gui).end_gesture(d.param);
  d.state->flush_edits();
}

std::vector<std::size_t> Table::refresh_values(const Model& model) {
  // An empty cache marks the first call. Parameters are collected once, without duplicates, in the
  // order the cells first show them.
  if (values_.empty()) {
    // Every slot starts as NaN, so the first real value read for each shown parameter differs bit
    // for bit and is recorded as changed.
    values_.assign(specs_.size(), NAN);
    for (const Row& row : rows_)
      for (const TableCell& c : row.cells)
        if (const auto p = cell_param(c); p && std::find(params_.begin(), params_.end(), *p) == params_.end())
          params_.push_back(*p);
  }
  // The resize keeps existing entries. Any new rows start undimmed and without a note, so a dimmed
  // or noted row shows up as differing.
  row_dimmed_.resize(rows_.size(), false);
  row_notes_.resize(rows_.size());
  std::vector<std::uint32_t> changed;
  for (const std::uint32_t p : params_) {
    // A parameter beyond the spec table or the model is skipped and keeps its cached NaN.
    if (p >= values_.size() || p >= model.param_count()) continue;
    const float now = model.value(p);
    // Comparing bits instead of using `==` treats a NaN as equal to itself, so a steady NaN is not
    // reported on every call. It also treats -0 and +0 as different.
    if (std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(values_[p])) continue;
    values_[p] = now;
    changed.push_back(p);
  }
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    const bool dim = row.dimmed && row.dimmed(model);
    std::optional<std::string> note = row.note ? row.note(model) : std::nullopt;
    // The cell loop stops at the first shown parameter found in `changed`.
    bool differs = dim != row_dimmed_[r] || note != row_notes_[r];
    for (std::size_t c = 0; c < row.cells.size() && !differs; ++c)
      if (const auto p = cell_param(row.cells[c]))
        differs = std::find(changed.begin(), changed.end(), *p) != changed.end();
    // The new dim flag and note are stored even when the row did not differ, so the next call
    // compares against what is now shown.
    row_dimmed_[r] = dim;
    row_notes_[r] = std::move(note);
    if (differs) rows.push_back(r);
  }
  return rows;
}

// Out-of-range parameters read as 0. The result comes from the cached value, not the model.
float Table::normalised(std::uint32_t param) const {
  if (param >= specs_.size() || param >= values_.size()) return 0.0f;
  return specs_[param].to_normalized(values_[param]);
}

// 22 px is the 21 px above the body plus the 1 px bottom border. For example, a 102 px table with
// 6 rows gives 120 − 80 = 40 px of scroll.
float Table::max_scroll() const {
  return std::max(0.0f, ROW_HEIGHT * static_cast<float>(rows_.size()) - (rect_.height - 22.0f));
}

// Example: rect y = 0, row 2, scroll 10 gives top = 21 + 40 − 10 = 51, a band from 51 to 71. A row
// scrolled fully out gets height 0.
DesignRect Table::row_band(std::size_t row) const {
  const float top = body_top() + ROW_HEIGHT * static_cast<float>(row) - scroll;
  const float a = std::max(top, body_top()), b = std::min(top + ROW_HEIGHT, body_bottom());
  return {rect_.x + 1.0f, a, rect_.width - 2.0f, std::max(0.0f, b - a)};
}

// The rect is not clipped to the body. A column index past the last column gives width 0.
DesignRect Table::cell_rect(std::size_t row, std::size_t column) const {
  float left = rect_.x + 1.0f;
  for (std::size_t c = 0; c < column && c < columns_.size(); ++c) left += columns_[c].width;
  const float width = column < columns_.size() ? columns_[column].width : 0.0f;
  return {left, body_top() + ROW_HEIGHT * static_cast<float>(row) - scroll, width, ROW_HEIGHT};
}

// The negated test also rejects NaN coordinates. Example: py = 50, scroll 0 gives floor(29 / 20) =
// row 1.
std::optional<std::pair<std::size_t, std::size_t>> Table::cell_at(float px, float py) const {
  if (!(px >= rect_.x + 1.0f && px < rect_.x + rect_.width - 1.0f && py >= body_top() && py < body_bottom()))
    return std::nullopt;
  const float r = std::floor((py - body_top() + scroll) / ROW_HEIGHT);
  // `!(r >= 0)` also catches a NaN row.
  if (!(r >= 0.0f) || r >= static_cast<float>(rows_.size())) return std::nullopt;
  const std::size_t row = static_cast<std::size_t>(r);
  float left = rect_.x + 1.0f;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (px >= left && px < left + columns_[c].width) {
      if (c >= rows_[row].cells.size()) return std::nullopt;  // a short row has nothing there
      return std::pair{row, c};
    }
    left += columns_[c].width;
  }
  return std::nullopt;
}

// A 20 px square at the top right, inside the 1 px border. It only responds while `show_close` is
// set.
bool Table::in_close_area(float px, float py) const {
  return show_close && px >= rect_.x + rect_.width - 21.0f && px < rect_.x + rect_.width - 1.0f &&
         py >= rect_.y + 1.0f && py < rect_.y + 21.0f;
}

// Rows that are scrolled out have an empty band and add no rect.
Redraw Table::refresh(const EditorState& state) {
  Redraw redraw;
  for (const std::size_t r : refresh_values(state.model())) {
    const DesignRect band = row_band(r);
    if (band.height > 0.0f) redraw.rects.push_back(band);
  }
  return redraw;
}

}  // namespace mosswork
