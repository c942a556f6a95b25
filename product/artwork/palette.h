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
inline constexpr Color FACE_TOP = rgb(27, 27, 31);
inline constexpr Color FACE_BOTTOM = rgb(21, 21, 24);
inline constexpr Color PLATE_TOP = rgb(37, 39, 45);
inline constexpr Color PLATE_BOTTOM = rgb(32, 34, 39);
inline constexpr Color PLATE_EDGE = rgb(255, 255, 255, 0.09f);
inline constexpr Color PLATE_SHINE = rgb(255, 255, 255, 0.05f);
inline constexpr Color DIVIDER = rgb(255, 255, 255, 0.10f);
inline constexpr Color WELL = rgb(16, 16, 18);
inline constexpr Color SHADOW = rgb(0, 0, 0, 0.55f);

// Text and marks.
inline constexpr Color TEXT = rgb(237, 237, 237);
inline constexpr Color TITLE = rgb(237, 237, 237, 0.86f);
inline constexpr Color LEGEND = rgb(237, 237, 237, 0.58f);
inline constexpr Color MARK = rgb(237, 237, 237, 0.34f);
inline constexpr Color MARK_STRONG = rgb(237, 237, 237, 0.55f);

// Accent (lit states) and the scope trace colour.
inline constexpr Color ACCENT = rgb(31, 156, 255);
inline constexpr Color ACCENT_SOFT = rgb(31, 156, 255, 0.35f);
inline constexpr Color TRACE = rgb(108, 177, 255);

// Controls.
inline constexpr Color KNOB_SKIRT = rgb(44, 45, 50);
inline constexpr Color KNOB_CAP_TOP = rgb(66, 67, 74);
inline constexpr Color KNOB_CAP_BOTTOM = rgb(40, 41, 46);
inline constexpr Color KNOB_GROOVE = rgb(16, 16, 19, 0.85f);
inline constexpr Color POINTER = rgb(240, 240, 240);
inline constexpr Color SLOT = rgb(10, 10, 12);
inline constexpr Color CAP_TOP = rgb(92, 94, 102);
inline constexpr Color CAP_BOTTOM = rgb(58, 60, 66);
inline constexpr Color CAP_DIM_TOP = rgb(56, 57, 62);
inline constexpr Color CAP_DIM_BOTTOM = rgb(42, 43, 47);
inline constexpr Color KEY_TOP = rgb(62, 63, 70);
inline constexpr Color KEY_BOTTOM = rgb(44, 45, 50);
inline constexpr Color LED_OFF = rgb(24, 24, 27);
inline constexpr Color BUTTON_FACE = rgb(36, 37, 42);

}  // namespace palette

// Type sizes in design pixels (scale 1.0); nothing is drawn below `legend`.
namespace type {
inline constexpr float TITLE = 10.5f;
inline constexpr float LEGEND = 9.0f;
inline constexpr float BUTTON = 9.5f;
inline constexpr float TAB = 9.5f;
inline constexpr float TITLE_TRACKING = 0.9f;
inline constexpr float TAB_TRACKING = 0.8f;
}  // namespace type

}  // namespace korvo::artwork
