// The shape helpers shared by the vector widgets and the editor's own panels.

#include <algorithm>
#include <cmath>

#include "mosswork-core/vector_widgets.h"
#include "raster/draw.h"

namespace mosswork {

namespace {
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
}

std::optional<raster::Path> rounded_rect_path(const DesignRect& rect, float radius) {
  const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const float largest = std::fmin(w / 2.0f, h / 2.0f);
  // A NaN radius takes the largest one; any other is clamped to 0..largest, and a rectangle with a
  // negative side gets a largest below 0 and so a radius of 0. Example: 20 x 10 with radius 8
  // gives largest 5 and rr 5.
  const float rr = std::isnan(radius) ? std::fmax(0.0f, largest) : std::fmax(0.0f, std::fmin(radius, largest));
  raster::PathBuilder pb;
  // Starts just past the top-left corner and runs clockwise; each quad_to uses the corner itself
  // as its control point.
  pb.move_to(x + rr, y);
  pb.line_to(x + w - rr, y);
  pb.quad_to(x + w, y, x + w, y + rr);
  pb.line_to(x + w, y + h - rr);
  pb.quad_to(x + w, y + h, x + w - rr, y + h);
  pb.line_to(x + rr, y + h);
  pb.quad_to(x, y + h, x, y + h - rr);
  pb.line_to(x, y + rr);
  pb.quad_to(x, y, x + rr, y);
  pb.close();
  return pb.finish();
}

void fill_rounded_body(raster::Color color, raster::PixmapMut target, const DesignRect& rect,
                       const raster::Transform& transform) {
  // Example: a 40 x 10 body gets min(3, 4) = 3; any body whose shorter side is over about 13 is
  // capped at 4.
  const float radius = std::fmin(std::fmin(rect.width, rect.height) * 0.3f, 4.0f);
  if (const auto path = rounded_rect_path(rect, radius))
    raster::fill_path(target, *path, raster::Paint::solid(color), transform);
}

std::optional<raster::Path> arc_path(float cx, float cy, float radius, float from_degrees, float to_degrees,
                                     float device_scale) {
  const float sweep = to_degrees - from_degrees;
  // About one segment per 3 device pixels of arc length. Example: a 270 degree sweep at radius 20
  // and scale 1 gives ceil(31.4) = 32.
  const float wanted = std::ceil(std::fabs(sweep) * DEGREES_TO_RADIANS * radius * device_scale / 3.0f);
  // NaN (from any non-finite input) takes the fewest segments; the path then refuses it.
  const int n = std::isnan(wanted) ? 2 : static_cast<int>(std::clamp(wanted, 2.0f, 512.0f));
  const auto point = [&](float a) {
    const float r = a * DEGREES_TO_RADIANS;
    // 0 degrees is (cx, cy - radius) and 90 is (cx + radius, cy), so angles grow clockwise on a
    // y-down target.
    return raster::Point{cx + radius * std::sin(r), cy - radius * std::cos(r)};
  };
  raster::PathBuilder pb;
  const raster::Point start = point(from_degrees);
  pb.move_to(start.x, start.y);
  for (int i = 1; i <= n; ++i) {
    // The last step (i == n) lands exactly on to_degrees.
    const raster::Point p = point(from_degrees + (static_cast<float>(i) / static_cast<float>(n)) * sweep);
    pb.line_to(p.x, p.y);
  }
  return pb.finish();
}

}  // namespace mosswork
