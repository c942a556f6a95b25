/*
 * Draws one frame of a named skin on a canvas sized for a scale, choosing the drawing from the
 * prefix of the skin's name and from the frame index, and returns the canvas's pixmap. A frame
 * index at or past the skin's frame count stops the program through fatal, and so does a name with
 * no known prefix.
 */
#include <string_view>

#include "product/artwork/frames.h"
#include "support/fatal.h"

namespace korvo::artwork {

namespace {

// substr clamps on a short string, so "tab" tested against "tab_" compares "tab" with "tab_" and
// gives false rather than reading past the end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

Pixmap draw_skin_frame(const PictureSet& skin, std::uint32_t frame, float scale) {
  if (frame >= skin.frames) mosswork::fatal("artwork: frame beyond the skin");
  const auto [w, h] = skin.frame_size(frame);
  const auto [pw, ph] = device_size(w, h, scale);
  Canvas c(pw, ph, scale);
  const std::string_view name = skin.name;
  if (starts_with(name, "knob_") || starts_with(name, "wave_")) {
    // Frame 0 is the pointer and frames 1 to 8 are body phases. For example, frame 5 gives 15 × 4
    // / 8 = 7.5 degrees.
    if (frame == 0) {
      draw_knob_pointer(c, w);
    } else {
      // Eight phases of one 15-degree knurl step.
      draw_knob_body(c, w, 15.0f * static_cast<float>(frame - 1) / 8.0f);
    }
  } else if (starts_with(name, "fader_")) {
    // Frames 0 and 1 are the track, with frame 1 passing true. Frames 2 and 3 are the cap, with
    // frame 3 passing true.
    if (frame < 2) {
      draw_fader_track(c, w, h, skin.cap_height, frame == 1);
    } else {
      draw_fader_cap(c, w, h, frame == 3);
    }
  } else if (starts_with(name, "switch_")) {
    draw_key(c, w, frame == 1);
  } else if (starts_with(name, "rocker_")) {
    draw_rocker(c, w, h, h > w, frame == 1);
  } else if (starts_with(name, "tab_")) {
    const std::string_view label = name == "tab_l1" ? "LAYER 1" : name == "tab_l2" ? "LAYER 2" : "MIXER / FX";
    draw_tab(c, label, frame == 1);
  } else {
    mosswork::fatal("artwork: no drawing for skin " + std::string(name));
  }
  return c.take();
}

}  // namespace korvo::artwork
