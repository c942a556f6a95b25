#pragma once
// Pixmaps and paths that several test suites draw with.

#include <cstdint>
#include <utility>

#include "raster/path.h"
#include "raster/pixmap.h"
#include "support/fatal.h"

namespace mosswork::raster::testing {

// A transparent w x h pixmap.
inline Pixmap blank(std::uint32_t w, std::uint32_t h) {
  auto p = Pixmap::create(w, h);
  if (!p) fatal("a test pixmap could not be made");
  return std::move(*p);
}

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
