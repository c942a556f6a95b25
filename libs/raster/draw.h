#pragma once

#include <cstdint>
#include <optional>

#include "raster/geometry.h"
#include "raster/paint.h"
#include "raster/path.h"
#include "raster/pixmap.h"

namespace mosswork::raster {

// Every operation draws through `transform` (user space to device pixels) and touches only
// pixels inside the pixmap and, when given, inside `clip`. Invalid input (non-finite values,
// an empty rectangle, a zero stroke width, a singular pattern transform) draws nothing.

// Fills a rectangle.
void fill_rect(PixmapMut target, Rect rect, const Paint& paint, const Transform& transform,
               std::optional<IntRect> clip = std::nullopt);

// Fills a path with the non-zero rule; every contour is closed implicitly.
void fill_path(PixmapMut target, const Path& path, const Paint& paint, const Transform& transform,
               std::optional<IntRect> clip = std::nullopt);

// Strokes a path (width in user units, miter limit, butt or round caps, miter or round joins).
void stroke_path(PixmapMut target, const Path& path, const Paint& paint, const Stroke& stroke,
                 const Transform& transform, std::optional<IntRect> clip = std::nullopt);

// Draws `image` with its top-left corner at user position (x, y) through `transform`.
void draw_pixmap(PixmapMut target, std::int32_t x, std::int32_t y, PixmapRef image,
                 const PixmapPaint& paint, const Transform& transform,
                 std::optional<IntRect> clip = std::nullopt);

}  // namespace mosswork::raster
