/*
 * Implements List's geometry, painting and input, all in design pixels. Rows start 3 px inside the
 * rect, and the viewport is 6 px shorter than the rect. scroll is the content offset shown at the
 * viewport's top, and the bar exists only while max_scroll is positive. A press selects a row and
 * remembers it as pressed, and a release over that same row calls the choose handler. A press on
 * the bar starts a thumb drag or pages. Moves update the hover and damage only the visible row
 * bands. Keys move the selection and scroll it into view.
 */
#include "mosswork/overlays/list.h"

#include <algorithm>
#include <cmath>

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {

List::List(DesignRect rect, std::vector<std::string> items_, Choose on_choose)
    : items(std::move(items_)), engine_(TextHandles::for_thread()), on_choose_(std::move(on_choose)), rect_(rect) {}

// Clamps to [0, max(max_scroll, 0)]. When all rows fit, the result is always 0.
float List::clamp_scroll(float s) const { return std::min(std::max(max_scroll(), 0.0f), std::max(0.0f, s)); }

void List::select_centred(std::size_t row) {
  selected = row;
  const float v = viewport();
  // Example: a rect 96 high gives a 90 px viewport. With 20 rows and row 10, this is min(360-90,
  // 180-36) = 144. That puts row 10's top 36 px into the viewport, which is (90-18)/2, the centre.
  scroll = std::min(std::max(0.0f, ROW_HEIGHT * static_cast<float>(items.size()) - v),
                    std::max(0.0f, ROW_HEIGHT * static_cast<float>(row) - (v - ROW_HEIGHT) / 2.0f));
}

std::optional<std::size_t> List::row_at(float px, float py) const {
  const float top = rect_.y + 3.0f;
  // The test is negated so that NaN coordinates fall outside.
  if (!(px >= rect_.x + 1.0f && px < rect_.x + rect_.width - 1.0f && py >= top && py < top + viewport()))
    return std::nullopt;
  // With a bar, the rightmost 9 px belong to the bar, not to a row.
  if (has_bar() && !(px < rect_.x + rect_.width - 9.0f)) return std::nullopt;
  // Example: a point 30 px below the top with scroll 20 gives floor(50/18) = row 2.
  const float row = std::floor((py - top + scroll) / ROW_HEIGHT);
  if (!(row >= 0.0f) || row >= static_cast<float>(items.size())) return std::nullopt;
  return static_cast<std::size_t>(row);
}

std::pair<float, float> List::thumb() const {
  const float v = viewport(), track = v - 4.0f;
  const float content = ROW_HEIGHT * static_cast<float>(items.size());
  // The thumb's length is the viewport's share of the content scaled to the track, kept between 16
  // px and the full track. A 90 px viewport (86 px track) over 360 px of rows gives 21.5.
  const float length = std::min(track, std::max(16.0f, v * track / content));
  const float m = max_scroll();
  // The top moves through the free track in proportion to scroll/max_scroll. With nothing to
  // scroll, it stays at the track start.
  const float top = std::round(rect_.y + 5.0f + (track - length) * (m > 0.0f ? scroll / m : 0.0f));
  return {top, std::round(top + length)};
}

std::optional<DesignRect> List::visible_row(std::size_t row) const {
  const float top = rect_.y + 3.0f;
  const float row_top = top + ROW_HEIGHT * static_cast<float>(row) - scroll;
  // The row band is clipped to the viewport. nullopt means the row is scrolled wholly out of view.
  const float a = std::max(top, row_top), b = std::min(top + viewport(), row_top + ROW_HEIGHT);
  if (!(b > a)) return std::nullopt;
  return DesignRect{rect_.x + 1.0f, a, rect_.width - 2.0f, b - a};
}

void List::draw(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  const auto [x, y, w, h] = rect_;
  // The fill is inset half a device pixel so that it stays inside the outline stroked at the end.
  fill_rounded_rect(target, inset(rect_, 0.5f / s), theme.panel, transform);
  const float top = y + 3.0f, v = viewport();
  const float row_width = has_bar() ? w - 10.0f : w - 2.0f;
  const LineMetrics m = engine_.metrics();
  const float label_x = x + (row_icon ? 33.0f : 9.0f);
  const TextClip clip{x + 1.0f, top, x + 1.0f + row_width, top + v};
  // Painting starts at the first row that reaches the viewport top and stops once a row's top
  // passes the viewport bottom.
  for (std::size_t i = static_cast<std::size_t>(std::max(0.0f, std::floor(scroll / ROW_HEIGHT)));
       i < items.size(); ++i) {
    const float row_top = top + ROW_HEIGHT * static_cast<float>(i) - scroll;
    if (!(row_top < top + v)) break;
    const float a = std::max(top, row_top);
    const DesignRect band{x + 1.0f, a, row_width, std::min(top + v, row_top + ROW_HEIGHT) - a};
    // The selection highlight wins over the hover highlight on the same row.
    if (selected == i)
      fill_rect(target, band, theme.selection, transform);
    else if (hovered == i)
      fill_rect(target, band, theme.hover, transform);
    const bool dim = i < row_styles.size() && row_styles[i] != 0;
    const std::uint32_t colour = dim ? theme.dim_text : theme.text;
    // An icon is painted only when its 12 px box lies wholly inside the viewport. Labels are cut
    // at the viewport by `clip` instead.
    if (row_icon && top <= row_top + 3.0f && row_top + 15.0f <= top + v)
      row_icon->paint(target, {x + 9.0f, row_top + 3.0f, 18.0f, 12.0f}, i, colour, transform);
    engine_.draw(target, items[i], label_x, row_top + (ROW_HEIGHT + m.ascent + m.descent) / 2.0f,
                 theme_color(colour), transform, clip);
  }
  if (has_bar()) {
    const float bar_x = x + w - 8.0f;
    fill_rect(target, {bar_x, y + 5.0f, 5.0f, v - 4.0f}, theme.scroll_track, transform);
    const auto [t0, t1] = thumb();
    fill_rect(target, {bar_x, t0, 5.0f, t1 - t0}, theme.scroll_thumb, transform);
  }
  // The outline is stroked last so that it lies over the rows and the bar.
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);
}

