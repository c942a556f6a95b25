/*
 * Converts rows of the RGBA8 frame into 0x00RRGGBB framebuffer words and hands them to the
 * surface. It tracks whether the surface is unsized, sized or holding a presented frame. A
 * successful resize must come before any present, and present uses that state to choose between
 * whole-frame and per-rectangle conversion.
 */
#include "mosswork-host-native/presenter.h"

#include <limits>
#include <vector>

#include "support/fatal.h"

namespace mosswork {

FramebufferPresenter::FramebufferPresenter(std::unique_ptr<FramebufferSurface> surface) : surface_(std::move(surface)) {}

std::expected<void, std::string> FramebufferPresenter::resize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) fatal("a presenter surface of zero size");
  constexpr auto limit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (width > limit || height > limit) return std::unexpected("framebuffer size out of range");
  // A repeat of the current size after the first sizing keeps both the buffer and the state, so a
  // presented surface stays presented and the next frame can still go by damage.
  if (state_ != SizeState::unsized && width == width_ && height == height_) return {};
  if (auto made = surface_->set_size(width, height); !made) return made;
  width_ = width;
  height_ = height;
  state_ = SizeState::sized;
  return {};
}

void FramebufferPresenter::convert_rows(raster::PixmapRef frame, const PixelRect& rect) {
  const std::span<std::uint32_t> words = surface_->buffer();
  for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint8_t* src = frame.row(static_cast<std::uint32_t>(y)) + std::size_t(rect.x) * 4;
    // The surface buffer holds width_ words per row with no padding, so pixel (x, y) sits at word
    // y × width_ + x; with width 800, pixel (10, 2) is word 1610.
    std::uint32_t* dst = words.data() + std::size_t(y) * width_ + std::size_t(rect.x);
    for (std::int32_t i = 0; i < rect.width; ++i, src += 4) dst[i] = framebuffer_word(src[0], src[1], src[2]);
  }
}

std::expected<void, std::string> FramebufferPresenter::present(raster::PixmapRef frame, std::span<const PixelRect> damage,
                                                    bool whole, bool exposed) {
  if (state_ == SizeState::unsized) fatal("a frame presented before the surface was sized");
  if (frame.width() != width_ || frame.height() != height_ || surface_->buffer().size() != std::size_t(width_) * height_) {
    return std::unexpected(std::string("a frame and a surface of different sizes"));
  }
  const PixelRect everything{0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};

  std::expected<void, std::string> shown;
  // A surface not presented since its last sizing holds no previous frame, so it takes the whole
  // frame, and so does an empty damage list.
  if (whole || state_ != SizeState::presented || damage.empty()) {
    convert_rows(frame, everything);
    shown = surface_->present_whole();
  } else {
    std::vector<PixelRect> kept;
    kept.reserve(damage.size());
    for (const PixelRect& rect : damage) {
      const std::optional<PixelRect> inside = clip_to_frame(rect, width_, height_);
      if (!inside) continue;
      convert_rows(frame, *inside);
      kept.push_back(*inside);
    }
    shown = exposed ? surface_->present_whole() : surface_->present_rects(kept);
  }
  // After a failed copy the window may show anything: the next frame goes whole.
  state_ = shown ? SizeState::presented : SizeState::sized;
  return shown;
}

}  // namespace mosswork
