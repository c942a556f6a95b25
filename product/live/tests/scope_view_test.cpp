// The scope view: which samples it shows and when it asks for a repaint, the
// glow tables per scale, and what its paint touches.

#include "product/live/scope_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mosswork-core/compositor.h"
#include "raster/testing/fixtures.h"
#include "support/testing/alloc_guard.h"

namespace korvo {
namespace {

namespace raster = mosswork::raster;

constexpr std::size_t snapshot_len = 4096;
constexpr std::size_t first_taken = snapshot_len - (scope_points - 1) * scope_decimation - 1;  // 2563

// A snapshot whose decimated samples are a sine of `period` decimated samples
// that rises through zero at decimated sample `crossing`.
std::vector<float> sine_snapshot(double period, double crossing, float amplitude = 0.8f) {
  std::vector<float> out(snapshot_len);
  for (std::size_t i = 0; i < snapshot_len; ++i) {
    const double at = (static_cast<double>(i) - static_cast<double>(first_taken)) / scope_decimation;
    // Half a step past the crossing, so the sample at it is clearly above zero.
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * (at - crossing + 0.5) / period));
  }
  return out;
}

TEST(ScopeView, ShowsFromTheFirstRisingCrossingInTheOldestQuarter) {
  struct Case {
    const char* what;
    std::vector<float> snapshot;
    std::size_t shown;
  };
  const Case cases[] = {
      {"silence: no crossing, the last three quarters", std::vector<float>(snapshot_len, 0.0f), 288},
      {"a crossing at decimated sample 10", sine_snapshot(40.0, 10.0), 374},
      {"a crossing at decimated sample 96", sine_snapshot(200.0, 96.0), 288},
      {"a constant positive level", std::vector<float>(snapshot_len, 0.5f), 288},
  };
  for (const Case& c : cases) {
    ScopeView view;
    EXPECT_TRUE(view.take(c.snapshot)) << c.what;
    ASSERT_EQ(view.shown().size(), c.shown) << c.what;
    EXPECT_EQ(view.shown().back(), c.snapshot.back()) << c.what << ": the trace ends at the newest sample";
  }
  ScopeView view;
  const std::vector<float> sine = sine_snapshot(40.0, 10.0);
  view.take(sine);
  EXPECT_LE(sine[first_taken + 9 * scope_decimation], 0.0f);
  EXPECT_EQ(view.shown().front(), sine[first_taken + 10 * scope_decimation]);
  EXPECT_GT(view.shown().front(), 0.0f);
}

TEST(ScopeView, AsksForARepaintOnlyWhenTheShownSamplesChange) {
  ScopeView view;
  std::vector<float> snapshot = sine_snapshot(40.0, 10.0);
  ASSERT_TRUE(view.take(snapshot));
  EXPECT_FALSE(view.take(snapshot)) << "the same samples";
  snapshot[first_taken + 5 * scope_decimation] = -0.3f;  // older than the trigger point
  snapshot[100] = -0.7f;                                 // never taken
  EXPECT_FALSE(view.take(snapshot));
  snapshot.back() = 0.1f;
  EXPECT_TRUE(view.take(snapshot));
  snapshot.back() = NAN;
  EXPECT_TRUE(view.take(snapshot));
  EXPECT_TRUE(view.take(snapshot)) << "a NaN never equals itself";
}

TEST(ScopeView, GlowTablesFollowTheDeviceScale) {
  struct Case {
    float scale;
    std::size_t profile, fade;
    float reach, fade_offset, core_half_width;
  };
  for (const Case& c : {Case{1.0f, 106, 193, 6.5625f, 6.0f, 0.75f}, Case{2.0f, 207, 385, 12.875f, 12.0f, 1.5f}}) {
    GlowCache glow;
    glow.prepare(c.scale);
    ASSERT_TRUE(glow.valid);
    EXPECT_EQ(glow.scale, c.scale);
    EXPECT_EQ(glow.profile.size(), c.profile) << c.scale;
    EXPECT_FLOAT_EQ(glow.reach, c.reach) << c.scale;
    EXPECT_EQ(glow.fade.size(), c.fade) << c.scale;
    EXPECT_FLOAT_EQ(glow.fade_offset, c.fade_offset) << c.scale;
    EXPECT_FLOAT_EQ(glow.core_half_width, c.core_half_width) << c.scale;
    // The halo is capped at its centre and never grows outwards; the fade rises
    // from nothing through half at its midpoint to full.
    EXPECT_FLOAT_EQ(glow.profile.front(), 0.4f);
    EXPECT_TRUE(std::is_sorted(glow.profile.rbegin(), glow.profile.rend()));
    EXPECT_LT(glow.fade.front(), 1e-4f);
    EXPECT_NEAR(glow.fade[glow.fade.size() / 2], 0.5f, 0.01f);
    EXPECT_GT(glow.fade.back(), 1.0f - 1e-4f);
  }
}

