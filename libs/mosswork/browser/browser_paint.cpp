// The browser's geometry, drawing, cursor and refresh.

#include <algorithm>
#include <cmath>

#include "mosswork/browser/preset_browser.h"
#include "mosswork/editor_state.h"
#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {
namespace {

constexpr std::uint32_t DROP_OUTLINE = 0xff2e26e2;  // (226, 38, 46): the drop target, whatever the theme

// Four strips drawn inside r, with the side strips fitted between top and bottom so corners are
// not painted twice; callers pass 1/s for a one-pixel line.
void outline(raster::PixmapMut target, const DesignRect& r, std::uint32_t colour, float width,
             const raster::Transform& transform) {
  fill_rect(target, {r.x, r.y, r.width, width}, colour, transform);
  fill_rect(target, {r.x, r.y + r.height - width, r.width, width}, colour, transform);
  fill_rect(target, {r.x, r.y + width, width, r.height - 2.0f * width}, colour, transform);
  fill_rect(target, {r.x + r.width - width, r.y + width, width, r.height - 2.0f * width}, colour, transform);
}

bool is_user_folder(const std::vector<BrowserPlace>& places, std::optional<std::size_t> i) {
  return i && *i < places.size() && places[*i].kind == BrowserPlace::Kind::user_folder;
}

}  // namespace

// 36% of the browser's width held between 100 and 170: width 400 gives 144, 200 gives 100 and 600
// gives 170.
float PresetBrowser::sidebar_width() const { return std::min(170.0f, std::max(100.0f, 0.36f * rect_.width)); }
DesignRect PresetBrowser::search_rect() const { return {rect_.x + 5.0f, rect_.y + 5.0f, rect_.width - 36.0f, 18.0f}; }
DesignRect PresetBrowser::close_box() const { return {rect_.x + rect_.width - 27.0f, rect_.y + 1.0f, 26.0f, 26.0f}; }
DesignRect PresetBrowser::sidebar_rect() const {
  // The top leaves 27 units for the search row, and the height leaves a further 29 for the footer,
  // where notice_rect starts.
  return {rect_.x + 4.0f, rect_.y + 27.0f, sidebar_width(), rect_.height - 56.0f};
}
DesignRect PresetBrowser::rows_rect() const {
  const float s = sidebar_width();
  // Starts 4 units right of the sidebar and leaves a 4-unit right margin.
  return {rect_.x + s + 8.0f, rect_.y + 27.0f, rect_.width - s - 12.0f, rect_.height - 56.0f};
}

// Buttons are right-aligned, each its label width plus 16 with 4 units after it; when they don't
// fit in the width less 6, all widths and offsets shrink by the same factor.
std::vector<PresetBrowser::FooterButton> PresetBrowser::footer_buttons() const {
  std::vector<std::string> labels;
  if (preset_io_) {
    labels = {"Export", "Import"};
    if (preset_io_->can_share()) labels.emplace_back("Share");
  }
  for (const char* label : {"Random", "Init", "Save", "Save As\u2026"}) labels.emplace_back(label);
  std::vector<FooterButton> buttons;
  std::vector<float> natural;
  float total = 0.0f;
  for (const std::string& label : labels) {
    natural.push_back(text_.width(label, 1.0f) + 16.0f);
    total += natural.back() + 4.0f;
  }
  // Capped at 1, so buttons never grow past their natural size. Width 300 with total 400 gives e =
  // 294 / 400 = 0.735.
  const float e = std::min(1.0f, (rect_.width - 6.0f) / total);
  float tail = total;  // the sum over this button and those right of it
  for (std::size_t i = 0; i < natural.size(); ++i) {
    // Each left edge sits e × tail in from the right edge less 1; in the example the first is at
    // round(299 − 294) = 5.
    const DesignRect r{std::round(rect_.x + rect_.width - 1.0f - e * tail), rect_.y + rect_.height - 25.0f,
                       std::floor(e * natural[i]), 20.0f};
    buttons.push_back({labels[i], r});
    tail -= natural[i] + 4.0f;
  }
  return buttons;
}

