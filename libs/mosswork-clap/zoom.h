#pragma once

#include <cstdint>

#include "mosswork-host-native/zoom_steps.h"

namespace mosswork {

struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct ZoomFit {
  float zoom = 1.0f;
  WindowSize size;
};

// The step nearest to z; ties keep the smaller step and NaN gives 0.75.
float snap_zoom(double z) noexcept;

// round(design × zoom × host scale) per axis, halves away from zero, limited to 0 … 2^32 − 1.
WindowSize window_size_for_zoom(float design_width, float design_height, float zoom, double host_scale) noexcept;

// The snapped zoom whose area matches width × height best: sqrt((h / dh) × (w / dw)),
// 1 when that is not finite.
float zoom_for_size(double design_width, double design_height, double width, double height) noexcept;

// The zoom for a size the host offers in its own pixels, and the window size for that zoom.
ZoomFit fit_zoom_to_size(float design_width, float design_height, double host_scale, std::uint32_t width,
                         std::uint32_t height) noexcept;

}  // namespace mosswork
