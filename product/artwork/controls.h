#pragma once

// Where each faceplate control sits, which kind it is and which skin draws it: the artwork
// draws its plates, marks and legends around these rectangles.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "raster/geometry.h"

namespace korvo::artwork {

enum class Kind : std::uint8_t { fader, radio, button, knob, toggle, action, meter, tab, scope, preset };

struct Control {
  std::string id;
  Kind kind;
  std::string_view skin;  // empty when the control is drawn in vectors or live
  mosswork::raster::Rect rect;
  int page;  // -1 for the header, else the page of "main"
};

// All 240 controls in faceplate order.
std::span<const Control> controls();
// The control of an identifier; an unknown one is fatal.
const Control& control(std::string_view id);

}  // namespace korvo::artwork
