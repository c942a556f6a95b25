#pragma once

// The scope's glowing trace: a solid line with a soft halo, drawn per device
// pixel from the exact distance to the polyline. The halo is shaped in device
// pixels, so it looks the same at every zoom; its tables are built once per
// scale and the scratch lists keep their capacity, so a steady frame allocates
// nothing.

#include <cstdint>
#include <vector>

#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace korvo {

// One pair of successive points: the step to the next point, its inverse
// squared length, and the rows it can reach.
struct GlowSegment {
  float x = 0.0f;
  float y = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
  float inv_len2 = 0.0f;
  float band_top = 0.0f;
  float band_bottom = 0.0f;
};

struct GlowCache {
  std::vector<float> profile;  // halo strength by distance, per 1/16 device pixel
  std::vector<float> fade;     // smooth step at the trace's ends, per 1/16 device pixel
  std::vector<mosswork::raster::Point> points;
  std::vector<GlowSegment> segments;
  bool valid = false;
  float scale = 0.0f;
  float fade_offset = 0.0f;  // device pixels from a trace end to the fade's midpoint
  float reach = 0.0f;        // device pixels beyond which nothing glows
  float core_half_width = 0.0f;

  // Builds the tables for device scale `s` unless they already are.
  void prepare(float s);
  // Draws the polyline `points` (device pixels) in `colour` (opaque RGB) inside
  // `area`.
  void draw(mosswork::raster::PixmapMut target, const mosswork::raster::IntRect& area, std::uint8_t r, std::uint8_t g,
            std::uint8_t b);
};

}  // namespace korvo
