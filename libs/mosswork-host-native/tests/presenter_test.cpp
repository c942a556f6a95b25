/*
 * Checks FramebufferPresenter against an in-memory surface that logs each copy and mirrors what
 * the window would show. Frames are 8 × 6 RGBA pixmaps that become one word per pixel; the tests
 * cover that conversion, when a present copies the whole buffer instead of only its damage, and
 * what failed copies and resizes leave behind.
 */
#include "mosswork-host-native/presenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace mosswork {
namespace {

// A surface in memory that records what was copied to the "window" and can be
// told to fail its next copy or resize.
struct MemorySurface final : FramebufferSurface {
  struct Log {
    std::vector<std::vector<PixelRect>> copies;  // one entry per present; whole = one full rect
    std::vector<std::uint32_t> window;           // what the window shows
    std::uint32_t width = 0;
    bool fail_next_copy = false;
    bool fail_next_resize = false;
  };
  explicit MemorySurface(Log& log) : log(log) {}

  std::expected<void, std::string> set_size(std::uint32_t w, std::uint32_t h) override {
    // std::exchange clears the flag, so only the next call fails.
    if (std::exchange(log.fail_next_resize, false)) return std::unexpected("no memory");
    // The buffer is filled with a fixed non-zero word and the window with zeros, so a pixel never
    // copied can be told from a converted one.
    words.assign(std::size_t(w) * h, 0xDEADBEEF);
    log.window.assign(words.size(), 0);
    log.width = w;
    height = h;
    return {};
  }
  std::span<std::uint32_t> buffer() override { return words; }
  std::expected<void, std::string> present_whole() override {
    // One rect covering the buffer, so a whole present is logged as {WHOLE}.
    const PixelRect all{0, 0, std::int32_t(log.width), std::int32_t(height)};
    return present_rects(std::span(&all, 1));
  }
  std::expected<void, std::string> present_rects(std::span<const PixelRect> rects) override {
    if (std::exchange(log.fail_next_copy, false)) return std::unexpected("device lost");
    log.copies.emplace_back(rects.begin(), rects.end());
    for (const PixelRect& r : rects)
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) log.window[y * log.width + x] = words[y * log.width + x];
    return {};
  }

  Log& log;
  std::vector<std::uint32_t> words;
  std::uint32_t height = 0;
};

struct PresenterFixture : ::testing::Test {
  MemorySurface::Log log;
  FramebufferPresenter presenter{std::make_unique<MemorySurface>(log)};
  raster::Pixmap frame = *raster::Pixmap::create(8, 6);

  void paint(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Writes R, G and B, then alpha 255, into every 4-byte pixel.
    for (std::size_t i = 0; i < frame.bytes().size(); i += 4) {
      frame.bytes()[i] = r;
      frame.bytes()[i + 1] = g;
      frame.bytes()[i + 2] = b;
      frame.bytes()[i + 3] = 255;
    }
  }
  // Stride 8 matches the frame width.
  std::uint32_t shown(int x, int y) const { return log.window[y * 8 + x]; }
};

constexpr PixelRect WHOLE{0, 0, 8, 6};

TEST_F(PresenterFixture, PixelsBecomeRgbWordsWithAlphaDropped) {
  ASSERT_TRUE(presenter.resize(8, 6));
  paint(10, 20, 30);
  ASSERT_TRUE(presenter.present(frame.as_ref(), {}, false, false));
  // 10, 20 and 30 are 0x0A, 0x14 and 0x1E; alpha is dropped, leaving the top byte zero.
  EXPECT_EQ(shown(7, 5), 0x000A141Eu);
}