CursorKind List::cursor_at(float x, float y) const {
  return row_at(x, y) ? CursorKind::hand : CursorKind::arrow;
}

Response List::event(const InputEvent& input, EditorState& state) {
  if (const auto* p = std::get_if<input::Press>(&input)) return on_press(p->position.x, p->position.y);
  if (const auto* r = std::get_if<input::Release>(&input)) return on_release(r->position.x, r->position.y, state);
  if (const auto* m = std::get_if<input::PointerMove>(&input)) return on_move(m->position.x, m->position.y);
  if (const auto* wheel = std::get_if<input::Wheel>(&input)) {
    // Each wheel unit moves one 18 px row, and a positive dy lowers scroll.
    const float next = clamp_scroll(scroll - wheel->dy * ROW_HEIGHT);
    // At either end the wheel changes nothing and is reported as ignored.
    if (next == scroll) return response::Ignored{};
    scroll = next;
    return response::Repaint{};
  }
  // Keys are ignored on an empty list, which also keeps n - 1 in on_key from wrapping.
  if (const auto* k = std::get_if<input::Key>(&input); k && k->pressed && !items.empty())
    return on_key(k->code, state);
  return response::Ignored{};
}

Response List::on_press(float px, float py) {
  const float top = rect_.y + 3.0f, v = viewport();
  if (has_bar()) {
    const float bar_x = rect_.x + rect_.width - 8.0f;
    const auto [t0, t1] = thumb();
    // Grabbing the thumb records the press y and the scroll at that moment, for on_move.
    if (px >= bar_x && px < bar_x + 5.0f && py >= t0 && py < t1) {
      bar_drag_ = BarDrag{py, scroll};
      return response::Repaint{};
    }
    // A press on the track, 1 px wider on the left and 2 px wider on the right than the bar, pages
    // one viewport less a row towards the press. A 90 px viewport pages 72 px.
    if (px >= bar_x - 1.0f && px < bar_x + 8.0f && py >= top && py < top + v) {
      const float page = v - ROW_HEIGHT;
      scroll = clamp_scroll(py < t0 ? scroll - page : scroll + page);
      return response::Repaint{};
    }
  }
  // A press selects at once. Choosing waits for the release.
  if (const auto row = row_at(px, py)) {
    selected = pressed = row;
    return response::Repaint{};
  }
  // pressed is cleared so that a later release cannot choose a row.
  pressed.reset();
  return response::Ignored{};
}

