/*
 * Builds the option List for a dropdown control. It reads the control's rect and the parameter's
 * option labels, measures the widest label at `scale`, then sizes and places the list inside the
 * design frame. install_dropdown_list points the editor's open_dropdown target at it. The choose
 * handler writes the row index as the parameter value inside one begin/end gesture, flushes the
 * edits and closes the list.
 */
#include "mosswork/overlays/dropdown.h"

#include <algorithm>
#include <cmath>

#include "mosswork/editor_state.h"
#include "mosswork/widgets/dropdown_widget.h"

namespace mosswork {

std::unique_ptr<List> open_dropdown(EditorState& state, ControlId control, std::uint32_t param, float scale) {
  const auto& controls = state.faceplate().controls;
  // An unknown control id falls back to an empty rect at the origin, so the list is placed from
  // the frame's top-left.
  const DesignRect c = control < controls.size() ? controls[control].rect : DesignRect{};
  const std::span<const ParamSpec> table = state.model().table();
  std::vector<std::string> items = param < table.size() ? option_labels(table[param]) : std::vector<std::string>{};
  const TextHandles engine = TextHandles::for_thread();
  float widest = 0.0f;
  for (const std::string& label : items) widest = std::max(widest, engine.width(label, scale));
  const float fw = state.design_width(), fh = state.design_height();
  const float n = static_cast<float>(items.size());
  // At most 12 rows are shown. An empty list still reserves one row's height.
  const float wanted_rows = items.empty() ? 1.0f : std::min(n, 12.0f);
  const float below_top = c.y + c.height + 2.0f;
  const float room_below = fh - 2.0f - below_top, room_above = c.y - 4.0f;
  // Rows that fit in `room` after 6 px of padding, at least 1 and at most wanted_rows. For
  // example, room 100 gives floor(94/18) = 5 rows.
  const auto rows_in = [&](float room) { return std::min(wanted_rows, std::max(1.0f, std::floor((room - 6.0f) / 18.0f))); };
  const float rows_below = rows_in(room_below);
  float height, top;
  // The list goes below when there is at least as much room there, or when min(wanted, 4) rows
  // still fit below. With 10 options and 4 rows free below, it stays below even if there is more
  // room above.
  if (room_below >= room_above || rows_below >= std::min(wanted_rows, 4.0f)) {
    height = 18.0f * rows_below + 6.0f;
    top = below_top;
  } else {
    height = 18.0f * rows_in(room_above) + 6.0f;
    // Placed above, the list's bottom edge sits 2 px above the control.
    top = c.y - 2.0f - height;
  }
  // The width is at least the control's width and the widest label plus 26 px, capped at the frame
  // width less 4. left then keeps the list 2 px inside both frame edges.
  const float width = std::min(fw - 4.0f, std::max(c.width, widest + 26.0f));
  const float left = std::max(2.0f, std::min(c.x, fw - 2.0f - width));
  auto list = std::make_unique<List>(DesignRect{left, top, width, height}, std::move(items),
                                     [param](std::size_t row, EditorState& s) -> Response {
                                       ModelHandle gui = s.model().handle(Origin::gui);
                                       gui.begin_gesture(param);
                                       // The row index becomes the value, so choosing the third
                                       // option sets 2.0.
                                       gui.set_value(param, static_cast<float>(row));
                                       gui.end_gesture(param);
                                       s.flush_edits();
                                       return response::Close{};
                                     });
  if (param < table.size()) {
    // The current value is rounded, with negatives taken as 0, so 2.6 selects row 3. A value at or
    // past n selects nothing.
    const float current = std::round(std::max(state.model().value(param), 0.0f));
    if (current < n) list->select_centred(static_cast<std::size_t>(current));
  }
  return list;
}

void install_dropdown_list(EditorState& state) { state.targets.open_dropdown = open_dropdown; }

}  // namespace mosswork
