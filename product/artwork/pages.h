#pragma once

// The full-size pictures: the backdrop (header and surround) and the three pages.

#include <cstdint>

#include "product/artwork/canvas.h"
#include "product/faceplate/control_table.h"  // FACEPLATE_WIDTH, FACEPLATE_HEIGHT: the pictures are faceplate-sized

namespace korvo::artwork {

void draw_backdrop(Canvas& c);
// Page 0 and 1: the layer pages (layer 0 or 1).
void draw_layer_page(Canvas& c, int layer);
// Page 2: mixer and effects.
void draw_mixer_page(Canvas& c);

}  // namespace korvo::artwork