TEST_F(PresenterFixture, FirstPresentAfterResizeIsWholeThenOnlyDamageIsCopied) {
  ASSERT_TRUE(presenter.resize(8, 6));
  paint(1, 1, 1);
  const PixelRect small{2, 1, 3, 2};
  ASSERT_TRUE(presenter.present(frame.as_ref(), std::span(&small, 1), false, false));
  ASSERT_EQ(log.copies.size(), 1u);
  // The damage was only small, yet the first present after a resize copies the whole frame.
  EXPECT_EQ(log.copies[0], std::vector<PixelRect>{WHOLE});

  paint(9, 9, 9);  // the whole frame changes, but only `small` is damage
  const PixelRect rects[] = {small, {0, 0, 0, 4}, {5, 5, 3, 1}};
  ASSERT_TRUE(presenter.present(frame.as_ref(), rects, false, false));
  EXPECT_EQ(log.copies.back(), (std::vector<PixelRect>{small, {5, 5, 3, 1}}));  // the empty one is skipped
  EXPECT_EQ(shown(2, 1), framebuffer_word(9, 9, 9));
  EXPECT_EQ(shown(0, 0), framebuffer_word(1, 1, 1));  // outside the damage: the old pixel
}

TEST_F(PresenterFixture, ExposedConvertsDamageButCopiesTheWholeBuffer) {
  ASSERT_TRUE(presenter.resize(8, 6));
  paint(1, 1, 1);
  ASSERT_TRUE(presenter.present(frame.as_ref(), {}, false, false));
  paint(7, 7, 7);
  const PixelRect small{0, 0, 1, 1};
  ASSERT_TRUE(presenter.present(frame.as_ref(), std::span(&small, 1), false, true));
  // An exposed present copies the whole buffer to the window.
  EXPECT_EQ(log.copies.back(), std::vector<PixelRect>{WHOLE});
  EXPECT_EQ(shown(0, 0), framebuffer_word(7, 7, 7));
  EXPECT_EQ(shown(1, 0), framebuffer_word(1, 1, 1));  // copied, but not converted again
}

TEST_F(PresenterFixture, AFailedCopyIsAnErrorAndTheNextPresentIsWhole) {
  ASSERT_TRUE(presenter.resize(8, 6));
  paint(1, 1, 1);
  ASSERT_TRUE(presenter.present(frame.as_ref(), {}, false, false));
  log.fail_next_copy = true;
  paint(2, 2, 2);
  const PixelRect small{0, 0, 1, 1};
  // The failed copy is reported as an error.
  EXPECT_FALSE(presenter.present(frame.as_ref(), std::span(&small, 1), false, false));
  ASSERT_TRUE(presenter.present(frame.as_ref(), std::span(&small, 1), false, false));
  // The damage was one pixel, but after a failure the present is whole and (7, 5) shows the new
  // colour, so the whole frame was converted as well.
  EXPECT_EQ(log.copies.back(), std::vector<PixelRect>{WHOLE});
  EXPECT_EQ(shown(7, 5), framebuffer_word(2, 2, 2));
}

TEST_F(PresenterFixture, AFailedResizeKeepsTheOldSurface) {
  ASSERT_TRUE(presenter.resize(8, 6));
  log.fail_next_resize = true;
  // The failed resize keeps width 8.
  EXPECT_FALSE(presenter.resize(16, 12));
  EXPECT_EQ(presenter.width(), 8u);
  EXPECT_TRUE(presenter.present(frame.as_ref(), {}, true, false));  // still the 8 × 6 frame
  // A width this large is an error.
  EXPECT_FALSE(presenter.resize(0x80000000u, 1));
  const raster::Pixmap other = *raster::Pixmap::create(9, 6);
  EXPECT_FALSE(presenter.present(other.as_ref(), {}, true, false));  // an error, never a crash
}

TEST_F(PresenterFixture, TheSameSizeKeepsTheBufferAndItsPresentedState) {
  ASSERT_TRUE(presenter.resize(8, 6));
  ASSERT_TRUE(presenter.present(frame.as_ref(), {}, false, false));
  ASSERT_TRUE(presenter.resize(8, 6));
  const PixelRect small{1, 1, 1, 1};
  ASSERT_TRUE(presenter.present(frame.as_ref(), std::span(&small, 1), false, false));
  // Resizing to the same size does not force a whole present.
  EXPECT_EQ(log.copies.back(), std::vector<PixelRect>{small});
}

}  // namespace
}  // namespace mosswork
