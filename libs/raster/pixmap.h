#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/color.h"
#include "raster/geometry.h"

namespace mosswork::raster {

// Largest width or height a pixmap may have; the byte size must also fit in 31 bits.
inline constexpr std::uint32_t max_pixmap_dimension = 32767;

// True when a width x height pixmap can exist (both non-zero, within the limits).
bool valid_pixmap_size(std::uint32_t width, std::uint32_t height);

// A read-only view of premultiplied RGBA8 pixels, row-major, 4 x width bytes per row.
class PixmapRef {
 public:
  // A view over caller bytes; nothing when the size is invalid or the bytes are too few.
  static std::optional<PixmapRef> from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                             std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::uint8_t* data() const { return data_; }
  std::span<const std::uint8_t> bytes() const { return {data_, std::size_t{width_} * height_ * 4}; }
  const std::uint8_t* row(std::uint32_t y) const { return data_ + std::size_t{y} * width_ * 4; }
  // The pixel at (x, y); both must be inside.
  PremultipliedColorU8 pixel(std::uint32_t x, std::uint32_t y) const;

 private:
  friend class Pixmap;
  friend class PixmapMut;
  PixmapRef(const std::uint8_t* data, std::uint32_t width, std::uint32_t height)
      : data_(data), width_(width), height_(height) {}
  const std::uint8_t* data_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// A writable view of premultiplied RGBA8 pixels; every drawing operation writes through one.
class PixmapMut {
 public:
  // A view over caller bytes; nothing when the size is invalid or the bytes are too few.
  static std::optional<PixmapMut> from_bytes(std::span<std::uint8_t> bytes, std::uint32_t width,
                                             std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint8_t* data() const { return data_; }
  std::span<std::uint8_t> bytes() const { return {data_, std::size_t{width_} * height_ * 4}; }
  std::uint8_t* row(std::uint32_t y) const { return data_ + std::size_t{y} * width_ * 4; }
  PremultipliedColorU8 pixel(std::uint32_t x, std::uint32_t y) const;
  PixmapRef as_ref() const { return PixmapRef(data_, width_, height_); }
  // The whole pixmap as a clip rectangle.
  IntRect bounds() const;

  // Every pixel becomes the colour (premultiplied).
  void fill(Color color) const;

 private:
  friend class Pixmap;
  PixmapMut(std::uint8_t* data, std::uint32_t width, std::uint32_t height)
      : data_(data), width_(width), height_(height) {}
  std::uint8_t* data_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// An owned pixmap, transparent when created.
class Pixmap {
 public:
  // Nothing for a zero or oversize request.
  static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height);
  // Takes ownership of premultiplied bytes; nothing when the size does not match.
  static std::optional<Pixmap> from_vec(std::vector<std::uint8_t> bytes, std::uint32_t width,
                                        std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::span<std::uint8_t> bytes() { return data_; }
  std::span<const std::uint8_t> bytes() const { return data_; }
  PixmapRef as_ref() const { return PixmapRef(data_.data(), width_, height_); }
  PixmapMut as_mut() { return PixmapMut(data_.data(), width_, height_); }
  PremultipliedColorU8 pixel(std::uint32_t x, std::uint32_t y) const { return as_ref().pixel(x, y); }
  void fill(Color color) { as_mut().fill(color); }

 private:
  Pixmap(std::vector<std::uint8_t> data, std::uint32_t width, std::uint32_t height)
      : data_(std::move(data)), width_(width), height_(height) {}
  std::vector<std::uint8_t> data_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace mosswork::raster
