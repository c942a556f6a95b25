#pragma once

// The faceplate's colours and type sizes: one dark theme with a single blue accent.
// Values follow the editor theme and the live views so the art and the overlays agree.

#include <cstdint>

#include "raster/color.h"

namespace korvo::artwork {

using mosswork::raster::Color;

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha = 1.0f) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, alpha};
}
constexpr Color with_alpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

namespace palette {

// Surfaces.
inline constexpr Color face_top = rgb(27, 27, 31);
inline constexpr Color face_bottom = rgb(21, 21, 24);
inline constexpr Color plate_top = rgb(37, 39, 45);
inline constexpr Color plate_bottom = rgb(32, 34, 39);
inline constexpr Color plate_edge = rgb(255, 255, 255, 0.09f);
inline constexpr Color plate_shine = rgb(255, 255, 255, 0.05f);
inline constexpr Color divider = rgb(255, 255, 255, 0.10f);
inline constexpr Color well = rgb(16, 16, 18);
inline constexpr Color shadow = rgb(0, 0, 0, 0.55f);

// Text and marks.
inline constexpr Color text = rgb(237, 237, 237);
inline constexpr Color title = rgb(237, 237, 237, 0.86f);
inline constexpr Color legend = rgb(237, 237, 237, 0.58f);
inline constexpr Color mark = rgb(237, 237, 237, 0.34f);
inline constexpr Color mark_strong = rgb(237, 237, 237, 0.55f);

// Accent (lit states) and the scope trace colour.
inline constexpr Color accent = rgb(31, 156, 255);
inline constexpr Color accent_soft = rgb(31, 156, 255, 0.35f);
inline constexpr Color trace = rgb(108, 177, 255);

// Controls.
inline constexpr Color knob_skirt = rgb(44, 45, 50);
inline constexpr Color knob_cap_top = rgb(66, 67, 74);
inline constexpr Color knob_cap_bottom = rgb(40, 41, 46);
inline constexpr Color knob_groove = rgb(16, 16, 19, 0.85f);
inline constexpr Color pointer = rgb(240, 240, 240);
inline constexpr Color slot = rgb(10, 10, 12);
inline constexpr Color cap_top = rgb(92, 94, 102);
inline constexpr Color cap_bottom = rgb(58, 60, 66);
inline constexpr Color cap_dim_top = rgb(56, 57, 62);
inline constexpr Color cap_dim_bottom = rgb(42, 43, 47);
inline constexpr Color key_top = rgb(62, 63, 70);
inline constexpr Color key_bottom = rgb(44, 45, 50);
inline constexpr Color led_off = rgb(24, 24, 27);
inline constexpr Color button_face = rgb(36, 37, 42);

}  // namespace palette

// Type sizes in design pixels (scale 1.0); nothing is drawn below `legend`.
namespace type {
inline constexpr float title = 10.5f;
inline constexpr float legend = 9.0f;
inline constexpr float button = 9.5f;
inline constexpr float tab = 9.5f;
inline constexpr float title_tracking = 0.9f;
inline constexpr float tab_tracking = 0.8f;
}  // namespace type

}  // namespace korvo::artwork
