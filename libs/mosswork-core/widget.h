#pragma once

// What draws one faceplate control. The compositor holds one widget per control and calls
// it while rendering a damaged rectangle; widgets keep no per-control state of their own
// (everything they show arrives in the DisplayState), so one painter per control type
// serves every control of that type, skinned or vector-drawn.

#include <cstdint>
#include <memory>

#include "mosswork-core/faceplate.h"
#include "mosswork-core/raster_cache.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace mosswork {

// What a control shows this frame; 16 bytes, built by its binding each paint.
struct DisplayState {
  float value = 0.0f;        // normalised 0..1 (others are clamped, NaN draws as 0)
  float origin = 0.0f;       // start of a knob's value arc: 0.5 bipolar, else 0
  std::uint16_t steps = 0;   // positions of a stepped control; 0 continuous
  std::uint8_t hovered = 0;  // the flags are 0 or 1
  std::uint8_t pressed = 0;
  std::uint8_t focused = 0;
  std::uint8_t selected = 0;  // a tab whose page is shown
  std::uint8_t inactive = 0;  // drawn dimmed (by the compositor unless the widget does it)
  std::uint8_t spare = 0;
};
static_assert(sizeof(DisplayState) == 16);

class Widget {
 public:
  virtual ~Widget() = default;
  // Draws the control. `rect` is its design rectangle; `transform` maps design units into
  // `target` (scale, 0, 0, scale, -x0, -y0). The widget may touch any pixel of the target.
  virtual void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                     const DisplayState& state) = 0;
  // True when the widget draws its own inactive look, so the compositor must not dim it.
  virtual bool draws_inactive() const { return false; }
};

// A control's skinned widget when it has a skin (and its kind has one), else the vector
// widget of its kind. Skins share one raster set through the registry.
std::unique_ptr<Widget> default_widget(const Control& control, SkinRasterRegistry& registry);

// A value as widgets draw it: clamped to 0..1, NaN as 0.
float unit_value(float value);

// The device scale a paint works at: the length of the transform's x axis.
float device_scale_of(const raster::Transform& transform);

// A fader's or selector's rectangle and its thumb height.
struct SliderGeometry {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float cap = 0.0f;
  // cap = min(0.6 width, 0.25 height), 0.25 height when the width is NaN.
  static SliderGeometry of(const DesignRect& rect);
  float travel() const;
};

// The thumb's design rectangle for a value (1 puts it at the top).
DesignRect slider_position(const SliderGeometry& g, float value);
// The value whose thumb is centred on pointer y; 0..1.
float slider_value(const SliderGeometry& g, float pointer_y);

}  // namespace mosswork
