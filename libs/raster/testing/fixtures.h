#pragma once
// Shapes that several test suites draw.

#include "raster/path.h"

namespace mosswork::raster::testing {

// A rectangle with quadratic corners of radius r.
inline Path rounded_rect(float x, float y, float w, float h, float r) {
  PathBuilder pb;
  pb.move_to(x + r, y);
  pb.line_to(x + w - r, y);
  pb.quad_to(x + w, y, x + w, y + r);
  pb.line_to(x + w, y + h - r);
  pb.quad_to(x + w, y + h, x + w - r, y + h);
  pb.line_to(x + r, y + h);
  pb.quad_to(x, y + h, x, y + h - r);
  pb.line_to(x, y + r);
  pb.quad_to(x, y, x + r, y);
  pb.close();
  return *pb.finish();
}

}  // namespace mosswork::raster::testing