Response List::on_release(float px, float py, EditorState& state) {
  if (bar_drag_) {
    bar_drag_.reset();
    return response::Repaint{};
  }
  // pressed is cleared in every case, so releasing away from the pressed row cancels the choice.
  const std::optional<std::size_t> was = std::exchange(pressed, std::nullopt);
  if (was && row_at(px, py) == was && on_choose_) return on_choose_(*was, state);
  return response::Ignored{};
}

Response List::on_move(float px, float py) {
  if (bar_drag_) {
    // The rows may have changed under the drag (an owner refilled them): without a bar
    // the drag simply ends.
    if (!has_bar()) {
      bar_drag_.reset();
      return response::Repaint{};
    }
    const auto [t0, t1] = thumb();
    // The thumb's free travel, at least 1 px so that the division below never divides by zero.
    const float free = std::max(viewport() - 4.0f - (t1 - t0), 1.0f);
    // Thumb travel maps linearly onto scroll. With 64 px of free travel and max_scroll 270,
    // dragging 10 px moves the content about 42 px.
    scroll = std::clamp(bar_drag_->grab_scroll + (py - bar_drag_->grab_y) * max_scroll() / free, 0.0f,
                        max_scroll());
    return response::Repaint{};
  }
  const std::optional<std::size_t> row = row_at(px, py);
  if (row == hovered) return response::Ignored{};
  response::Damage damage;
  if (hovered)
    if (auto r = visible_row(*hovered)) damage.rects.push_back(*r);
  if (row)
    if (auto r = visible_row(*row)) damage.rects.push_back(*r);
  hovered = row;
  // When both rows are scrolled out of view there is nothing to damage.
  if (damage.rects.empty()) return response::Ignored{};
  return damage;
}

void List::scroll_into_view(std::size_t row) {
  const float e = ROW_HEIGHT * static_cast<float>(row);
  const float ceiling = std::max(max_scroll(), 0.0f);
  // A row above the view is aligned to the top, and a row cut off below is aligned to the bottom.
  // Both are capped at the ceiling.
  if (scroll > e)
    scroll = std::min(ceiling, e);
  else if (scroll + viewport() < e + ROW_HEIGHT)
    scroll = std::min(ceiling, std::max(0.0f, e + ROW_HEIGHT - viewport()));
}

Response List::on_key(KeyCode code, EditorState& state) {
  const std::size_t n = items.size();
  // A page is the number of whole rows the viewport shows, at least 1.
  const std::size_t page = static_cast<std::size_t>(std::max(1.0f, std::floor(viewport() / ROW_HEIGHT)));
  std::optional<std::size_t> c;
  // A selection past the end of items is treated as no selection.
  if (selected && *selected < n) c = *selected;
  std::size_t next = 0;
  switch (code) {
    case key::ENTER:
      if (!c || !on_choose_) return response::Ignored{};
      return on_choose_(*c, state);
    // With no selection, arrow and page keys land on row 0.
    case key::ARROW_UP: next = c ? (*c > 0 ? *c - 1 : 0) : 0; break;
    case key::ARROW_DOWN: next = c ? std::min(n - 1, *c + 1) : 0; break;
    case key::HOME: next = 0; break;
    case key::END: next = n - 1; break;
    // Page Up stops at row 0 instead of wrapping the unsigned index.
    case key::PAGE_UP: next = c ? (*c > page ? *c - page : 0) : 0; break;
    case key::PAGE_DOWN: next = c ? std::min(n - 1, *c + page) : 0; break;
    default: return response::Ignored{};
  }
  selected = next;
  scroll_into_view(next);
  return response::Repaint{};
}

}  // namespace mosswork
