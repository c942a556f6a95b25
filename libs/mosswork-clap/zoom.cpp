/*
 * Converts between editor zoom steps and window pixel sizes. snap_zoom picks the nearest step;
 * zoom_for_size derives a zoom from the geometric mean of the two axis ratios and snaps it;
 * window_size_for_zoom rounds design × zoom × host scale; fit_zoom_to_size divides a host size by
 * the host scale, finds the zoom and turns it back into a window size.
 */
#include "mosswork-clap/zoom.h"

#include <cmath>

#include "support/convert.h"

namespace mosswork {

float snap_zoom(double z) noexcept {
  double best = ZOOM_STEPS[0];
  for (std::size_t i = 1; i < ZOOM_STEPS.size(); ++i) {
    const double step = ZOOM_STEPS[i];
    // Strict < keeps the earlier step on a tie; with NaN every comparison is false, so
    // ZOOM_STEPS[0] stays.
    if (std::fabs(step - z) < std::fabs(best - z)) best = step;
  }
  return static_cast<float>(best);
}

WindowSize window_size_for_zoom(float design_width, float design_height, float zoom, double host_scale) noexcept {
  const double w = static_cast<double>(design_width) * static_cast<double>(zoom) * host_scale;
  const double h = static_cast<double>(design_height) * static_cast<double>(zoom) * host_scale;
  return {saturating_round<std::uint32_t>(w), saturating_round<std::uint32_t>(h)};
}

float zoom_for_size(double design_width, double design_height, double width, double height) noexcept {
  // The geometric mean of the axis ratios makes the zoomed area match width × height even when the
  // aspect differs.
  double z = std::sqrt((height / design_height) * (width / design_width));
  if (!std::isfinite(z)) z = 1.0;
  return snap_zoom(z);
}

ZoomFit fit_zoom_to_size(float design_width, float design_height, double host_scale, std::uint32_t width,
                         std::uint32_t height) noexcept {
  // Host pixels are divided by host_scale before finding the zoom and multiplied back in
  // window_size_for_zoom; a zero scale gives a non-finite ratio, which zoom_for_size turns into 1.
  const float zoom = zoom_for_size(design_width, design_height, static_cast<double>(width) / host_scale,
                                   static_cast<double>(height) / host_scale);
  return {zoom, window_size_for_zoom(design_width, design_height, zoom, host_scale)};
}

}  // namespace mosswork
