/*
 * Drawing helpers shared by dialogs. They cover rectangle maths in design units, filled and
 * stroked rounded boxes, and small marks: three dots, a close cross and a chevron. They also draw
 * text clipped to a band and themed buttons, and place a dialog and its buttons. Colours are theme
 * colour values passed through theme_color, and every draw takes the design-to-device transform.
 * Widths divided by the horizontal scale come out as one device pixel.
 */
#include "mosswork/widgets/dialog_paint.h"

#include <algorithm>
#include <cmath>

#include "mosswork-core/vector_widgets.h"
#include "mosswork-core/widget.h"
#include "mosswork/widgets/theme.h"
#include "raster/draw.h"

namespace mosswork {

float horizontal_scale(const raster::Transform& transform) noexcept {
  // Falls back to 1 for a zero, negative, NaN or infinite scale, so callers can always divide by
  // the result.
  const float s = device_scale_of(transform);
  return s > 0.0f && std::isfinite(s) ? s : 1.0f;
}

DesignRect inset(const DesignRect& r, float d) noexcept {
  // Shrinks the rect by d on every side; the width or height goes negative when d exceeds half of
  // it.
  return {r.x + d, r.y + d, r.width - 2.0f * d, r.height - 2.0f * d};
}

bool contains(const DesignRect& r, float x, float y) noexcept {
  // Half-open: the left and top edges are inside and the right and bottom edges are not, so two
  // adjacent rects never both contain a point.
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Rounds v to the device pixel grid at scale s, which must be nonzero. At s = 2, 3.3 becomes 6.6,
// rounds to 7, and returns 3.5.
float snap(float v, float s) noexcept { return std::round(v * s) / s; }

void fill_rounded_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour,
                       const raster::Transform& transform) {
  // When rounded_rect_path yields no path, nothing is drawn.
  if (const auto path = rounded_rect_path(rect, BOX_RADIUS))
    raster::fill_path(target, *path, raster::Paint::solid(theme_color(colour)), transform);
}

void stroke_rounded_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour, float width,
                         const raster::Transform& transform) {
  // Insets by half the stroke width, so the stroke centred on the path stays inside rect.
  if (const auto path = rounded_rect_path(inset(rect, width / 2.0f), BOX_RADIUS))
    raster::stroke_path(target, *path, raster::Paint::solid(theme_color(colour)),
                        raster::Stroke{width, 4.0f, raster::LineCap::butt, raster::LineJoin::miter}, transform);
}

void fill_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour,
               const raster::Transform& transform) {
  // Written as a negated test so that NaN sizes are rejected along with zero and negative ones.
  if (!(rect.width > 0.0f && rect.height > 0.0f)) return;
  raster::fill_rect(target, {rect.x, rect.y, rect.width, rect.height}, raster::Paint::solid(theme_color(colour)),
                    transform);
}

void fill_dots(raster::PixmapMut target, float x, float y, std::uint32_t colour, const raster::Transform& transform) {
  raster::PathBuilder pb;
  // Three dots of radius 1.2, centred on x and spaced 4 design units apart.
  for (const float dx : {-4.0f, 0.0f, 4.0f}) pb.push_circle(x + dx, y, 1.2f);
  if (const auto path = pb.finish())
    raster::fill_path(target, *path, raster::Paint::solid(theme_color(colour)), transform);
}

void stroke_close_mark(raster::PixmapMut target, float cx, float cy, float e, std::uint32_t colour,
                       const raster::Transform& transform) {
  raster::PathBuilder pb;
  // Two separate segments cross at the centre, each reaching e from it along both axes.
  pb.move_to(cx - e, cy - e);
  pb.line_to(cx + e, cy + e);
  pb.move_to(cx + e, cy - e);
  pb.line_to(cx - e, cy + e);
  if (const auto path = pb.finish())
    raster::stroke_path(target, *path, raster::Paint::solid(theme_color(colour)),
                        raster::Stroke{1.4f, 4.0f, raster::LineCap::round, raster::LineJoin::miter}, transform);
}

void stroke_chevron(raster::PixmapMut target, float cx, float cy, float half_width, float half_height, float width,
                    std::uint32_t colour, const raster::Transform& transform) {
  raster::PathBuilder pb;
  // Both arms start at cy - half_height and meet at cy + half_height on the centre x.
  pb.move_to(cx - half_width, cy - half_height);
  pb.line_to(cx, cy + half_height);
  pb.line_to(cx + half_width, cy - half_height);
  if (const auto path = pb.finish())
    raster::stroke_path(target, *path, raster::Paint::solid(theme_color(colour)),
                        raster::Stroke{width, 4.0f, raster::LineCap::round, raster::LineJoin::miter}, transform);
}

void dialog_text(raster::PixmapMut target, const TextHandles& text, std::string_view line, float x,
                 const DesignRect& band, std::uint32_t colour, const raster::Transform& transform) {
  // The baseline is centred in the band, and the text is clipped to the band's edges.
  text.draw(target, line, x, text.centred_baseline(band.y, band.height), theme_color(colour), transform,
            TextClip{band.x, band.y, band.x + band.width, band.y + band.height});
}

void dialog_button(raster::PixmapMut target, const TextHandles& text, std::string_view label, const DesignRect& rect,
                   bool hovered, bool primary, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  // The primary fill goes first, the hover fill over it and the outline last, so the outline stays
  // on top.
  if (primary) fill_rounded_rect(target, rect, theme.selection, transform);
  if (hovered) fill_rounded_rect(target, rect, theme.hover, transform);
  stroke_rounded_rect(target, rect, theme.outline, 1.0f / s, transform);
  // Centres the label by its width measured at the current scale.
  const float x = rect.x + rect.width / 2.0f - text.width(label, s) / 2.0f;
  dialog_text(target, text, label, x, rect, theme.text, transform);
}

DesignRect dialog_place(const DesignRect& anchor, float width, float height, float frame_width,
                        float frame_height) noexcept {
  // Centres the dialog on the anchor, then keeps a 2-unit margin from the frame edges. With frame
  // width 400, width 200 and the anchor centred at 350, x would be 250 but is clamped to 198. A
  // dialog wider than the frame minus its margins sits at 2.
  const float x = std::clamp(anchor.x + anchor.width / 2.0f - width / 2.0f, 2.0f,
                             std::max(2.0f, frame_width - 2.0f - width));
  const float y = std::clamp(anchor.y + anchor.height / 2.0f - height / 2.0f, 2.0f,
                             std::max(2.0f, frame_height - 2.0f - height));
  // Rounds the position to whole design units; the size stays as given.
  return {std::round(x), std::round(y), width, height};
}

DesignRect dialog_button_rect(const DesignRect& d, int index) noexcept {
  // Index 0 sits 160 units in from the right edge and every other index 82, so they sit side by
  // side; all sit 32 units above the bottom.
  const float right_edge_gap = index == 0 ? 160.0f : 82.0f;
  return {d.x + d.width - right_edge_gap, d.y + d.height - 32.0f, BUTTON_WIDTH, BUTTON_HEIGHT};
}

bool on_button(const DesignRect& b, float px, float py) noexcept { return contains(b, px, py); }

}  // namespace mosswork
