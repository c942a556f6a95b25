/*
 * Tests the zoom helpers (snapping to a step, fitting a host-offered size, rounding window sizes
 * and the non-finite fallback) against a 1060 × 586 design size.
 */
#include "mosswork-clap/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mosswork {
namespace {

TEST(Zoom, SnapPicksTheNearestStepAndTiesKeepTheSmaller) {
  struct Case {
    double z;
    float step;
  };
  // Midpoints such as 0.875 and 1.125 tie and keep the smaller step; 0.1 and -5.0 give the lowest
  // step, 3.0 the highest, and NaN the lowest.
  const Case cases[] = {{0.875, 0.75f}, {1.125, 1.0f},  {1.375, 1.25f}, {1.75, 1.5f}, {3.0, 2.0f},
                        {0.1, 0.75f},   {1.3, 1.25f},   {1.0, 1.0f},    {-5.0, 0.75f},
                        {std::numeric_limits<double>::quiet_NaN(), 0.75f}};
  for (const Case& c : cases) EXPECT_EQ(snap_zoom(c.z), c.step) << "z = " << c.z;
}

TEST(Zoom, FitTurnsAnOfferedSizeIntoAStepAndItsWindowSize) {
  struct Case {
    double scale;
    std::uint32_t w, h;
    float zoom;
    WindowSize size;
  };
  // 2000 × 1000 gives sqrt(2000/1060 × 1000/586) ≈ 1.79, nearest 2.0, so 2120 × 1172. At scale
  // 1.5, 1060 × 586 is 706.7 × 390.7 design-relative, ratio about 0.667, giving 0.75; 1060 × 0.75
  // × 1.5 = 1192.5 rounds to 1193.
  const Case cases[] = {
      {1.0, 2000, 1000, 2.0f, {2120, 1172}},
      {1.0, 800, 600, 1.0f, {1060, 586}},
      {1.5, 1060, 586, 0.75f, {1193, 659}},
      {1.0, 1325, 0, 0.75f, {795, 440}},  // sqrt(0) is 0: the nearest step is 0.75
      {1.0, 1325, 733, 1.25f, {1325, 733}},
  };
  for (const Case& c : cases) {
    const ZoomFit fit = fit_zoom_to_size(1060.0f, 586.0f, c.scale, c.w, c.h);
    EXPECT_EQ(fit.zoom, c.zoom) << c.w << " x " << c.h << " at scale " << c.scale;
    EXPECT_EQ(fit.size, c.size) << c.w << " x " << c.h << " at scale " << c.scale;
  }
}

TEST(Zoom, WindowSizeRoundsHalvesAwayAndSaturates) {
  // 586 × 1.25 = 732.5 rounds away from zero to 733.
  EXPECT_EQ(window_size_for_zoom(1060.0f, 586.0f, 1.25f, 1.0), (WindowSize{1325, 733}));
  // 1060 × 2 × 1e12 exceeds 32 bits and saturates on both axes.
  EXPECT_EQ(window_size_for_zoom(1060.0f, 586.0f, 2.0f, 1e12), (WindowSize{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(Zoom, ZoomForSizeFallsBackToOneWhenNotFinite) {
  // 0/0 and a NaN width both give a non-finite root, so zoom 1.
  EXPECT_EQ(zoom_for_size(0.0, 0.0, 100.0, 100.0), 1.0f);
  EXPECT_EQ(zoom_for_size(1060.0, 586.0, std::numeric_limits<double>::quiet_NaN(), 586.0), 1.0f);
}

}  // namespace
}  // namespace mosswork
