// The vector painters: one small record of colours per control kind.

#include "mosswork-core/vector_widgets.h"

#include <algorithm>
#include <cmath>

#include "mosswork-core/telemetry.h"
#include "raster/draw.h"

namespace mosswork {

namespace {

using raster::Color;

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return Color::from_rgba8(r, g, b, a);
}

// Skips drawing when no path formed, as rounded_rect_path and arc_path can answer nothing.
void fill(raster::PixmapMut target, const std::optional<raster::Path>& path, Color color,
          const raster::Transform& transform) {
  if (path) raster::fill_path(target, *path, raster::Paint::solid(color), transform);
}

void stroke(raster::PixmapMut target, const std::optional<raster::Path>& path, Color color, float width,
            raster::LineCap cap, const raster::Transform& transform,
            raster::LineJoin join = raster::LineJoin::miter) {
  // The miter limit is fixed at 4.
  if (path) raster::stroke_path(target, *path, raster::Paint::solid(color), raster::Stroke{width, 4.0f, cap, join}, transform);
}

std::optional<raster::Path> line(raster::Point a, raster::Point b) {
  raster::PathBuilder pb;
  pb.move_to(a.x, a.y);
  pb.line_to(b.x, b.y);
  return pb.finish();
}

// Same angle convention as arc_path, so a pointer drawn here lines up with the value arc.
raster::Point on_circle(float cx, float cy, float r, float degrees) {
  const float a = degrees * DEGREES_TO_RADIANS;
  return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// R is half the shorter side, so round parts fit inside a rectangle that is not square, centred on
// it.
struct Box {
  float x, y, w, h, cx, cy, R;
  explicit Box(const DesignRect& r)
      : x(r.x), y(r.y), w(r.width), h(r.height), cx(r.x + r.width / 2), cy(r.y + r.height / 2),
        R(std::fmin(r.width, r.height) / 2) {}
};

// Either flag lights the hot colours, so a pressed control stays lit even when the pointer leaves
// it.
bool hot(const DisplayState& s) { return s.hovered != 0 || s.pressed != 0; }

class VectorKnob final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    const Box b(rect);
    // Passed to arc_path only to choose how many segments the arcs get.
    const float s = device_scale_of(t);
    const float v = unit_value(state.value);
    const float width = 0.12f * b.R;
    // The track spans 270 degrees, from lower left through the top to lower right, at 0.88 R with
    // a stroke 0.12 R wide.
    stroke(target, arc_path(b.cx, b.cy, 0.88f * b.R, -135.0f, 135.0f, s), track_, width, raster::LineCap::round, t);
    // Value 0 maps to -135, 0.5 to 0 (straight up) and 1 to 135.
    const float av = v * 270.0f - 135.0f;
    const float ao = unit_value(state.origin) * 270.0f - 135.0f;
    // The lit arc runs between origin and value in whichever order they fall. Example: origin 0.5
    // and value 0.25 give av -67.5 and ao 0, so the arc spans -67.5..0.
    const float lo = std::min(av, ao), hi = std::max(av, ao);
    // Leaves out the lit arc when the value sits on its origin, where the path would be almost
    // empty.
    if (hi - lo > 0.01f)
      stroke(target, arc_path(b.cx, b.cy, 0.88f * b.R, lo, hi, s), value_, width, raster::LineCap::round, t);
    // Painted after the arcs; its radius 0.66 R stays inside the track's inner edge at 0.82 R.
    fill(target, raster::PathBuilder::from_circle(b.cx, b.cy, 0.66f * b.R), hot(state) ? body_hot_ : body_, t);
    // The pointer runs from 0.18 R to 0.56 R along the value angle and takes the value colour
    // while pressed.
    stroke(target, line(on_circle(b.cx, b.cy, 0.18f * b.R, av), on_circle(b.cx, b.cy, 0.56f * b.R, av)),
           state.pressed ? value_ : pointer_, 0.09f * b.R, raster::LineCap::round, t);
  }

 private:
  Color track_ = rgba(70, 70, 74), value_ = rgba(255, 154, 46), body_ = rgba(38, 38, 42),
        body_hot_ = rgba(52, 52, 58), pointer_ = rgba(236, 236, 236);
};

class VectorSlider final : public Widget {
 public:
  // True draws the stepped track with marks; false draws the fader track with its lit part.
  explicit VectorSlider(bool selector) : selector_(selector) {}
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    // Only the track depends on the mode; the cap is painted last so it sits on top of either
    // track.
    if (selector_)
      paint_selector_track(palette_, target, rect, t, state.steps);
    else
      paint_fader_track(palette_, target, rect, t, state.value);
    paint_slider_cap(palette_, target, rect, t, state);
  }

 private:
  // Each slider holds its own copy of the default palette.
  SliderPalette palette_ = default_slider_palette();
  bool selector_;
};

