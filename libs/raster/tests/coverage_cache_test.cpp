// The coverage cache: a replayed shape paints exactly what a fresh rasterisation paints, and a
// shape that differs in anything its coverage depends on is never taken for another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "raster/coverage_cache.h"
#include "raster/draw.h"
#include "raster/testing/fixtures.h"

namespace mosswork::raster {
namespace {

using ::mosswork::raster::testing::blank;
using ::mosswork::raster::testing::rounded_rect;

// A drawing over a grey, half-covered background, so that blending shows every coverage byte.
using Draw = std::function<void(PixmapMut)>;

// Draws onto an opaque brown 48 x 40 pixmap whose top 20 rows also carry a half-transparent blue
// band. Each shape therefore lands on two different colours, and a whole-buffer byte comparison
// catches any coverage byte that differs between two drawings.
Pixmap painted(const Draw& draw) {
  Pixmap p = blank(48, 40);
  p.fill(Color::from_rgba8(90, 60, 30, 255));
  fill_rect(p.as_mut(), {0.0f, 0.0f, 48.0f, 20.0f}, Paint::solid({0.2f, 0.4f, 0.9f, 0.5f}), Transform::identity());
  draw(p.as_mut());
  return p;
}

// Builds an open polyline of segments + 1 points on a circle of radius r round (cx, cy). Angle 0
// is straight up (x from sin, y from cy - r cos), and the points run from -2.35 to +2.35 radians,
// leaving a gap at the bottom. With 34 segments each step is 4.7 / 34, about 0.138 radians.
Path arc(float cx, float cy, float r, int segments) {
  PathBuilder pb;
  for (int i = 0; i <= segments; ++i) {
    const float a = -2.35f + 4.7f * static_cast<float>(i) / static_cast<float>(segments);
    if (i == 0) {
      pb.move_to(cx + r * std::sin(a), cy - r * std::cos(a));
    } else {
      pb.line_to(cx + r * std::sin(a), cy - r * std::cos(a));
    }
  }
  return *pb.finish();
}

// A 4 x 4 image of one-pixel squares: opaque white where x + y is odd and translucent red where it
// is even. Used as a pattern source, it makes a replayed fill also reproduce the shader's filtered
// sampling.
Pixmap checker() {
  Pixmap img = blank(4, 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      fill_rect(img.as_mut(), {static_cast<float>(x), static_cast<float>(y), 1, 1},
                Paint::solid((x + y) % 2 ? Color::white() : Color::from_rgba8(200, 30, 30, 160)), Transform::identity());
  return img;
}

// Each case is drawn three times: with no cache installed as the reference, with an empty cache
// installed so that it records, and again with that same cache so that it replays. All three must
// match byte for byte.
TEST(CoverageCache, ReplayedShapesPaintExactlyWhatFreshOnesPaint) {
  const Path knob_arc = arc(24.0f, 20.0f, 14.3f, 34);
  const Path body = rounded_rect(5.3f, 3.7f, 30.1f, 28.4f, 4.2f);
  const Pixmap img = checker();
  Paint pattern;
  pattern.shader = Pattern{img.as_ref(), FilterQuality::bilinear, 0.8f, Transform::from_scale(3.0f, 3.0f)};
  // Maps (x, y) to (2x - 13, 2y - 9), so the arc centred at (24, 20) lands at (35, 31) with radius
  // 28.6 and runs well past the pixmap's edges.
  const Transform zoom = Transform::from_row(2.0f, 0.0f, 0.0f, 2.0f, -13.0f, -9.0f);
  const struct Case {
    const char* name;
    Draw draw;
  } cases[] = {
      {"round-capped arc",
       [&](PixmapMut t) {
         stroke_path(t, knob_arc, Paint::solid(Color::from_rgba8(255, 154, 46, 255)),
                     Stroke{2.9f, 4.0f, LineCap::round, LineJoin::miter}, Transform::identity());
       }},
      {"round-joined arc at zoom 2, translucent",
       [&](PixmapMut t) {
         stroke_path(t, knob_arc, Paint::solid({1.0f, 1.0f, 1.0f, 0.6f}), Stroke{1.3f, 4.0f, LineCap::butt, LineJoin::round},
                     zoom);
       }},
      {"filled rounded body, clipped",
       [&](PixmapMut t) {
         fill_path(t, body, Paint::solid(Color::from_rgba8(38, 38, 42, 255)), Transform::identity(), IntRect{7, 5, 30, 33});
       }},
      {"outline without anti-aliasing",
       [&](PixmapMut t) {
         stroke_path(t, body, Paint::solid(Color::white(), false), Stroke{1.0f, 4.0f, LineCap::butt, LineJoin::miter},
                     Transform::identity());
       }},
      {"rotated pattern fill",
       [&](PixmapMut t) { fill_path(t, body, pattern, Transform::from_rotate_at(17.0f, 24.0f, 20.0f)); }},
  };
  for (const Case& c : cases) {
    // Drawn before any cache is installed, so this is plain rasterisation.
    const Pixmap fresh = painted(c.draw);
    CoverageCache cache;
    // The cache is consulted only while this Use is alive; the budget test shows current()
    // returning it during that scope.
    const CoverageCache::Use use(cache);
    const Pixmap recorded = painted(c.draw);
    // The entry count after the recording pass; a true replay adds none.
    const std::size_t entries = cache.entries();
    const Pixmap replayed = painted(c.draw);
    EXPECT_TRUE(std::ranges::equal(fresh.bytes(), recorded.bytes())) << c.name;
    EXPECT_TRUE(std::ranges::equal(fresh.bytes(), replayed.bytes())) << c.name;
    EXPECT_EQ(cache.entries(), entries) << c.name << ": the second drawing must be a replay";
    // Rules out a case the cache never stores, where equal counts would prove nothing.
    EXPECT_GE(entries, 1u) << c.name;
  }
}

// One base stroke is recorded, then each variant changes exactly one input. Each variant must add
// its own entry rather than hit the base one, and must paint what an empty cache paints.
TEST(CoverageCache, AShapeDifferingInAnythingItsCoverageDependsOnIsDrawnAfresh) {
  const Path base_path = arc(24.0f, 20.0f, 12.0f, 20);
  // A radius 0.0001 larger moves every point by only a tiny amount, so the cache must tell apart
  // shapes whose points differ by that little.
  const Path moved_point = arc(24.0f, 20.0f, 12.0001f, 20);
  const Stroke base_stroke{2.0f, 4.0f, LineCap::round, LineJoin::miter};
  const Paint red = Paint::solid(Color::from_rgba8(220, 20, 20, 255));
  const auto stroke_with = [&](const Path& path, Stroke stroke, Transform t, std::optional<IntRect> clip, bool aa) {
    // Stroke, transform, clip and anti-aliasing are copied into each Draw. The path stays a
    // reference to base_path or moved_point, both of which outlive the variants array.
    return Draw([&, stroke, t, clip, aa](PixmapMut target) {
      Paint paint = red;
      paint.anti_alias = aa;
      stroke_path(target, path, paint, stroke, t, clip);
    });
  };
  const Transform id = Transform::identity();
  const struct Case {
    const char* name;
    Draw draw;
  } variants[] = {
      {"a point moved", stroke_with(moved_point, base_stroke, id, std::nullopt, true)},
      {"a quarter-pixel shift", stroke_with(base_path, base_stroke, Transform::from_translate(0.25f, 0.0f), std::nullopt, true)},
      {"a wider stroke", stroke_with(base_path, Stroke{2.5f, 4.0f, LineCap::round, LineJoin::miter}, id, std::nullopt, true)},
      {"butt caps", stroke_with(base_path, Stroke{2.0f, 4.0f, LineCap::butt, LineJoin::miter}, id, std::nullopt, true)},
      {"round joins", stroke_with(base_path, Stroke{2.0f, 4.0f, LineCap::round, LineJoin::round}, id, std::nullopt, true)},
      {"a clip", stroke_with(base_path, base_stroke, id, IntRect{0, 0, 30, 40}, true)},
      {"no anti-aliasing", stroke_with(base_path, base_stroke, id, std::nullopt, false)},
      {"filled instead", Draw([&](PixmapMut t) { fill_path(t, base_path, red, id); })},
  };
  CoverageCache cache;
  const CoverageCache::Use use(cache);
  painted(stroke_with(base_path, base_stroke, id, std::nullopt, true));
  // The base drawing stores exactly one entry, which is the starting count for the variants.
  ASSERT_EQ(cache.entries(), 1u);
  std::size_t expected = 1;
  for (const Case& v : variants) {
    const Pixmap cached = painted(v.draw);
    // A wrong hit would leave the count unchanged and replay the base stroke's coverage, so the
    // count must rise by one for each variant.
    EXPECT_EQ(cache.entries(), ++expected) << v.name;
    Pixmap fresh = blank(1, 1);
    {
      // A separate empty cache is installed over cache for this block, so the reference drawing
      // cannot reuse the entry just added. Leaving the block makes cache current again.
      CoverageCache other;
      const CoverageCache::Use none(other);
      fresh = painted(v.draw);
    }
    EXPECT_TRUE(std::ranges::equal(fresh.bytes(), cached.bytes())) << v.name;
  }
}

TEST(CoverageCache, StaysWithinItsBudgetAndIsUsedOnlyWhileInstalled) {
  const Path body = rounded_rect(2.0f, 2.0f, 40.0f, 30.0f, 5.0f);
  const Paint white = Paint::solid(Color::white());
  // The budget is in bytes and is checked against size_bytes() after every drawing.
  CoverageCache small(4000);
  EXPECT_EQ(CoverageCache::current(), nullptr);
  {
    const CoverageCache::Use use(small);
    for (int i = 0; i < 40; ++i) {
      // Each pass shifts the body by a further 0.1 pixel, so every drawing is a new shape and the
      // cache must drop older entries to stay within 4000 bytes.
      painted([&](PixmapMut t) { fill_path(t, body, white, Transform::from_translate(0.1f * static_cast<float>(i), 0.0f)); });
      EXPECT_LE(small.size_bytes(), 4000u);
    }
    // Eviction must not empty the cache altogether.
    EXPECT_GE(small.entries(), 1u);
    // A shape whose coverage alone is past the budget is drawn but not kept.
    CoverageCache tiny(64);
    {
      // Uses nest: the inner one makes tiny current, and its end restores small.
      const CoverageCache::Use inner(tiny);
      EXPECT_EQ(CoverageCache::current(), &tiny);
      painted([&](PixmapMut t) { fill_path(t, body, white, Transform::identity()); });
      EXPECT_EQ(tiny.entries(), 0u);
    }
    EXPECT_EQ(CoverageCache::current(), &small);
  }
  // With no Use alive nothing is current, and drawing leaves small untouched.
  EXPECT_EQ(CoverageCache::current(), nullptr);
  const std::size_t entries = small.entries();
  // A 0.05 shift was never drawn before, so it would add an entry if small were still in use.
  painted([&](PixmapMut t) { fill_path(t, body, white, Transform::from_translate(0.05f, 0.0f)); });
  EXPECT_EQ(small.entries(), entries);
}

}  // namespace
}  // namespace mosswork::raster