DesignRect PresetBrowser::notice_rect() const {
  const auto buttons = footer_buttons();
  // With no buttons the notice runs to the browser's right edge; otherwise it stops 5 units short
  // of the leftmost button, and paint skips a width of 0.
  const float b0 = buttons.empty() ? rect_.x + rect_.width : buttons.front().rect.x;
  return {rect_.x + 1.0f, rect_.y + rect_.height - 29.0f, std::max(0.0f, b0 - rect_.x - 5.0f), 28.0f};
}

// Only the list's interior counts, 1 unit in from each side and 3 from top and bottom; scroll is
// added before dividing by the row height, and rows past the last item give nothing.
std::optional<std::size_t> PresetBrowser::row_under(const List& list, float px, float py) {
  const DesignRect r = list.rect();
  if (!(px >= r.x + 1.0f && px < r.x + r.width - 1.0f && py >= r.y + 3.0f && py < r.y + r.height - 3.0f))
    return std::nullopt;
  const float index = std::floor((py - (r.y + 3.0f) + list.scroll) / List::ROW_HEIGHT);
  if (index < 0.0f || index >= static_cast<float>(list.items.size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// The inverse of row_under: the row's rectangle at the current scroll, which may lie partly
// outside the list.
DesignRect PresetBrowser::row_rect(const List& list, std::size_t row) {
  const DesignRect r = list.rect();
  return {r.x + 1.0f, r.y + 3.0f + List::ROW_HEIGHT * static_cast<float>(row) - list.scroll, r.width - 2.0f,
          List::ROW_HEIGHT};
}

// A 22-unit band from 30 to 8 units left of the inner edge, around the dots paint draws 19 units
// in.
bool PresetBrowser::on_menu_button(const List& list, float px) {
  const float right = list.rect().x + list.rect().width - 1.0f;
  return px >= right - 30.0f && px < right - 8.0f;
}

// The hovered row clipped to the list's padded interior, or nothing when it is scrolled out of
// sight.
std::vector<DesignRect> PresetBrowser::hover_damage(const List& list, std::optional<std::size_t> row) const {
  if (!row) return {};
  const DesignRect r = row_rect(list, *row), area = list.rect();
  const float top = std::max(r.y, area.y + 3.0f), bottom = std::min(r.y + r.height, area.y + area.height - 3.0f);
  if (bottom <= top) return {};
  return {{r.x, top, r.width, bottom - top}};
}

DesignRect PresetBrowser::drag_ghost_rect(std::size_t row, DesignPoint p) const {
  const std::string& name = row < visible_.size() ? visible_[row].name : std::string();
  const float w = text_.width(name, 1.0f) + 12.0f;
  const float x = std::min(p.x + 10.0f, rect_.x + rect_.width - 1.0f - w);
  // The max keeps the upper bound of the clamp no lower than its lower bound when the browser is
  // shorter than 20 units.
  const float y = std::clamp(p.y - 9.0f, rect_.y + 1.0f, std::max(rect_.y + 1.0f, rect_.y + rect_.height - 19.0f));
  return {x, y, w, 18.0f};
}

// The same two rectangles paint draws during a drag: the ghost and, over a drop target, the
// outlined band in the sidebar.
std::vector<DesignRect> PresetBrowser::drag_damage(std::size_t row, DesignPoint p) const {
  std::vector<DesignRect> rects{drag_ghost_rect(row, p)};
  if (auto target = drop_target(row, p)) {
    const DesignRect r = row_rect(sidebar_, target->first);
    rects.push_back({rect_.x + 5.0f, r.y, sidebar_width() - 2.0f, 18.0f});
  }
  return rects;
}

// Drawn back to front: panel, search, close mark, lists, hover dots, notice, footer buttons, drag
// ghost and drop outline, then the border last on top.
void PresetBrowser::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  fill_rounded_rect(target, rect_, theme.panel, transform);

  search_.draw(target, transform);
  if (search_.char_count() == 0) {
    const DesignRect sr = search_rect();
    dialog_text(target, text_, "Search", sr.x + 13.0f, sr, theme.dim_text, transform);
  }
  const DesignRect mark{rect_.x + rect_.width - 23.0f, rect_.y + 5.0f, 18.0f, 18.0f};
  if (close_hover_) fill_rounded_rect(target, mark, theme.hover, transform);
  stroke_close_mark(target, mark.x + 9.0f, mark.y + 9.0f, 3.6f, close_hover_ ? theme.text : theme.close_mark, transform);

  sidebar_.draw(target, transform);
  rows_.draw(target, transform);

  // Dots mark the rows that have a menu, user presets and user folders, and are hidden during a
  // drag and on rows partly scrolled out.
  if (!dragging_) {
    const auto dots_on = [&](const List& list, std::size_t row) {
      const DesignRect r = row_rect(list, row), area = list.rect();
      if (r.y < area.y + 3.0f || r.y + r.height > area.y + area.height - 3.0f) return;
      fill_dots(target, area.x + area.width - 1.0f - 19.0f, r.y + 9.0f, theme.text, transform);
    };
    if (hover_row_ && *hover_row_ < visible_.size() && visible_[*hover_row_].place.is_user()) dots_on(rows_, *hover_row_);
    if (is_user_folder(places_, hover_place_)) dots_on(sidebar_, *hover_place_);
  }

  if (const auto footer = notice()) {
    const DesignRect nr = notice_rect();
    if (nr.width > 0.0f) dialog_text(target, text_, *footer, rect_.x + 7.0f, nr, theme.text, transform);
  }
  const auto buttons = footer_buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const DesignRect& b = buttons[i].rect;
    if (hover_button_ == i) fill_rect(target, b, theme.hover, transform);
    // 1 / s design units is one pixel at the transform's horizontal scale.
    outline(target, b, theme.outline, 1.0f / s, transform);
    const float lw = text_.width(buttons[i].label, s);
    dialog_text(target, text_, buttons[i].label, b.x + b.width / 2.0f - lw / 2.0f, b, theme.text, transform);
  }

  if (dragging_) {
    if (auto drop = drop_target(dragging_->row, dragging_->point)) {
      const DesignRect r = row_rect(sidebar_, drop->first);
      outline(target, {rect_.x + 5.0f, r.y, sidebar_width() - 2.0f, 18.0f}, DROP_OUTLINE, 2.0f, transform);
    }
    const DesignRect ghost = drag_ghost_rect(dragging_->row, dragging_->point);
    fill_rect(target, ghost, theme.panel, transform);
    outline(target, ghost, theme.outline, 1.0f / s, transform);
    dialog_text(target, text_, visible_[dragging_->row].name, ghost.x + 6.0f, ghost, theme.text, transform);
  }
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);
}

