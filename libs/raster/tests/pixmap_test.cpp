// Pixmaps, colours, images drawn through transforms, patterns and PNG.

#include <gtest/gtest.h>

#include <cmath>

#include "raster/draw.h"
#include "raster/png.h"
#include "raster/testing/fixtures.h"

namespace mosswork::raster {
namespace {

using C8 = PremultipliedColorU8;

using ::mosswork::raster::testing::blank;

void set(Pixmap& p, std::uint32_t x, std::uint32_t y, C8 c) {
  std::uint8_t* q = p.bytes().data() + (std::size_t(y) * p.width() + x) * 4;
  q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = c.a;
}

// A 4 x 4 image with distinct opaque and translucent pixels.
Pixmap checker() {
  Pixmap p = blank(4, 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint8_t a = (x + y) % 3 == 0 ? 128 : 255;
      set(p, x, y, {static_cast<std::uint8_t>(std::min<int>(a, 40 * x + 10)),
                    static_cast<std::uint8_t>(std::min<int>(a, 50 * y + 5)), static_cast<std::uint8_t>(a / 2), a});
    }
  }
  return p;
}

TEST(Pixmap, CreationRefusesZeroAndOversize) {
  EXPECT_FALSE(Pixmap::create(0, 10));
  EXPECT_FALSE(Pixmap::create(10, 0));
  EXPECT_FALSE(Pixmap::create(max_pixmap_dimension + 1, 1));
  EXPECT_FALSE(Pixmap::create(30000, 30000)) << "more than 2^31 bytes";
  auto p = Pixmap::create(3, 2);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bytes().size(), 24u);
  EXPECT_EQ(p->pixel(2, 1), (C8{0, 0, 0, 0}));

  std::vector<std::uint8_t> bytes(4 * 5 * 4);
  EXPECT_FALSE(PixmapMut::from_bytes(bytes, 5, 5)) << "too few bytes";
  EXPECT_FALSE(PixmapRef::from_bytes(bytes, 0, 5));
  auto view = PixmapMut::from_bytes(bytes, 5, 4);
  ASSERT_TRUE(view);
  view->fill({1.0f, 0.5f, 0.0f, 0.5f});
  EXPECT_EQ(bytes[0], 128);  // premultiplied
  EXPECT_EQ(bytes[1], 64);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 128);
  EXPECT_EQ(view->pixel(4, 3), (C8{128, 64, 0, 128}));
}

TEST(Pixmap, ColoursPremultiplyAndClamp) {
  EXPECT_EQ((Color{1, 1, 1, 0.5f}.premultiply()), (C8{128, 128, 128, 128}));
  EXPECT_EQ((Color{2, -1, NAN, 1}.premultiply()), (C8{255, 0, 0, 255}));
  EXPECT_EQ((Color{1, 1, 1, NAN}.premultiply()), (C8{0, 0, 0, 0}));
  EXPECT_EQ(Color::from_rgba8(32, 32, 36, 255).premultiply(), (C8{32, 32, 36, 255}));
}

TEST(Blending, SourceOverAndSource) {
  Pixmap p = blank(4, 1);
  p.fill(Color::from_rgba8(0, 0, 200, 255));
  fill_rect(p.as_mut(), {0, 0, 2, 1}, Paint::solid({1, 1, 1, 0.5f}), Transform::identity());
  EXPECT_EQ(p.pixel(0, 0), (C8{128, 128, 228, 255}));  // 128 + 200 * 127 / 255
  Paint replace = Paint::solid({1, 0, 0, 0.5f});
  replace.blend_mode = BlendMode::source;
  fill_rect(p.as_mut(), {1, 0, 2, 1}, replace, Transform::identity());
  EXPECT_EQ(p.pixel(1, 0), (C8{128, 0, 0, 128}));
  EXPECT_EQ(p.pixel(2, 0), (C8{128, 0, 0, 128}));
  EXPECT_EQ(p.pixel(3, 0), (C8{0, 0, 200, 255}));
  // Source with half coverage mixes half and half.
  fill_rect(p.as_mut(), {3.5f, 0, 0.5f, 1}, replace, Transform::identity());
  EXPECT_EQ(p.pixel(3, 0), (C8{64, 0, 100, 191}));
}

