#pragma once

// The software framebuffer a presenter writes into: a buffer of 0x00RRGGBB words
// the size of the window's frame, copied to the window whole or by rectangle.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "mosswork-core/compositor.h"

namespace mosswork {

class FramebufferSurface {
 public:
  virtual ~FramebufferSurface() = default;

  // Gives the surface a new buffer of width × height words (both > 0); the old
  // buffer is freed. On failure the surface keeps its old buffer.
  virtual std::expected<void, std::string> set_size(std::uint32_t width, std::uint32_t height) = 0;
  // The buffer, row-major, stride = width; empty before the first set_size.
  virtual std::span<std::uint32_t> buffer() = 0;
  // Copies the whole buffer to the window.
  virtual std::expected<void, std::string> present_whole() = 0;
  // Copies each rectangle from the buffer to the same place in the window, then
  // counts the whole window as up to date.
  virtual std::expected<void, std::string> present_rects(std::span<const PixelRect> rects) = 0;
};

}  // namespace mosswork
