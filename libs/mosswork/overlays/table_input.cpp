// What the table does with presses, releases, moves and wheel turns, and the choice list a
// choice cell opens.

#include <algorithm>
#include <cmath>

#include "mosswork/editor_state.h"
#include "mosswork/overlays/table.h"
#include "mosswork/widgets/dropdown_widget.h"

namespace mosswork {
namespace {
// Merges several lambdas into one visitor so `std::visit` can pick a handler per cell kind, with a
// generic lambda catching the rest.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 16, the fuzz build).
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

// Presses, releases, moves and wheel turns each go to their own handler. Any other input is
// ignored.
Response Table::event(const InputEvent& input, EditorState& state) {
  if (const auto* p = std::get_if<input::Press>(&input)) return on_press(*p, state);
  if (std::holds_alternative<input::Release>(input)) return on_release(state);
  if (const auto* m = std::get_if<input::PointerMove>(&input)) return on_move(*m);
  if (const auto* w = std::get_if<input::Wheel>(&input)) return on_wheel(*w, state);
  return response::Ignored{};
}

Response Table::on_press(const input::Press& press, EditorState& state) {
  // While a drag is open, further presses are ignored, so a second drag cannot replace the first
  // one's gesture.
  if (drag_) return response::Ignored{};  // a second button during a drag
  const float px = press.position.x, py = press.position.y;
  // The close mark is tested before the cells.
  if (in_close_area(px, py)) return response::Close{};
  const auto hit = cell_at(px, py);
  if (!hit) return response::Ignored{};
  const auto [row, column] = *hit;
  TableCell& c = rows_[row].cells[column];
  // Command or control turns a press on a value cell into a reset instead of a drag.
  const bool command = press.modifiers.command || press.modifiers.control;
  if (const auto* v = std::get_if<cell::Value>(&c); v && !command) {
    state.begin_param(v->param);
    // The drag starts from the normalised cached value and the press's x. The state pointer is
    // kept so moves and `end_drag` can reach the model without being passed it.
    drag_ = Drag{v->param, normalised(v->param), px, &state};
    return response::Repaint{};
  }
  return std::visit(
      Overloaded{
          [](const cell::Text&) -> Response { return response::Ignored{}; },
          [](const cell::RowNote&) -> Response { return response::Ignored{}; },
          [&](const cell::Toggle& t) -> Response {
            // The toggle flips from the cached value: below 0.5 becomes 1, anything else becomes
            // 0. An unknown parameter counts as 0 and is set to 1.
            const float cached = t.param < values_.size() ? values_[t.param] : 0.0f;
            state.set_param_value(t.param, cached < 0.5f ? 1.0f : 0.0f);
            return response::Repaint{};
          },
          [&](const cell::Value& v) -> Response {
            state.reset_param(v.param);
            return response::Repaint{};
          },
          [&](const cell::Button& b) -> Response {
            if (b.action) b.action(state);
            return response::Repaint{};
          },
          [&](const auto&) -> Response { return response::Open{choice_list(row, column, state)}; },
      },
      c);
}

Response Table::on_release(EditorState&) {
  // A release with no drag is ignored. Otherwise the gesture ends and the cell repaints.
  if (!drag_) return response::Ignored{};
  end_drag();
  return response::Repaint{};
}

Response Table::on_move(const input::PointerMove& move) {
  const float px = move.position.x, py = move.position.y;
  if (drag_) {
    // Dragging 300 px covers the whole range, or a tenth of it with shift. Example: start 0.4 and
    // 60 px right gives 0.6, or 0.42 with shift; the result is clamped to 0–1.
    const float rate = move.modifiers.shift ? 0.1f : 1.0f;
    const float t = std::clamp(drag_->start_value + (px - drag_->start_x) / 300.0f * rate, 0.0f, 1.0f);
    drag_->state->model().handle(Origin::gui).set_normalized(drag_->param, t);
    drag_->state->flush_edits();
    // No repaint is asked for here, because the cache still holds the old value until `refresh`
    // reads the new one.
    return response::Ignored{};  // the refresh repaints the row when the value arrives
  }
  const auto now = cell_at(px, py);
  const bool close_now = in_close_area(px, py);
  response::Damage damage;
  // When the hovered cell changes, both the old and the new cell are damaged, clipped to the body.
  // A cell scrolled out, or one of zero width, adds nothing.
  if (now != hover_) {
    for (const auto& cell : {hover_, now}) {
      if (!cell) continue;
      const DesignRect r = cell_rect(cell->first, cell->second);
      const float a = std::max(r.y, body_top()), b = std::min(r.y + r.height, body_bottom());
      if (b > a && r.width > 0.0f) damage.rects.push_back({r.x, a, r.width, b - a});
    }
  }
  // The close square is damaged only when its hover state flips.
  if (close_now != close_hovered_) damage.rects.push_back({rect_.x + rect_.width - 21.0f, rect_.y + 1.0f, 20.0f, 20.0f});
  hover_ = now;
  close_hovered_ = close_now;
  if (damage.rects.empty()) return response::Ignored{};
  return damage;
}

Response Table::on_wheel(const input::Wheel& wheel, EditorState& state) {
  const auto hit = cell_at(wheel.position.x, wheel.position.y);
  const cell::Value* v = hit ? std::get_if<cell::Value>(&rows_[hit->first].cells[hit->second]) : nullptr;
  if (v != nullptr) {
    // A zero or NaN step has no direction, so it neither nudges the value nor scrolls.
    if (wheel.dy == 0.0f || std::isnan(wheel.dy)) return response::Ignored{};  // no direction
    const float step = wheel.modifiers.shift ? 0.001f : 0.01f;
    // A turn moves the cached normalised value by 0.01, or 0.001 with shift, up for positive dy.
    // The result is clamped to 0–1.
    const float t = std::clamp(normalised(v->param) + (wheel.dy > 0.0f ? step : -step), 0.0f, 1.0f);
    state.set_param_normalized(v->param, t);
    return response::Repaint{};
  }
  // Off a value cell the wheel scrolls one row per unit of dy, with positive dy moving up.
  // Example: scroll 40 and dy = 1 gives 20.
  const float next = std::clamp(scroll - ROW_HEIGHT * wheel.dy, 0.0f, max_scroll());
  // An unchanged or NaN result is ignored, so no repaint is asked for.
  if (!(next != scroll) || std::isnan(next)) return response::Ignored{};
  scroll = next;
  return response::Repaint{};
}

std::unique_ptr<List> Table::choice_list(std::size_t row, std::size_t column, EditorState& state) const {
  const TableCell& c = rows_[row].cells[column];
  // The dereference relies on the caller. `on_press` only gets here for the three choice kinds,
  // and each of them shows a parameter.
  const std::uint32_t p = *cell_param(c);
  const std::vector<std::string> labels = p < specs_.size() ? option_labels(specs_[p]) : std::vector<std::string>{};
  const std::size_t k = labels.size();
  const DesignRect cr = cell_rect(row, column);
  // The list shows between 1 and 10 rows of 18 px, plus 6 px of padding.
  const float n = std::max(1.0f, std::min(static_cast<float>(k), 10.0f));
  const float below = cr.y + cr.height + 1.0f;
  const float room_below = frame_height_ - 2.0f - below, room_above = cr.y - 1.0f - 2.0f;
  // Example: frame height 300 and a cell at y = 100, height 20 give below = 121, room below = 177
  // and fit = floor(171 / 18) = 9.
  const float fit_below = std::max(1.0f, std::floor((room_below - 6.0f) / 18.0f));
  float height, top;
  // The list opens below when there is at least as much room below, or when all its rows fit
  // there. Otherwise it opens above the cell with as many rows as fit.
  if (room_below >= room_above || n <= fit_below) {
    height = std::min(n, fit_below) * 18.0f + 6.0f;
    top = below;
  } else {
    const float fit_above = std::max(1.0f, std::floor((room_above - 6.0f) / 18.0f));
    height = std::min(n, fit_above) * 18.0f + 6.0f;
    top = cr.y - 1.0f - height;
  }
  const auto* curve = std::get_if<cell::CurveChoice>(&c);
  // The list is at least as wide as the cell: 100 px, or 130 px for curve pictures. It is then
  // shifted left to stay 2 px inside the frame, or pinned at x = 2 if it is too wide.
  const float width = std::max(cr.width, curve ? 130.0f : 100.0f);
  const float left = std::max(2.0f, std::min(cr.x, frame_width_ - 2.0f - width));
  std::shared_ptr<const std::function<void(ModelHandle, float)>> setter;
  if (const auto* s = std::get_if<cell::ChoiceWithSetter>(&c)) setter = s->setter;
  auto list = std::make_unique<List>(DesignRect{left, top, width, height}, labels,
                                     [p, setter](std::size_t i, EditorState& s) -> Response {
                                       s.edit_param(p, static_cast<float>(i),
                                                    setter ? *setter : std::function<void(ModelHandle, float)>{});
                                       return response::Close{};
                                     });
  if (curve) list->row_icon = curve->picture;
  if (const Row& r = rows_[row]; r.choice_dimmed) {
    // Style 1 marks each choice the row reports as dimmed.
    for (std::size_t i = 0; i < k; ++i) list->row_styles.push_back(r.choice_dimmed(state.model(), p, i) ? 1 : 0);
  }
  // A negative cache rounds from 0. A NaN cache stays NaN, fails the comparison and leaves no row
  // selected.
  const float cached = p < values_.size() ? values_[p] : NAN;
  const float current = std::round(std::max(cached, 0.0f));
  if (current < static_cast<float>(k)) {
    const std::size_t ci = static_cast<std::size_t>(current);
    list->selected = ci;
    const float v = height - 6.0f;
    // This centres the selected row. Example: 10 visible rows (180 px), 13 items and current 7
    // give 126 − 81 = 45, within the 0–54 range.
    list->scroll = std::clamp(18.0f * current - (v - 18.0f) / 2.0f, 0.0f,
                              std::max(0.0f, 18.0f * static_cast<float>(k) - v));
  }
  return list;
}

// The close mark shows a hand, value cells a horizontal resize, text and note cells an arrow, and
// every other cell kind a hand.
CursorKind Table::cursor_at(float x, float y) const {
  if (in_close_area(x, y)) return CursorKind::hand;
  const auto hit = cell_at(x, y);
  if (!hit) return CursorKind::arrow;
  return std::visit(Overloaded{
                        [](const cell::Text&) { return CursorKind::arrow; },
                        [](const cell::RowNote&) { return CursorKind::arrow; },
                        [](const cell::Value&) { return CursorKind::resize_horizontal; },
                        [](const auto&) { return CursorKind::hand; },
                    },
                    rows_[hit->first].cells[hit->second]);
}

}  // namespace mosswork
