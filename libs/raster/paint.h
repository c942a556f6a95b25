#pragma once

#include <cstdint>
#include <variant>

#include "raster/color.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace mosswork::raster {

enum class BlendMode : std::uint8_t {
  source,       // the painted pixels replace the destination (blended by coverage at edges)
  source_over,  // premultiplied "over"
};

enum class FilterQuality : std::uint8_t {
  bilinear,  // 2 x 2 source pixels
  bicubic,   // 4 x 4 source pixels, Catmull-Rom weights
};

// A shader that samples a pixmap through its own transform (pattern space to user space).
// Outside the pixmap the edge pixels repeat.
struct Pattern {
  PixmapRef pixmap;
  FilterQuality quality = FilterQuality::bilinear;
  float opacity = 1.0f;
  Transform transform;
};

using Shader = std::variant<Color, Pattern>;

struct Paint {
  Shader shader = Color::black();
  BlendMode blend_mode = BlendMode::source_over;
  bool anti_alias = true;

  static Paint solid(Color color, bool anti_alias = true) {
    return Paint{color, BlendMode::source_over, anti_alias};
  }
};

// How draw_pixmap composites an image.
struct PixmapPaint {
  float opacity = 1.0f;
  BlendMode blend_mode = BlendMode::source_over;
  FilterQuality quality = FilterQuality::bilinear;
};

}  // namespace mosswork::raster
