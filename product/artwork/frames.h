#pragma once

// The frames of the skinned controls, each drawn at one scale.

#include <cstdint>
#include <string_view>

#include "product/artwork/canvas.h"
#include "product/artwork/catalog.h"

namespace korvo::artwork {

// Frame `frame` of a skin at `scale`, at the skin's exact device size.
Pixmap draw_skin_frame(const PictureSet& skin, std::uint32_t frame, float scale);

// Knobs: frame 0 the pointer (drawn upright; the widget turns it), frames 1 to 8 the body with
// its 24-fold knurl turned by 0 to 7/8 of one 15-degree step.
void draw_knob_pointer(Canvas& c, float size);
void draw_knob_body(Canvas& c, float size, float knurl_turn_degrees);
// The radius of a knob's body in a frame of `size`; the page draws its scale just outside it.
inline float knob_body_radius(float size) { return size * 0.38f; }

// Faders: the recessed slot, the lit slot, the cap and the dimmed cap.
void draw_fader_track(Canvas& c, float width, float height, float cap, bool lit);
void draw_fader_cap(Canvas& c, float width, float height, bool dimmed);
// Width of a fader's slot (design units).
inline float fader_slot_width(float width) { return width * 0.2f; }

// Keys with an LED (buttons, radios) drawn inside a 1-unit transparent rim.
void draw_key(Canvas& c, float size, bool on);
// Two-position rockers; `upright` rockers put value 1 at the top, lying ones at the right.
void draw_rocker(Canvas& c, float width, float height, bool upright, bool on);
// Page tabs.
void draw_tab(Canvas& c, std::string_view label, bool shown);

}  // namespace korvo::artwork
