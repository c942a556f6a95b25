/*
 * Shared widget arithmetic: values are clamped to 0..1 before anything draws them, and
 * SliderGeometry maps between a value and a thumb rectangle, with slider_value the inverse of
 * slider_position so dragging and painting agree.
 */
#include "mosswork-core/widget.h"

#include <algorithm>
#include <cmath>

namespace mosswork {

float unit_value(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

float device_scale_of(const raster::Transform& transform) {
  return std::sqrt(transform.sx * transform.sx + transform.kx * transform.kx);
}

SliderGeometry SliderGeometry::of(const DesignRect& rect) {
  return {rect.x, rect.y, rect.width, rect.height, std::fmin(0.6f * rect.width, 0.25f * rect.height)};
}

// At least 1, so slider_value never divides by zero.
float SliderGeometry::travel() const { return std::fmax(height - cap, 1.0f); }

DesignRect slider_position(const SliderGeometry& g, float value) {
  const float v = unit_value(value);
  return {g.x, (1.0f - v) * g.travel() + g.y, g.width, g.cap};
}

float slider_value(const SliderGeometry& g, float pointer_y) {
  return unit_value(1.0f - (pointer_y - (g.y + g.cap / 2.0f)) / g.travel());
}

}  // namespace mosswork
