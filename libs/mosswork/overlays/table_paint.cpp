// Painting the table: panel, headings, header rule, close mark, rows of cells, scroll bar
// and outline. Marks and boxes that would cross the body's edge are left out; texts,
// tracks and hover fills are clipped to it.

#include <algorithm>
#include <cmath>

#include "mosswork-core/vector_widgets.h"
#include "mosswork/overlays/table.h"
#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"
#include "raster/draw.h"

namespace mosswork {
namespace {
constexpr std::uint32_t HEADING_COLOUR = 0xff928d8d;  // (141, 141, 146)
constexpr std::uint32_t TRACK_COLOUR = 0x16ffffff;    // (255, 255, 255, 22)

// Keeps x and width and trims the rect to top–bottom. A rect wholly outside gets height 0.
DesignRect clip_vertically(const DesignRect& r, float top, float bottom) {
  const float a = std::max(r.y, top), b = std::min(r.y + r.height, bottom);
  return {r.x, a, r.width, std::max(0.0f, b - a)};
}

bool is_bipolar(const ParamSpec& spec) {
  return spec.taper == Taper::bipolar_linear || spec.taper == Taper::bipolar_skewed;
}
}  // namespace

// A note takes precedence over dimming, and dimming over the plain text colour.
std::uint32_t Table::row_colour(std::size_t row) const {
  const Theme& theme = current_theme();
  if (row < row_notes_.size() && row_notes_[row]) return theme.attention;
  if (row < row_dimmed_.size() && row_dimmed_[row]) return theme.dim_text;
  return theme.text;
}

void Table::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  const auto [x, y, w, h] = rect_;
  // The fill is inset by half of 1 / s, so it stays inside the 1 / s outline stroked last.
  fill_rounded_rect(target, inset(rect_, 0.5f / s), theme.panel, transform);
  float left = x + 1.0f;
  for (const Column& column : columns_) {
    const DesignRect band{left, y + 1.0f, column.width, HEADER_HEIGHT};
    dialog_text(target, engine_, column.heading, left + 6.0f, band, HEADING_COLOUR, transform);
    left += column.width;
  }
  // The header rule is 1 / s thick and ends exactly at `body_top`, y + 21.
  fill_rect(target, {x + 1.0f, y + 21.0f - 1.0f / s, w - 2.0f, 1.0f / s}, theme.outline, transform);
  if (show_close) {
    const DesignRect box{x + w - 19.0f, y + 3.0f, 16.0f, 16.0f};
    if (close_hovered_) fill_rounded_rect(target, box, theme.hover, transform);
    stroke_close_mark(target, box.x + 8.0f, box.y + 8.0f, 3.2f, close_hovered_ ? theme.text : theme.close_mark,
                      transform);
  }
  // Painting starts at the first row the scroll reaches. Example: scroll 30 starts at row 1.
  for (std::size_t r = static_cast<std::size_t>(std::max(0.0f, std::floor(scroll / ROW_HEIGHT))); r < rows_.size();
       ++r) {
    // Painting stops at the first row whose top is at or below the body's bottom.
    if (!(body_top() + ROW_HEIGHT * static_cast<float>(r) - scroll < body_bottom())) break;
    paint_row(target, transform, r, s);
  }
  // The bar appears only when the rows are taller than the body, v = height − 22.
  const float v = h - 22.0f, content = ROW_HEIGHT * static_cast<float>(rows_.size());
  if (content > v) {
    const float track = v - 4.0f;
    // The vertical scale falls back to 1 for a degenerate transform, so `snap` always gets a
    // positive step.
    const float sy = std::hypot(transform.kx, transform.sy) > 0.0f ? std::hypot(transform.kx, transform.sy) : 1.0f;
    fill_rect(target, {x + w - 8.0f, y + 23.0f, 5.0f, track}, theme.scroll_track, transform);
    // The thumb is proportional, at least 16 px and at most the track. Example: v = 80, content
    // 120 and track 76 give about 50.7 px.
    const float length = std::min(track, std::max(16.0f, v * track / content));
    // `content − v` equals `max_scroll`, so the thumb sits at the top when scroll is 0 and reaches
    // the track's end at full scroll.
    const float top = snap(y + 23.0f + (track - length) * scroll / (content - v), sy);
    fill_rect(target, {x + w - 8.0f, top, 5.0f, snap(top + length, sy) - top}, theme.scroll_thumb, transform);
  }
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);
}

