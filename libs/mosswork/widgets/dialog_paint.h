#pragma once

// Drawing shared by every widget and dialog of the editor, in design pixels through the
// transform the compositor hands over. Outlines are one device pixel (1 / scale) wide and
// box corners have radius 3.

#include <cstdint>
#include <string_view>

#include "mosswork-core/faceplate.h"
#include "mosswork/widgets/text_handles.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace mosswork {

inline constexpr float BOX_RADIUS = 3.0f;

// Device pixels per design pixel along x (1 when the transform has no x scale).
float horizontal_scale(const raster::Transform& transform) noexcept;
// The rectangle inset by d on every side.
DesignRect inset(const DesignRect& rect, float d) noexcept;
bool contains(const DesignRect& rect, float x, float y) noexcept;
// A design x or y snapped to a whole device pixel: round(v × s) / s.
float snap(float v, float s) noexcept;

void fill_rounded_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour,
                       const raster::Transform& transform);
// The rectangle inset by width / 2, radius 3, miter limit 4.
void stroke_rounded_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour, float width,
                         const raster::Transform& transform);
void fill_rect(raster::PixmapMut target, const DesignRect& rect, std::uint32_t colour,
               const raster::Transform& transform);
// The three-dot menu mark: circles of radius 1.2 at x − 4, x and x + 4.
void fill_dots(raster::PixmapMut target, float x, float y, std::uint32_t colour, const raster::Transform& transform);
// The close mark: two strokes corner to corner of the square of half-size e, 1.4 px wide
// with round caps.
void stroke_close_mark(raster::PixmapMut target, float cx, float cy, float e, std::uint32_t colour,
                       const raster::Transform& transform);
// An open polyline through three points, stroked with round caps.
void stroke_chevron(raster::PixmapMut target, float cx, float cy, float half_width, float half_height,
                    float width, std::uint32_t colour, const raster::Transform& transform);
// One line of widget text from x, vertically centred in `band` and clipped to it.
void dialog_text(raster::PixmapMut target, const TextHandles& text, std::string_view line, float x,
                 const DesignRect& band, std::uint32_t colour, const raster::Transform& transform);
// A dialog button: the selection fill when primary, the hover fill over it when hovered,
// the outline, and the label centred.
void dialog_button(raster::PixmapMut target, const TextHandles& text, std::string_view label,
                   const DesignRect& rect, bool hovered, bool primary, const raster::Transform& transform);
// A box of `width` × `height` centred on the anchor, kept 2 px inside the frame, its corner
// rounded to whole pixels.
DesignRect dialog_place(const DesignRect& anchor, float width, float height, float frame_width,
                        float frame_height) noexcept;

// Dialog buttons: 72 × 22, 10 px from the right and bottom edges, 6 px apart.
inline constexpr float BUTTON_WIDTH = 72.0f;
inline constexpr float BUTTON_HEIGHT = 22.0f;
// Button 0 is the left one (Cancel), button 1 the right one (the action).
DesignRect dialog_button_rect(const DesignRect& dialog, int index) noexcept;
// Half-open: x ≤ px < x + w and y ≤ py < y + h.
bool on_button(const DesignRect& button, float px, float py) noexcept;

}  // namespace mosswork
