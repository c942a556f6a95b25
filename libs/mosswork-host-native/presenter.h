#pragma once

// Copies the editor's frame pixmap (RGBA8, premultiplied) to its window through a
// framebuffer surface: only the damaged rectangles unless the surface does not
// yet hold the previous frame or the caller asks for the whole frame.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "mosswork-host-native/framebuffer.h"
#include "mosswork-host-native/shell.h"
#include "raster/pixmap.h"

namespace mosswork {

class FramebufferPresenter final : public Presenter {
 public:
  explicit FramebufferPresenter(std::unique_ptr<FramebufferSurface> surface);

  // A new buffer of width × height device pixels (both non-zero); the same size
  // keeps the buffer. Fails for a size beyond 32-bit signed range or when the
  // surface cannot make the buffer (the old one then stays).
  std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override;

  // Converts and shows the frame. `whole` converts and copies everything;
  // `exposed` converts only `damage` but copies the whole buffer. A surface that
  // has not been presented since its last size change, and an empty damage list,
  // also take the whole-frame road. A failure leaves the surface unpresented, so
  // the next present converts and copies the whole frame again. A frame of another
  // size than the surface is an error; damage is clipped to the frame.
  std::expected<void, std::string> present(raster::PixmapRef frame, std::span<const PixelRect> damage, bool whole,
                                           bool exposed) override;

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }

 private:
  enum class SizeState : std::uint8_t { unsized, sized, presented };

  void convert_rows(raster::PixmapRef frame, const PixelRect& rect);

  std::unique_ptr<FramebufferSurface> surface_;
  SizeState state_ = SizeState::unsized;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// The framebuffer word of one premultiplied RGBA pixel: 0x00RRGGBB, alpha dropped.
constexpr std::uint32_t framebuffer_word(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

}  // namespace mosswork
