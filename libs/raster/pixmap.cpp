/*
 * Stores and reads premultiplied RGBA8 pixels: it converts colours to premultiplied bytes, applies
 * the one size check that guards every factory, and checks reads. Each factory validates the size
 * before it wraps or allocates, so width times height times 4 fits in 31 bits. PixmapRef and
 * PixmapMut borrow caller bytes and share the checked read; Pixmap owns its vector and can hand
 * out either view.
 */
#include "raster/pixmap.h"

#include <cmath>
#include <cstring>

#include "support/fatal.h"

namespace mosswork::raster {

namespace {

std::uint8_t unit_to_byte(float v) {
  // NaN fails every comparison, so NaN lands here with the negatives.
  if (!(v > 0.0f)) return 0;  // NaN and negatives
  if (v >= 1.0f) return 255;
  // Rounds to nearest: 0.5 gives 0.5 * 255 + 0.5 = 128.
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

float unit(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return v >= 1.0f ? 1.0f : v;
}

PremultipliedColorU8 read_pixel(const std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                                std::uint32_t x, std::uint32_t y) {
  // Coordinates are unsigned, so a negative value converted by a caller shows up as a huge x or y
  // and fails this test too.
  if (x >= width || y >= height) fatal("pixel outside the pixmap");
  // Widening to size_t before multiplying keeps the offset from wrapping in 32 bits.
  const std::uint8_t* p = data + (std::size_t{y} * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

PremultipliedColorU8 Color::premultiply() const {
  // Each channel is clamped to [0, 1] before scaling by alpha. For example, r = 1 and a = 0.5 give
  // red 128 and alpha 128.
  const float alpha = unit(a);
  return {unit_to_byte(unit(r) * alpha), unit_to_byte(unit(g) * alpha), unit_to_byte(unit(b) * alpha),
          unit_to_byte(alpha)};
}

bool valid_pixmap_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return false;
  if (width > max_pixmap_dimension || height > max_pixmap_dimension) return false;
  // The product is taken in 64 bits. Both sides within the limit are not enough: 32767 x 32767 x 4
  // is about 4.29e9, past 31 bits, so it is refused.
  return std::uint64_t{width} * height * 4 <= 0x7fffffffu;
}

std::optional<PixmapRef> PixmapRef::from_bytes(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                               std::uint32_t height) {
  if (!valid_pixmap_size(width, height)) return std::nullopt;
  // A view accepts a longer buffer and uses only its first width * height * 4 bytes; from_vec
  // below needs an exact match.
  if (bytes.size() < std::size_t{width} * height * 4) return std::nullopt;
  return PixmapRef(bytes.data(), width, height);
}

PremultipliedColorU8 PixmapRef::pixel(std::uint32_t x, std::uint32_t y) const {
  return read_pixel(data_, width_, height_, x, y);
}

std::optional<PixmapMut> PixmapMut::from_bytes(std::span<std::uint8_t> bytes, std::uint32_t width,
                                               std::uint32_t height) {
  if (!valid_pixmap_size(width, height)) return std::nullopt;
  if (bytes.size() < std::size_t{width} * height * 4) return std::nullopt;
  return PixmapMut(bytes.data(), width, height);
}

PremultipliedColorU8 PixmapMut::pixel(std::uint32_t x, std::uint32_t y) const {
  return read_pixel(data_, width_, height_, x, y);
}

IntRect PixmapMut::bounds() const {
  return {0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
}

void PixmapMut::fill(Color color) const {
  const PremultipliedColorU8 c = color.premultiply();
  const std::uint8_t px[4] = {c.r, c.g, c.b, c.a};
  std::uint32_t word;
  // The pixel is copied as one 4-byte word; memcpy avoids assuming the buffer is aligned for a
  // uint32_t.
  std::memcpy(&word, px, 4);
  const std::size_t count = std::size_t{width_} * height_;
  std::uint8_t* p = data_;
  for (std::size_t i = 0; i < count; ++i, p += 4) std::memcpy(p, &word, 4);
}

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
  if (!valid_pixmap_size(width, height)) return std::nullopt;
  // Zero bytes make every pixel transparent black.
  return Pixmap(std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0), width, height);
}

std::optional<Pixmap> Pixmap::from_vec(std::vector<std::uint8_t> bytes, std::uint32_t width,
                                       std::uint32_t height) {
  if (!valid_pixmap_size(width, height)) return std::nullopt;
  if (bytes.size() != std::size_t{width} * height * 4) return std::nullopt;
  return Pixmap(std::move(bytes), width, height);
}

}  // namespace mosswork::raster