TEST(DrawPixmap, WholePixelPlacementCopiesExactly) {
  const Pixmap img = checker();
  for (FilterQuality q : {FilterQuality::bilinear, FilterQuality::bicubic}) {
    Pixmap p = blank(8, 8);
    // Through a scale and its inverse: whole pixels again.
    draw_pixmap(p.as_mut(), 2, 3, img.as_ref(), {1.0f, BlendMode::source, q},
                Transform::from_scale(2.0f, 2.0f).pre_scale(0.5f, 0.5f));
    for (std::uint32_t y = 0; y < 4; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(p.pixel(x + 2, y + 3), img.pixel(x, y)) << int(q);
    }
    EXPECT_EQ(p.pixel(1, 3).a, 0);
    EXPECT_EQ(p.pixel(6, 3).a, 0);
  }
}

TEST(DrawPixmap, QuarterTurnsAndFiltersAtPixelCentres) {
  const Pixmap img = checker();
  // A quarter turn about the image centre samples exact pixel centres: a pure permutation.
  for (FilterQuality q : {FilterQuality::bilinear, FilterQuality::bicubic}) {
    Pixmap p = blank(4, 4);
    draw_pixmap(p.as_mut(), 0, 0, img.as_ref(), {1.0f, BlendMode::source, q}, Transform::from_rotate_at(90, 2, 2));
    for (std::uint32_t y = 0; y < 4; ++y) {
      for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(p.pixel(x, y), img.pixel(y, 3 - x)) << x << "," << y;
    }
  }
  // Bilinear halfway between two pixels averages them.
  Pixmap two = blank(2, 1);
  set(two, 0, 0, {0, 0, 0, 255});
  set(two, 1, 0, {200, 100, 50, 255});
  Pixmap wide = blank(4, 1);
  draw_pixmap(wide.as_mut(), 0, 0, two.as_ref(), {1.0f, BlendMode::source, FilterQuality::bilinear},
              Transform::from_scale(2.0f, 1.0f));
  // Centres of the wide pixels map to 0.25, 0.75, 1.25, 1.75 in the image.
  EXPECT_EQ(wide.pixel(0, 0), (C8{0, 0, 0, 255}));
  EXPECT_EQ(wide.pixel(1, 0), (C8{50, 25, 13, 255}));
  EXPECT_EQ(wide.pixel(2, 0), (C8{150, 75, 38, 255}));
  EXPECT_EQ(wide.pixel(3, 0), (C8{200, 100, 50, 255}));
}

TEST(DrawPixmap, ResamplingKeepsFlatImagesFlatAndFillsTheTarget) {
  // What the raster cache does: source blend, bicubic, scale to the exact size.
  Pixmap img = blank(30, 18);
  img.fill(Color::from_rgba8(200, 40, 90, 255));
  for (float scale : {0.8333f, 1.25f, 2.5f}) {
    const auto w = static_cast<std::uint32_t>(std::round(30 * scale));
    const auto h = static_cast<std::uint32_t>(std::round(18 * scale));
    Pixmap out = blank(w, h);
    out.fill({0, 1, 0, 1});
    draw_pixmap(out.as_mut(), 0, 0, img.as_ref(), {1.0f, BlendMode::source, FilterQuality::bicubic},
                Transform::from_scale(float(w) / 30.0f, float(h) / 18.0f));
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(out.pixel(x, y), (C8{200, 40, 90, 255})) << scale;
    }
  }
  // Bicubic overshoot never yields a colour above its alpha.
  Pixmap edge = blank(4, 1);
  set(edge, 2, 0, {255, 255, 255, 255});
  set(edge, 3, 0, {255, 255, 255, 255});
  Pixmap out = blank(13, 1);
  draw_pixmap(out.as_mut(), 0, 0, edge.as_ref(), {1.0f, BlendMode::source, FilterQuality::bicubic},
              Transform::from_scale(13.0f / 4.0f, 1.0f));
  for (std::uint32_t x = 0; x < 13; ++x) {
    const C8 c = out.pixel(x, 0);
    EXPECT_LE(c.r, c.a);
  }
}