struct Frame {
  raster::Pixmap pixmap;
  static constexpr raster::PremultipliedColorU8 ground{7, 9, 11, 255};
  explicit Frame(float zoom)
      : pixmap(raster::testing::blank(static_cast<std::uint32_t>(std::ceil(340 * zoom)),
                                      static_cast<std::uint32_t>(std::ceil(70 * zoom)))) {
    pixmap.fill(raster::Color::from_rgba8(ground.r, ground.g, ground.b, ground.a));
  }
};

// The scope's rectangle in the frames above: 320 x 50 at a fractional position.
const mosswork::DesignRect scope_rect{10.3f, 9.7f, 320.0f, 50.0f};

TEST(ScopeView, PaintStaysInsideTheControlAtEveryZoom) {
  for (const float zoom : {1.0f, 1.5f, 2.0f}) {
    ScopeView view;
    view.take(sine_snapshot(40.0, 10.0, 3.0f));  // clipped far beyond full scale
    Frame frame(zoom);
    view.paint(frame.pixmap.as_mut(), scope_rect, raster::Transform::from_scale(zoom, zoom));
    const mosswork::PixelRect inside = mosswork::to_pixel_rect(scope_rect, zoom);
    std::size_t touched = 0;
    for (std::uint32_t y = 0; y < frame.pixmap.height(); ++y) {
      for (std::uint32_t x = 0; x < frame.pixmap.width(); ++x) {
        const bool in =
            static_cast<std::int32_t>(x) >= inside.x && static_cast<std::int32_t>(x) < inside.x + inside.width &&
            static_cast<std::int32_t>(y) >= inside.y && static_cast<std::int32_t>(y) < inside.y + inside.height;
        const bool changed = !(frame.pixmap.pixel(x, y) == Frame::ground);
        if (!in) {
          ASSERT_FALSE(changed) << "zoom " << zoom << " at " << x << ", " << y;
        }
        touched += changed;
      }
    }
    EXPECT_GT(touched, 1000u) << zoom;
    // Clipped samples lie flat 1 design pixel inside the top and bottom edges.
    float top = INFINITY, bottom = -INFINITY;
    for (const raster::Point& p : view.glow().points) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    EXPECT_FLOAT_EQ(top, zoom * (scope_rect.y + 1.0f)) << zoom;
    EXPECT_FLOAT_EQ(bottom, zoom * (scope_rect.y + scope_rect.height - 1.0f)) << zoom;
    EXPECT_FLOAT_EQ(view.glow().points.front().x, zoom * (scope_rect.x + 1.0f));
    EXPECT_FLOAT_EQ(view.glow().points.back().x, zoom * (scope_rect.x + scope_rect.width - 1.0f));
  }
}

TEST(ScopeView, SilenceDrawsTheGuidesAndAFlatLineAtTheCentre) {
  ScopeView view;
  view.take(std::vector<float>(snapshot_len, 0.0f));
  Frame frame(1.0f);
  const mosswork::DesignRect rect{10.0f, 10.5f, 320.0f, 50.0f};
  view.paint(frame.pixmap.as_mut(), rect, raster::Transform::identity());
  // The 0 dB guides 4.5 px inside the edges: whole rows here.
  EXPECT_EQ(frame.pixmap.pixel(170, 15), (raster::PremultipliedColorU8{42, 42, 42, 255}));
  EXPECT_EQ(frame.pixmap.pixel(170, 55), (raster::PremultipliedColorU8{42, 42, 42, 255}));
  EXPECT_EQ(frame.pixmap.pixel(170, 11), Frame::ground);
  // The trace: its core on the centre row, a faint halo a few pixels off,
  // nothing beyond its reach.
  const auto core = frame.pixmap.pixel(170, 35);
  EXPECT_GT(core.b, 200);
  EXPECT_GT(core.b, core.r + 80);
  const auto halo = frame.pixmap.pixel(170, 39);
  EXPECT_GT(halo.b, Frame::ground.b + 5);
  EXPECT_LT(halo.b, 120);
  EXPECT_EQ(frame.pixmap.pixel(170, 43), Frame::ground);
  // The glow fades in at the trace's ends: weaker at its first point than a
  // little inside.
  EXPECT_LT(frame.pixmap.pixel(11, 39).b, frame.pixmap.pixel(30, 39).b);
}

TEST(ScopeView, ASteadyFrameOfTheTraceAllocatesNothing) {
  GlowCache glow;
  glow.prepare(2.0f);
  for (int i = 0; i < 300; ++i)
    glow.points.push_back(
        {20.0f + 2.0f * static_cast<float>(i), 60.0f + 40.0f * std::sin(0.1f * static_cast<float>(i))});
  Frame frame(2.0f);
  const mosswork::raster::IntRect area{0, 0, static_cast<std::int32_t>(frame.pixmap.width()),
                                       static_cast<std::int32_t>(frame.pixmap.height())};
  glow.draw(frame.pixmap.as_mut(), area, 108, 177, 255);
  mosswork::testing::AllocationGuard guard;
  glow.prepare(2.0f);
  glow.draw(frame.pixmap.as_mut(), area, 108, 177, 255);
  EXPECT_EQ(guard.allocations(), 0u);
  EXPECT_TRUE(mosswork::testing::allocation_counting_active());
}

}  // namespace
}  // namespace korvo
