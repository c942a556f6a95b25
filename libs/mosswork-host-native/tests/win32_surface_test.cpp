/*
 * Presents frames through a GDI-backed FramebufferSurface wrapped in a FramebufferPresenter, and
 * reads pixels back from the window's device context. The test checks a full present, then a
 * present limited to a damage rectangle, then that repeated resizing does not accumulate GDI
 * objects.
 */
#include "mosswork-host-native/win32/gdi_surface.h"

#include <gtest/gtest.h>

#include "mosswork-host-native/presenter.h"
#include "mosswork-host-native/testing/win32_fixtures.h"

namespace mosswork::win32 {
namespace {

// Reads the pixel from the window's on-screen device context, which reflects what was last copied
// to the window.
COLORREF pixel_on_screen(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

TEST(GdiSurface, PresentsFramesAndOnlyTheDamageAfterwards) {
  testing::TopLevelWindow window(10, 10, 64, 48);
  auto surface = make_gdi_surface(window.handle());
  ASSERT_TRUE(surface.has_value()) << surface.error();
  FramebufferPresenter presenter(std::move(*surface));
  ASSERT_TRUE(presenter.resize(64, 48));
  raster::Pixmap frame = *raster::Pixmap::create(64, 48);
  frame.fill(raster::Color::from_rgba8(10, 20, 30, 255));
  // With an empty damage list the whole frame is presented: even the far corner (63, 47) takes the
  // new colour.
  ASSERT_TRUE(presenter.present(frame.as_ref(), {}, false, false));
  EXPECT_EQ(pixel_on_screen(window.handle(), 63, 47), RGB(10, 20, 30));

  frame.fill(raster::Color::from_rgba8(200, 100, 50, 255));
  // The rect {4, 4, 8, 8} covers (5, 5) but not (20, 20), which must keep the earlier colour.
  const PixelRect damage{4, 4, 8, 8};
  ASSERT_TRUE(presenter.present(frame.as_ref(), std::span(&damage, 1), false, false));
  EXPECT_EQ(pixel_on_screen(window.handle(), 5, 5), RGB(200, 100, 50));
  EXPECT_EQ(pixel_on_screen(window.handle(), 20, 20), RGB(10, 20, 30));

  // Resizing many times leaves no bitmap behind.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // Each resize replaces the bitmap; at most one extra GDI object is allowed after 50 of them.
  for (std::uint32_t i = 1; i <= 50; ++i) ASSERT_TRUE(presenter.resize(64 + i, 48));
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 1);
}

}  // namespace
}  // namespace mosswork::win32