TEST(DrawPixmap, OpacityAndRotationKeepTheImageInPlace) {
  Pixmap img = blank(10, 10);
  img.fill(Color::white());
  Pixmap p = blank(30, 30);
  draw_pixmap(p.as_mut(), 10, 10, img.as_ref(), {0.5f, BlendMode::source_over, FilterQuality::bilinear},
              Transform::identity().pre_concat(Transform::from_rotate_at(45, 15, 15)));
  EXPECT_EQ(p.pixel(15, 15), (C8{128, 128, 128, 128}));
  EXPECT_EQ(p.pixel(9, 15).a, 128) << "the rotated square reaches 7.07 px from the centre";
  EXPECT_EQ(p.pixel(1, 1).a, 0);
  double sum = 0;
  for (std::size_t i = 3; i < p.bytes().size(); i += 4) sum += p.bytes()[i];
  EXPECT_NEAR(sum / 128.0, 100.0, 1.0);
}

TEST(PatternShader, SamplesThroughItsOwnTransform) {
  const Pixmap img = checker();
  Pixmap p = blank(12, 12);
  Paint paint;
  paint.shader = Pattern{img.as_ref(), FilterQuality::bilinear, 1.0f, Transform::from_translate(5, 6)};
  paint.blend_mode = BlendMode::source;
  // Only the rectangle is painted; inside it the image shows one to one.
  fill_rect(p.as_mut(), {5, 6, 3, 2}, paint, Transform::identity());
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      const bool inside = x >= 5 && x < 8 && y >= 6 && y < 8;
      EXPECT_EQ(p.pixel(x, y), inside ? img.pixel(x - 5, y - 6) : C8{}) << x << "," << y;
    }
  }
  // Through a scaled view and a pattern scaled back, still one to one.
  Pixmap q = blank(12, 12);
  paint.shader = Pattern{img.as_ref(), FilterQuality::bilinear, 1.0f,
                         Transform::from_translate(1, 1).pre_scale(0.5f, 0.5f)};
  fill_rect(q.as_mut(), {1, 1, 2, 2}, paint, Transform::from_scale(2, 2));
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(q.pixel(x + 2, y + 2), img.pixel(x, y));
  }
}

TEST(Png, RoundTripPremultipliesAndReportsErrors) {
  Pixmap img = checker();
  auto encoded = encode_png(img.as_ref());
  ASSERT_TRUE(encoded);
  auto decoded = decode_png(*encoded);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->width(), 4u);
  ASSERT_EQ(decoded->height(), 4u);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const C8 a = img.pixel(x, y), b = decoded->pixel(x, y);
      EXPECT_EQ(a.a, b.a);
      EXPECT_NEAR(a.r, b.r, 1);
      EXPECT_NEAR(a.g, b.g, 1);
      EXPECT_NEAR(a.b, b.b, 1);
    }
  }
  const std::vector<std::uint8_t> garbage{0x89, 'P', 'N', 'G', 1, 2, 3};
  auto bad = decode_png(garbage);
  ASSERT_FALSE(bad);
  EXPECT_FALSE(bad.error().empty());
  EXPECT_FALSE(decode_png({}));
  // A truncated file fails with a text, never a partial image.
  std::vector<std::uint8_t> cut(encoded->begin(), encoded->begin() + encoded->size() / 2);
  EXPECT_FALSE(decode_png(cut));
}

}  // namespace
}  // namespace mosswork::raster
