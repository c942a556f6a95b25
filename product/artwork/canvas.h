#pragma once

// A picture being drawn at one scale: every call takes design units and draws through the
// scale, so each scale is drawn crisp rather than resampled.

#include <cstdint>
#include <optional>
#include <string_view>

#include "mosswork-text/text.h"
#include "product/artwork/palette.h"
#include "raster/geometry.h"
#include "raster/path.h"
#include "raster/pixmap.h"

namespace korvo::artwork {

using mosswork::raster::Path;
using mosswork::raster::PathBuilder;
using mosswork::raster::Pixmap;
using mosswork::raster::Rect;

enum class Align : std::uint8_t { left, centre, right };

// A closed rectangle with quadratic corners (radius clamped to half the shorter side).
Path rounded_rect(Rect r, float radius);
Path circle(float cx, float cy, float r);
// The point at `degrees` (0 straight up, clockwise) and radius r around (cx, cy).
mosswork::raster::Point polar(float cx, float cy, float r, float degrees);

class Canvas {
 public:
  // A transparent canvas of exactly width x height device pixels at `scale`.
  Canvas(std::uint32_t width, std::uint32_t height, float scale);

  float scale() const { return scale_; }
  const Pixmap& pixmap() const { return pixmap_; }
  Pixmap take() { return std::move(pixmap_); }
  mosswork::raster::Transform transform() const;

  void fill(const Path& path, Color color);
  // A vertical gradient from `top` at y0 to `bottom` at y1 (design units).
  void fill_vertical(const Path& path, float y0, float y1, Color top, Color bottom);
  void stroke(const Path& path, Color color, float width, bool round_caps = false);
  void line(float x0, float y0, float x1, float y1, Color color, float width, bool round_caps = false);
  void rect(Rect r, Color color) { fill(rounded_rect(r, 0.0f), color); }

  // A soft shadow of a shape: its coverage moved by (dx, dy), blurred by `blur` design units.
  void drop_shadow(const Path& path, Color color, float blur, float dx, float dy);
  // A shadow cast inside a shape by its own edge, as in a recess lit from above.
  void inner_shadow(const Path& path, Color color, float blur, float dx, float dy);

  // One line of text; `tracking` adds space after every character (design units).
  void text(std::string_view s, float x, float baseline, float size, Color color, Align align = Align::left,
            float tracking = 0.0f);
  float text_width(std::string_view s, float size, float tracking = 0.0f) const;
  // Cap height of the font at a size, for centring capitals.
  static float cap_height(float size) { return size * 0.729f; }

  // A design coordinate moved to the nearest device pixel edge, for crisp horizontal lines.
  float snap(float v) const;

 private:
  // Coverage of a path (0..255) over a device rectangle, as an owned pixmap's alpha.
  Pixmap coverage(const Path& path, const mosswork::raster::Transform& t, mosswork::raster::IntRect box) const;
  void composite_mask(const Pixmap& mask, mosswork::raster::IntRect box, Color color);

  Pixmap pixmap_;
  float scale_;
  mosswork::TextEngine text_;
};

}  // namespace korvo::artwork