class VectorToggle final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    const Box b(rect);
    const float r = b.R, v = unit_value(state.value);
    fill(target, raster::PathBuilder::from_circle(b.cx, b.cy, 0.45f * r), body_, t);
    const Color c = state.pressed ? lever_pressed_ : lever_;
    // A three-position toggle whose value lies in (0.25, 0.75) is in its middle position and shows
    // a dot instead of a lever.
    if (state.steps == 3 && std::fabs(v - 0.5f) < 0.25f) {
      fill(target, raster::PathBuilder::from_circle(b.cx, b.cy, 0.22f * r * 0.8f), c, t);
    } else {
      // The lever points up for values of 0.5 and above and down otherwise, reaching 0.85 r from
      // the centre.
      const float end = v >= 0.5f ? b.cy - 0.85f * r : b.cy + 0.85f * r;
      stroke(target, line({b.cx, b.cy}, {b.cx, end}), c, 0.22f * r, raster::LineCap::round, t);
    }
  }

 private:
  Color body_ = rgba(70, 70, 74), lever_ = rgba(236, 236, 236), lever_pressed_ = rgba(255, 154, 46);
};

class VectorButton final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    // The face is inset by 12% of the shorter side on every side.
    const float inset = 0.12f * std::fmin(rect.width, rect.height);
    const DesignRect inner{rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset};
    // On wins over hover: the hot colour is only used while the button is off.
    const Color c = unit_value(state.value) >= 0.5f ? on_ : (hot(state) ? off_hot_ : off_);
    fill(target, rounded_rect_path(inner, 0.2f * std::fmin(inner.width, inner.height)), c, t);
  }

 private:
  Color off_ = rgba(70, 70, 76), off_hot_ = rgba(88, 88, 96), on_ = rgba(255, 154, 46);
};

class VectorAction final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    // Nothing is drawn at rest; hover and press lay a translucent white over whatever is beneath.
    if (!state.pressed && !state.hovered) return;
    fill(target, rounded_rect_path(rect, 0.2f * std::fmin(rect.width, rect.height)), state.pressed ? pressed_ : hover_, t);
  }

 private:
  Color hover_ = rgba(255, 255, 255, 22), pressed_ = rgba(255, 255, 255, 48);
};

class VectorDropdown final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    // Delegates to the shared paint_dropdown so that preset and dropdown controls look like the
    // editor's own dropdowns.
    paint_dropdown(palette_, target, rect, t, state);
  }

 private:
  DropdownPalette palette_ = default_dropdown_palette();
};

class VectorTab final : public Widget {
 public:
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& t,
             const DisplayState& state) override {
    // The same path is filled and then outlined 1 design unit wide, so the outline follows the
    // rounded corners.
    const auto body = rounded_rect_path(rect, 0.2f * rect.height);
    fill(target, body, state.selected ? body_selected_ : body_, t);
    stroke(target, body, outline_, 1.0f, raster::LineCap::butt, t);
    const float u = 0.3f * rect.height;
    // A square lamp of side u = 0.3 h, centred vertically, its right edge 0.8 u in from the tab's
    // right; radius u / 2 makes it round. Example: h = 20 gives u = 6 and a lamp from x + w - 10.8
    // to x + w - 4.8.
    const DesignRect lamp{rect.x + rect.width - 1.8f * u, rect.y + rect.height / 2 - 0.5f * u, u, u};
    fill(target, rounded_rect_path(lamp, u / 2), unit_value(state.value) >= 0.5f ? led_on_ : led_off_, t);
  }

 private:
  Color body_ = rgba(24, 24, 27), body_selected_ = rgba(58, 58, 64), outline_ = rgba(220, 220, 220, 90),
        led_off_ = rgba(70, 70, 76), led_on_ = rgba(255, 154, 46);
};

}  // namespace

SliderPalette default_slider_palette() {
  // The order follows the SliderPalette fields: track, lit, cap, cap hot, line, marks.
  return {rgba(70, 70, 74), rgba(255, 154, 46), rgba(58, 58, 64), rgba(74, 74, 82), rgba(236, 236, 236),
          rgba(150, 150, 158)};
}

DropdownPalette default_dropdown_palette() {
  // Index order body, body hot, outline, arrow, as paint_dropdown reads palette[0] to palette[3].
  return {rgba(24, 24, 27), rgba(36, 36, 40), rgba(220, 220, 220, 90), rgba(237, 237, 237)};
}

void paint_fader_track(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                       const raster::Transform& t, float value) {
  const SliderGeometry g = SliderGeometry::of(rect);
  // The track is 18% of the width, never thinner than 1 design unit.
  const float tw = std::max(0.18f * rect.width, 1.0f);
  const float cx = rect.x + rect.width / 2;
  // The track runs from the thumb's centre at the top of travel to its centre at the bottom, a
  // height of height - cap.
  fill_rounded_body(palette.track, target, {cx - tw / 2, rect.y + g.cap / 2, tw, rect.height - g.cap}, t);
  // The lit part runs from the thumb's centre down to the track's bottom. Example: y 0, width 20,
  // height 100 give cap 12 and travel 88; value 0.5 puts the thumb at 44, so top is 50 and bottom
  // 94.
  const float top = slider_position(g, unit_value(value)).y + g.cap / 2;
  const float bottom = rect.y + rect.height - g.cap / 2;
  // At value 0 top equals bottom, so nothing is lit.
  if (bottom > top) fill_rounded_body(palette.lit, target, {cx - tw / 2, top, tw, bottom - top}, t);
}

