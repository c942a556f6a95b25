#pragma once

// Controls without a skin are drawn with vector shapes in a fixed palette per kind. The shape
// helpers are shared with the editor's own text fields, lists, tooltips and dropdowns.

#include <array>
#include <memory>
#include <optional>

#include "mosswork-core/faceplate.h"
#include "mosswork-core/widget.h"
#include "raster/color.h"
#include "raster/geometry.h"
#include "raster/path.h"
#include "raster/pixmap.h"

namespace mosswork {

// The widget of a kind drawn without a skin (meter and scope get their default read-outs).
std::unique_ptr<Widget> vector_widget(const ControlKindCode kind);

// A rectangle whose corners are quadratic curves (control point at the corner) of radius
// clamp(r, 0, min(w, h) / 2); a NaN radius is the largest. Nothing when no path forms.
std::optional<raster::Path> rounded_rect_path(const DesignRect& rect, float radius);
// Fills rounded_rect_path with radius min(min(w, h) x 0.3, 4).
void fill_rounded_body(raster::Color color, raster::PixmapMut target, const DesignRect& rect,
                       const raster::Transform& transform);
// A polyline arc around (cx, cy), angles in degrees clockwise from straight up, with about
// one segment per 3 device pixels (2..512 segments).
std::optional<raster::Path> arc_path(float cx, float cy, float radius, float from_degrees, float to_degrees,
                                     float device_scale);

// Track, lit, cap, cap hot, line, then marks: the fader and selector colours.
struct SliderPalette {
  raster::Color track, lit, cap, cap_hot, line, marks;
};
SliderPalette default_slider_palette();
void paint_fader_track(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                       const raster::Transform& transform, float value);
void paint_selector_track(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                          const raster::Transform& transform, std::uint16_t steps);
// The thumb and the line across it; shared by vector and skinned sliders.
void paint_slider_cap(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                      const raster::Transform& transform, const DisplayState& state);

// Body, body hot, outline, arrow.
using DropdownPalette = std::array<raster::Color, 4>;
DropdownPalette default_dropdown_palette();
// A radius-3 box outlined one device pixel wide with a chevron at its right end.
void paint_dropdown(const DropdownPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                    const raster::Transform& transform, const DisplayState& state);

// Draws nothing: canvases are drawn by the widgets the editor registers for them.
class EmptyWidget final : public Widget {
 public:
  void paint(raster::PixmapMut, const DesignRect&, const raster::Transform&, const DisplayState&) override {}
};

}  // namespace mosswork