void Table::paint_row(raster::PixmapMut target, const raster::Transform& transform, std::size_t r, float s) {
  const Theme& theme = current_theme();
  const std::uint32_t colour = row_colour(r);
  const float top = body_top(), bottom = body_bottom();
  const Row& row = rows_[r];
  // Text is vertically centred on the unclipped cell and then clipped to the body, so a
  // half-scrolled row shows partly cut glyphs.
  const auto text_in = [&](std::string_view text, float tx, const DesignRect& c) {
    const DesignRect clip = clip_vertically(c, top, bottom);
    engine_.draw(target, text, tx, engine_.centred_baseline(c.y, c.height), theme_color(colour), transform,
                 TextClip{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height});
  };
  const auto inside_body = [&](float a, float b) { return a >= top && b <= bottom; };
  // The chevron is drawn only when it fits entirely inside the body.
  const auto drop_mark = [&](const DesignRect& c) {
    const float cy = c.y + c.height / 2.0f;
    if (inside_body(cy - 2.5f, cy + 2.5f))
      stroke_chevron(target, c.x + c.width - 8.0f, cy, 2.5f, 1.25f, 1.2f, colour, transform);
  };
  // An unknown parameter formats as an empty string.
  const auto format = [&](std::uint32_t p) {
    return p < specs_.size() && p < values_.size() ? specs_[p].format_value(values_[p]) : std::string{};
  };
  for (std::size_t c = 0; c < row.cells.size() && c < columns_.size(); ++c) {
    const DesignRect cr = cell_rect(r, c);
    const TableCell& cell = row.cells[c];
    const bool passive = std::holds_alternative<cell::Text>(cell) || std::holds_alternative<cell::RowNote>(cell);
    // Hover fills are limited to cells that react to presses, so `Text` and `RowNote` cells get
    // none.
    if (hover_ == std::pair{r, c} && !passive) fill_rect(target, clip_vertically(cr, top, bottom), theme.hover, transform);
    const float cy = cr.y + cr.height / 2.0f;
    if (const auto* t = std::get_if<cell::Text>(&cell)) {
      text_in(t->text, cr.x + 6.0f, cr);
    } else if (const auto* t = std::get_if<cell::Toggle>(&cell)) {
      // A 10 px box centred in the cell. It is left out if it would cross the body's edge.
      const DesignRect box{cr.x + cr.width / 2.0f - 5.0f, cy - 5.0f, 10.0f, 10.0f};
      if (inside_body(box.y, box.y + box.height)) {
        if (const auto path = rounded_rect_path(box, 2.0f)) {
          // The box is filled from 0.5 upward, the same threshold a press uses to flip it.
          if (t->param < values_.size() && values_[t->param] >= 0.5f)
            raster::fill_path(target, *path, raster::Paint::solid(theme_color(theme.selection)), transform);
          raster::stroke_path(target, *path, raster::Paint::solid(theme_color(colour)), raster::Stroke{1.0f}, transform);
        }
      }
    } else if (const auto* k = std::get_if<cell::Choice>(&cell)) {
      text_in(format(k->param), cr.x + 6.0f, cr);
      drop_mark(cr);
    } else if (const auto* k = std::get_if<cell::ChoiceWithSetter>(&cell)) {
      text_in(format(k->param), cr.x + 6.0f, cr);
      drop_mark(cr);
    } else if (const auto* k = std::get_if<cell::CurveChoice>(&cell)) {
      const DesignRect box{cr.x + 6.0f, cy - 7.0f, 21.0f, 14.0f};
      const float value = k->param < values_.size() ? values_[k->param] : 0.0f;
      // The picture's index is the cached value rounded, with negatives treated as 0. A NaN cache
      // fails `isfinite` and draws no picture.
      const float choice = std::round(std::max(value, 0.0f));
      if (k->picture && inside_body(box.y, box.y + box.height) && std::isfinite(choice))
        k->picture->paint(target, box, static_cast<std::size_t>(choice), colour, transform);
      text_in(format(k->param), cr.x + 32.0f, cr);
      drop_mark(cr);
    } else if (const auto* v = std::get_if<cell::Value>(&cell)) {
      const DesignRect track = clip_vertically({cr.x + 6.0f, cr.y + 4.0f, cr.width - 12.0f, 12.0f}, top, bottom);
      fill_rect(target, track, TRACK_COLOUR, transform);
      if (track.width > 0.0f && track.height > 0.0f && v->param < specs_.size()) {
        const ParamSpec& spec = specs_[v->param];
        const float t = spec.to_normalized(values_[v->param]);
        // A bipolar taper fills from the centre toward the value. Example: t = 0.3 fills 0.3–0.5,
        // while a plain taper fills 0–0.3.
        const float o = is_bipolar(spec) ? 0.5f : 0.0f;
        const float a = snap(track.x + std::min(t, o) * track.width, s);
        const float b = snap(track.x + std::max(t, o) * track.width, s);
        fill_rect(target, {a, track.y, b - a, track.height}, theme.selection, transform);
      }
      text_in(format(v->param), cr.x + 10.0f, cr);
    } else if (const auto* b = std::get_if<cell::Button>(&cell)) {
      // The label is centred by its measured width at scale s.
      text_in(b->label, cr.x + (cr.width - engine_.width(b->label, s)) / 2.0f, cr);
    } else if (r < row_notes_.size() && row_notes_[r]) {
      text_in(*row_notes_[r], cr.x + 6.0f, cr);
    }
  }
}

}  // namespace mosswork