// A hand cursor over any row of either list, the arrow everywhere else.
CursorKind PresetBrowser::cursor_at(float x, float y) const {
  return row_under(sidebar_, x, y) || row_under(rows_, x, y) ? CursorKind::hand : CursorKind::arrow;
}

Redraw PresetBrowser::refresh(const EditorState& state) {
  const Snapshot now = snapshot_of(state);
  const bool changed = now != current_;
  const bool preset_changed = now.name != current_.name || now.place != current_.place;
  if (changed) {
    // Posted before the borrow below, since set_notice takes a borrow of its own and two at once
    // are fatal.
    if (now.status != current_.status) set_notice(shared_, now.status);
    current_ = now;
  }
  std::optional<BrowserPlace> request;
  {
    auto shared = borrow_shared(shared_);
    // Cleared here, so a dirty flag set by a menu is acted on once.
    const bool dirty = std::exchange(shared->dirty, false);
    // Returning here leaves any place_request pending; every menu action that sets one also sets
    // dirty, so it is taken at that same refresh.
    if (!changed && !dirty) return {};
    request = std::exchange(shared->place_request, std::nullopt);
  }
  // The lists stay where they were scrolled, so that a row clicked to load it is still the
  // row under the pointer. A place asked for, or the root when the selected place went,
  // shows afresh; a preset loaded or saved elsewhere is scrolled into view.
  const BrowserPlace before = selected_;
  if (request) selected_ = *request;
  // The sidebar reveals its selection only when the selection changed.
  rebuild_sidebar(selected_ == before ? View::keep : View::reveal);
  // A newly selected place shows from its centred view; otherwise the rows reveal a changed preset
  // or keep their scroll.
  if (selected_ != before) rebuild_rows(state, View::centre);
  else rebuild_rows(state, preset_changed ? View::reveal : View::keep);
  // The rows hovered may no longer exist.
  hover_place_.reset();
  hover_row_.reset();
  return {true, {}};
}

}  // namespace mosswork
