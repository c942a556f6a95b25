/*
 * Tests the vector drawing helpers and widgets. rounded_rect_path and arc_path return no path for
 * non-finite input, and paint_dropdown keeps its outline one device pixel wide across scales.
 * Every vector_widget kind is painted with broken rectangles and values. default_widget builds
 * skinned knobs and faders whose raster sets come from a shared SkinRasterRegistry. The slider
 * test checks that slider_position and slider_value are inverse over a SliderGeometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mosswork-core/compositor.h"
#include "mosswork-core/vector_widgets.h"
#include "raster/draw.h"
#include "raster/png.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {

using C8 = raster::PremultipliedColorU8;
using raster::testing::blank;

// Sums coverage, so the result is the filled area in pixels.
double alpha_sum(const raster::Pixmap& p) {
  double sum = 0;
  for (std::uint32_t y = 0; y < p.height(); ++y)
    for (std::uint32_t x = 0; x < p.width(); ++x) sum += p.pixel(x, y).a / 255.0;
  return sum;
}

TEST(VectorShapes, RoundedRectangleHasQuadraticCornersAndAClampedRadius) {
  raster::Pixmap p = blank(40, 30);
  auto path = rounded_rect_path({5.3f, 6.6f, 20, 12}, 4);
  ASSERT_TRUE(path);
  raster::fill_path(p.as_mut(), *path, raster::Paint::solid(raster::Color::white()), {});
  // The rectangle is 20 × 12 = 240 px. A quadratic corner of radius 4 removes r²/6 ≈ 2.67 px, and
  // a circular one removes (1 − π/4)r² ≈ 3.43 px. The expected 229.3 px therefore sits well apart
  // from 226.3 px, beyond the 1.2 px tolerance. The fractional origin makes the sum depend on
  // antialiased coverage.
  EXPECT_NEAR(alpha_sum(p), 240.0 - 4.0 * 16.0 / 6.0, 240 * 0.005);
  // Radius 10 on 12 x 8 is 4; -1 is square; NaN is the largest.
  for (float r : {10.0f, NAN}) {
    raster::Pixmap a = blank(20, 20), b = blank(20, 20);
    raster::fill_path(a.as_mut(), *rounded_rect_path({2, 2, 12, 8}, r), raster::Paint::solid(raster::Color::white()), {});
    raster::fill_path(b.as_mut(), *rounded_rect_path({2, 2, 12, 8}, 4), raster::Paint::solid(raster::Color::white()), {});
    EXPECT_TRUE(std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin()));
  }
  raster::Pixmap square = blank(20, 20);
  raster::fill_path(square.as_mut(), *rounded_rect_path({2, 2, 12, 8}, -1), raster::Paint::solid(raster::Color::white()), {});
  // A negative radius gives square corners: the full 12 × 8 = 96 px.
  EXPECT_NEAR(alpha_sum(square), 96.0, 1e-6);
  EXPECT_FALSE(rounded_rect_path({NAN, 0, 10, 10}, 2));
  EXPECT_FALSE(rounded_rect_path({0, 0, INFINITY, 10}, 2));
}

TEST(VectorShapes, ArcSegmentsFollowTheDeviceLength) {
  const auto count = [](float from, float to, float r, float s) {
    // The number of verbs minus the opening move is the number of segments.
    return arc_path(50, 50, r, from, to, s)->verbs().size() - 1;
  };
  // The count follows the arc's device length: 270° at radius 10 gives 16 segments, half a degree
  // still gives 2, and a huge radius stops at 512.
  EXPECT_EQ(count(-135, 135, 10, 1), 16u);
  EXPECT_EQ(count(0, 0.5f, 10, 1), 2u);
  EXPECT_EQ(count(-135, 135, 1e6f, 1), 512u);
  const auto arc = arc_path(50, 50, 10, 0, 90, 1);
  EXPECT_NEAR(arc->points().front().y, 40, 1e-4);  // 0 degrees is straight up
  EXPECT_NEAR(arc->points().back().x, 60, 1e-4);   // clockwise
  EXPECT_FALSE(arc_path(NAN, 0, 10, 0, 90, 1));
  EXPECT_FALSE(arc_path(0, 0, 10, 0, INFINITY, 1));
}

TEST(VectorWidgets, DropdownOutlineIsOneDevicePixelAtEveryScale) {
  for (float s : {1.0f, 1.5f, 2.0f}) {
    const std::uint32_t size = static_cast<std::uint32_t>(std::ceil(60 * s)) + 4;
    raster::Pixmap p = blank(size, size);
    p.fill(raster::Color::black());
    DropdownPalette palette = default_dropdown_palette();
    // Only palette entry 2 is white against the black fill, so the bright row counted below is the
    // outline.
    palette[2] = raster::Color::white();
    paint_dropdown(palette, p.as_mut(), {0, 0, 60, 20}, raster::Transform::from_scale(s, s), {});
    // Walk down the middle column: exactly one bright row at the top edge.
    int bright = 0;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(10 * s); ++y) bright += p.pixel(static_cast<std::uint32_t>(20 * s), y).r > 128;
    EXPECT_EQ(bright, 1) << s;
  }
}

TEST(VectorWidgets, EveryKindSurvivesBadValuesAndRectangles) {
  const DesignRect rects[] = {{0, 0, 40, 40}, {0, 0, 0, 0}, {5, 5, -10, 20}, {NAN, 0, 10, 10}, {0, 0, 1e30f, 1e30f}};
  const float values[] = {0.0f, 1.0f, NAN, -INFINITY, 7.0f};
  // Kinds 0 to 12 each paint every rectangle and value, including empty, negative, NaN and huge
  // ones; the test passes as long as nothing crashes.
  for (int k = 0; k <= 12; ++k) {
    auto widget = vector_widget(static_cast<ControlKindCode>(k));
    for (const DesignRect& r : rects)
      for (float v : values) {
        raster::Pixmap p = blank(48, 48);
        DisplayState state;
        state.value = v;
        state.origin = v;
        state.steps = 3;
        state.pressed = 1;
        widget->paint(p.as_mut(), r, raster::Transform::from_scale(1.25f, 1.25f), state);
      }
  }
}

// A skin whose frames are flat colours: frame k has red = 10 x (k + 1).
struct ColourSkin {
  std::vector<std::vector<std::uint8_t>> pngs;
  Skin skin;
  // With a cap height, frames 2 and up are fader caps of that height.
  ColourSkin(int frames, float w, float h, float step, float cap = 0) {
    skin.step = step;
    // Frames 0 and 1 keep the full height; later frames use the cap height when one is given.
    const auto height = [&](int k) { return k >= 2 && cap > 0 ? cap : h; };
    for (int k = 0; k < frames; ++k) {
      raster::Pixmap p = blank(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(height(k)));
      p.fill(raster::Color::from_rgba8(static_cast<std::uint8_t>(10 * (k + 1)), 0, 0, 255));
      pngs.push_back(*raster::encode_png(p.as_ref()));
    }
    for (int k = 0; k < frames; ++k) {
      SkinFrame f;
      f.width = w, f.height = height(k);
      f.variants.push_back(ScaledImage::embedded(1.0f, pngs[static_cast<std::size_t>(k)]));
      skin.frames.push_back(f);
    }
  }
};

TEST(SkinnedWidgets, KnobBodyPhaseAndFilmstripFrames) {
  // Frame 0 (the pointer) is fully transparent here so the body frame shows through.
  ColourSkin knob(9, 20, 20, 15);
  {
    raster::Pixmap clear = blank(20, 20);
    knob.pngs[0] = *raster::encode_png(clear.as_ref());
    knob.skin.frames[0].variants[0] = ScaledImage::embedded(1.0f, knob.pngs[0]);
  }
  Control c;
  c.kind.code = ControlKindCode::knob;
  c.skin = &knob.skin;
  SkinRasterRegistry registry;
  auto widget = default_widget(c, registry);
  const auto body_at = [&](float value) {
    raster::Pixmap p = blank(20, 20);
    DisplayState state;
    state.value = value;
    widget->paint(p.as_mut(), {0, 0, 20, 20}, {}, state);
    // The red channel at the centre names the frame: r / 10 − 1.
    return p.pixel(10, 10).r / 10 - 1;
  };
  // The expected frames fit a 270° sweep centred on value 0.5, with body frames 1 to 8 dividing
  // each 15° step into 1.875° phases. +7.5° is phase 4, frame 5. Value 1.0 is 135°, a whole number
  // of steps, so frame 1. −20° is 10° into a step, phase 5.33, frame 6.
  EXPECT_EQ(body_at(0.5f), 1);
  EXPECT_EQ(body_at(0.5f + 7.5f / 270.0f), 5);
  EXPECT_EQ(body_at(1.0f), 1);
  EXPECT_EQ(body_at(0.5f - 20.0f / 270.0f), 6);

  ColourSkin film(5, 20, 20, 0);
  c.skin = &film.skin;
  auto strip = default_widget(c, registry);
  raster::Pixmap p = blank(20, 20);
  DisplayState state;
  state.value = 0.6f;
  strip->paint(p.as_mut(), {0, 0, 20, 20}, {}, state);
  EXPECT_EQ(p.pixel(10, 10).r, 30);  // round(4 x 0.6) = 2
  // Two skins so far give two raster sets; a second widget for the film skin reuses its set.
  EXPECT_EQ(registry.size(), 2u);
  auto again = default_widget(c, registry);
  EXPECT_EQ(registry.size(), 2u);  // one raster set per skin
}

TEST(SkinnedWidgets, FourFrameFaderDrawsItsOwnInactiveLook) {
  // Both faders have 80 px track frames and 12 px caps from frame 2 on; only the four-frame one
  // has a frame 3 for its inactive look.
  ColourSkin fader4(4, 20, 80, 0, 12), fader3(3, 20, 80, 0, 12);
  Control c;
  c.kind.code = ControlKindCode::fader;
  SkinRasterRegistry registry;
  c.skin = &fader4.skin;
  auto four = default_widget(c, registry);
  c.skin = &fader3.skin;
  auto three = default_widget(c, registry);
  EXPECT_TRUE(four->draws_inactive());
  EXPECT_FALSE(three->draws_inactive());
  c.kind.code = ControlKindCode::selector;
  EXPECT_FALSE(default_widget(c, registry)->draws_inactive());

  // Value 0.5: cap (12 high) from y 34; lit track below the thumb centre (y 40).
  const auto column = [&](Widget& w, bool inactive) {
    raster::Pixmap p = blank(20, 80);
    DisplayState state;
    state.value = 0.5f;
    state.inactive = inactive;
    w.paint(p.as_mut(), {0, 0, 20, 80}, {}, state);
    // Samples the track above the thumb, the cap, and the lit track below it; red values 10, 20,
    // 30 and 40 are frames 0, 1, 2 and 3.
    return std::array<int, 3>{p.pixel(10, 10).r, p.pixel(10, 36).r, p.pixel(10, 60).r};
  };
  EXPECT_EQ(column(*four, false), (std::array<int, 3>{10, 30, 20}));  // track, cap, lit
  EXPECT_EQ(column(*four, true), (std::array<int, 3>{10, 40, 10}));   // inactive cap, no lit part
  // The three-frame fader ignores inactive and draws its normal look.
  EXPECT_EQ(column(*three, true), (std::array<int, 3>{10, 30, 20}));
}

TEST(Slider, PositionAndValueAreInverse) {
  const SliderGeometry g = SliderGeometry::of({10, 20, 20, 100});
  // SliderGeometry::of gives this 20 × 100 slider a 12 px cap.
  EXPECT_FLOAT_EQ(g.cap, 12.0f);
  for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
    const DesignRect thumb = slider_position(g, v);
    // The thumb centre for each value maps back to that value.
    EXPECT_NEAR(slider_value(g, thumb.y + thumb.height / 2), v, 1e-6);
  }
  // Positions above the travel give 1, positions below give 0, and NaN gives 0. Value 1 puts the
  // thumb's top at the rectangle's top, y = 20.
  EXPECT_EQ(slider_value(g, -100), 1.0f);
  EXPECT_EQ(slider_value(g, 500), 0.0f);
  EXPECT_EQ(slider_value(g, NAN), 0.0f);
  EXPECT_EQ(slider_position(g, 1.0f).y, 20.0f);
}

}  // namespace
}  // namespace mosswork
