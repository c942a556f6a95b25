#pragma once

// A grid of parameter cells over the faceplate: headed columns and fixed rows whose cells
// show and edit parameters (toggles, choice lists, value sliders), text, buttons and a
// per-row note. Every edit goes through the editor state; the table keeps only the values
// it last showed, so that a refresh repaints just the rows whose values changed.
// Rows are 20 px under a 20 px header band, inside a 1 px border.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "mosswork-model/model.h"
#include "mosswork/overlays/list.h"

namespace mosswork {

struct Column {
  std::string heading;
  float width = 0.0f;
};

namespace cell {
struct Text { std::string text; };
struct Toggle { std::uint32_t param; };
struct Choice { std::uint32_t param; };
// The chosen index goes to the setter (inside one undo group) instead of the parameter.
struct ChoiceWithSetter {
  std::shared_ptr<const std::function<void(ModelHandle, float choice)>> setter;
  std::uint32_t param;
};
// A picture of each choice, in the cell and on every row of its choice list.
struct CurveChoice {
  std::shared_ptr<RowIcon> picture;
  std::uint32_t param;
};
struct Value { std::uint32_t param; };
struct Button {
  std::string label;
  std::function<void(EditorState&)> action;
};
struct RowNote {};
}  // namespace cell

using TableCell = std::variant<cell::Text, cell::Toggle, cell::Choice, cell::ChoiceWithSetter, cell::CurveChoice,
                          cell::Value, cell::Button, cell::RowNote>;

// The parameter a cell shows, if it shows one.
std::optional<std::uint32_t> cell_param(const TableCell& c);

struct Row {
  std::vector<TableCell> cells;  // one per column
  std::function<bool(const Model&)> dimmed;
  std::function<bool(const Model&, std::uint32_t param, std::size_t choice)> choice_dimmed;
  std::function<std::optional<std::string>(const Model&)> note;
};

class Table final : public Overlay {
 public:
  static constexpr float ROW_HEIGHT = 20.0f;
  static constexpr float HEADER_HEIGHT = 20.0f;

  // Reads every shown value, dim flag and note once, so the first paint is current.
  Table(DesignRect rect, std::vector<Column> columns, std::vector<Row> rows, EditorState& state);
  // A drag still open when the table goes (Escape, a press elsewhere, the window closing)
  // ends its gesture.
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Rows whose look changed since the last call, ascending: a shown value changed (bit for
  // bit), or the row's dim answer or note did.
  std::vector<std::size_t> refresh_values(const Model& model);
  // The normalised value of the cached value (the value the table last showed).
  float normalised(std::uint32_t param) const;

  // --- geometry ---
  float body_top() const { return rect_.y + 21.0f; }
  float body_bottom() const { return rect_.y + rect_.height - 1.0f; }
  float max_scroll() const;
  // The row band clipped to the body; empty when scrolled out.
  DesignRect row_band(std::size_t row) const;
  // The cell under a point: (row, column).
  std::optional<std::pair<std::size_t, std::size_t>> cell_at(float px, float py) const;
  DesignRect cell_rect(std::size_t row, std::size_t column) const;
  bool in_close_area(float px, float py) const;

  // --- Overlay ---
  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  CursorKind cursor_at(float x, float y) const override;
  Response event(const InputEvent& input, EditorState& state) override;
  Redraw refresh(const EditorState& state) override;

  bool show_close = false;
  float scroll = 0.0f;
  bool dragging() const { return drag_.has_value(); }
  const std::vector<Row>& rows() const { return rows_; }

 private:
  struct Drag {
    std::uint32_t param;
    float start_value;
    float start_x;
    EditorState* state;  // the editor outlives its overlays
  };
  Response on_press(const input::Press& press, EditorState& state);
  Response on_release(EditorState& state);
  Response on_move(const input::PointerMove& move);
  Response on_wheel(const input::Wheel& wheel, EditorState& state);
  std::unique_ptr<List> choice_list(std::size_t row, std::size_t column, EditorState& state) const;
  void end_drag();
  std::uint32_t row_colour(std::size_t row) const;
  void paint_row(raster::PixmapMut target, const raster::Transform& transform, std::size_t row, float s);

  DesignRect rect_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  std::span<const ParamSpec> specs_;
  TextHandles engine_;
  std::vector<std::uint32_t> params_;
  std::vector<float> values_;
  std::vector<bool> row_dimmed_;
  std::vector<std::optional<std::string>> row_notes_;
  std::optional<std::pair<std::size_t, std::size_t>> hover_;
  bool close_hovered_ = false;
  std::optional<Drag> drag_;
  float frame_width_;
  float frame_height_;
};

}  // namespace mosswork
