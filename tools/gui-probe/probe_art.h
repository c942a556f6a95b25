#pragma once

// The probe's generated pictures, drawn with the rasteriser and the text engine.

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "mosswork-core/faceplate.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace mosswork::probe {

// A picture of a design size drawn at a scale: `draw` gets a pixmap of the device size and the
// transform from design units.
using Drawing = std::function<void(raster::PixmapMut, const raster::Transform&)>;

// PNG variants of one drawing at scales 1, 1.5 and 2, stored into `pngs`.
SkinFrame draw_frame(float width, float height, const Drawing& draw, std::deque<std::vector<std::uint8_t>>& pngs);

void draw_label(raster::PixmapMut target, const raster::Transform& t, std::string_view text, float centre_x, float baseline,
                float size, raster::Color colour);
void draw_panel(raster::PixmapMut target, const raster::Transform& t, const DesignRect& rect, raster::Color fill,
                raster::Color outline);

// The probe's skins, by name: knob9 (a rotating pointer over 8 body phases, step 15), fader4
// (track, lit track, cap, inactive cap), switch2 (off, on), tab4 (off, on, shown off, shown on).
Skin make_skin(std::string_view name, float width, float height, std::deque<std::vector<std::uint8_t>>& pngs);

}  // namespace mosswork::probe
