#pragma once

#include <cstdint>

namespace mosswork::raster {

// One premultiplied RGBA8 pixel (colour channels never exceed alpha).
struct PremultipliedColorU8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend bool operator==(const PremultipliedColorU8&, const PremultipliedColorU8&) = default;
};

// A straight (not premultiplied) colour, channels 0..1.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  static Color from_rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static Color transparent() { return {}; }
  static Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // Channels clamped to 0..1 (NaN counts as 0), premultiplied, rounded to bytes.
  PremultipliedColorU8 premultiply() const;
};

// Rounded n / 255 for 0 <= n <= 65025.
inline constexpr std::uint32_t div255(std::uint32_t n) { return ((n + 127) * 32897u) >> 23; }

}  // namespace mosswork::raster