void paint_selector_track(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                          const raster::Transform& t, std::uint16_t steps) {
  const SliderGeometry g = SliderGeometry::of(rect);
  const float tw = std::max(0.18f * rect.width, 1.0f);
  const float cx = rect.x + rect.width / 2;
  const float travel = g.travel();
  fill_rounded_body(palette.track, target, {cx - tw / 2, rect.y + g.cap / 2, tw, travel}, t);
  // A continuous or two-position control (steps below 3) gets a mark at each end only.
  const int m = steps >= 3 ? steps : 2;
  const float mh = std::max(0.012f * rect.height, 1.0f);
  for (int i = 0; i < m; ++i) {
    const float at = std::min(static_cast<float>(i) / static_cast<float>(m - 1), 1.0f);
    // Mark i is centred where the thumb's centre sits for value i / (m - 1), so i = 0 is at the
    // bottom and the last mark at the top.
    const float yi = (1.0f - at) * travel + rect.y + g.cap / 2 - mh / 2;
    // Marks run from each outer edge to tw short of the centre line, leaving a gap around the
    // track on both sides.
    fill_rounded_body(palette.marks, target, {rect.x, yi, rect.width / 2 - tw, mh}, t);
    fill_rounded_body(palette.marks, target, {rect.x + rect.width / 2 + tw, yi, rect.width / 2 - tw, mh}, t);
  }
}

void paint_slider_cap(const SliderPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                      const raster::Transform& t, const DisplayState& state) {
  const SliderGeometry g = SliderGeometry::of(rect);
  const DesignRect thumb = slider_position(g, unit_value(state.value));
  // The thumb spans the full width and is cap tall, at the position slider_position gives.
  fill_rounded_body(hot(state) ? palette.cap_hot : palette.cap, target, thumb, t);
  const float lh = std::max(0.12f * g.cap, 1.0f);
  fill_rounded_body(state.pressed ? palette.lit : palette.line, target,
                    {rect.x + 0.15f * rect.width, thumb.y + g.cap / 2 - lh / 2, 0.7f * rect.width, lh}, t);
}

void paint_dropdown(const DropdownPalette& palette, raster::PixmapMut target, const DesignRect& rect,
                    const raster::Transform& t, const DisplayState& state) {
  // With the transform's scale in sx, p is half a device pixel, which insets the box so the
  // one-device-pixel outline (1 / sx wide) lies inside rect.
  const float p = 0.5f / t.sx;
  const auto body = rounded_rect_path({rect.x + p, rect.y + p, rect.width - 2 * p, rect.height - 2 * p}, 3.0f);
  fill(target, body, hot(state) ? palette[1] : palette[0], t);
  stroke(target, body, palette[2], 1.0f / t.sx, raster::LineCap::butt, t);
  // The chevron sits in a square of side z (at most 16) at the right end, centred z / 2 in from
  // the right edge.
  const float z = std::fmin(rect.height, 16.0f);
  const float ax = rect.x + rect.width - z / 2;
  const float cy = rect.y + rect.height / 2;
  // Each arm spans a horizontally (at least 2 units); the tip lies below the arm ends, so the
  // chevron points down.
  const float a = std::max(0.18f * z, 2.0f);
  raster::PathBuilder pb;
  pb.move_to(ax - a, cy - a / 2);
  pb.line_to(ax, cy + a / 2);
  pb.line_to(ax + a, cy - a / 2);
  stroke(target, pb.finish(), palette[3], 1.4f, raster::LineCap::round, t);
}

// Button, radio and any value not listed fall through to VectorButton.
std::unique_ptr<Widget> vector_widget(ControlKindCode kind) {
  switch (kind) {
    case ControlKindCode::knob: return std::make_unique<VectorKnob>();
    case ControlKindCode::fader: return std::make_unique<VectorSlider>(false);
    case ControlKindCode::selector: return std::make_unique<VectorSlider>(true);
    case ControlKindCode::toggle: return std::make_unique<VectorToggle>();
    case ControlKindCode::dropdown:
    case ControlKindCode::preset: return std::make_unique<VectorDropdown>();
    case ControlKindCode::action: return std::make_unique<VectorAction>();
    case ControlKindCode::scope: return std::make_unique<ScopeDisplay>();
    case ControlKindCode::meter: return std::make_unique<MeterDisplay>();
    case ControlKindCode::canvas: return std::make_unique<EmptyWidget>();
    case ControlKindCode::tab: return std::make_unique<VectorTab>();
    case ControlKindCode::button:
    case ControlKindCode::radio: break;
  }
  return std::make_unique<VectorButton>();
}

}  // namespace mosswork
