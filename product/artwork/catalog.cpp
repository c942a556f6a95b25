/*
 * Holds the fixed table of image sets and answers questions about it: a set by name, the total
 * frame count, a frame's stored file name at a scale, and the device pixel size of a design size.
 * Lookups scan the table in order, so a repeated name would resolve to its first entry. An unknown
 * name or an unstored scale goes to mosswork::fatal instead of returning a value.
 */
#include "product/artwork/catalog.h"

#include <algorithm>
#include <cmath>

#include "support/convert.h"
#include "support/fatal.h"

namespace korvo::artwork {

namespace {

// Frames 0 and 1 of a fader set use the track size and frames 2 and 3 use the cap size. For
// example, frame 3 of fader_18x82 is 18 x 10.8. The frame counts add up to 74.
constexpr std::array<PictureSet, 18> SETS{{
    {"backdrop", 1, 1060.0f, 586.0f},
    {"main", 3, 1060.0f, 586.0f},
    {"tab_l1", 2, 92.0f, 18.0f},
    {"tab_l2", 2, 92.0f, 18.0f},
    {"tab_fx", 2, 92.0f, 18.0f},
    {"switch_17x17", 2, 17.0f, 17.0f},
    {"switch_16x16", 2, 16.0f, 16.0f},
    {"rocker_23_3x36", 2, 23.3f, 36.0f},
    {"rocker_36x23_3", 2, 36.0f, 23.3f},
    {"wave_osc", 9, 40.0f, 40.0f},
    {"wave_lfo", 9, 40.0f, 40.0f},
    {"knob_36", 9, 36.0f, 36.0f},
    {"knob_48", 9, 48.0f, 48.0f},
    {"fader_18x82", 4, 18.0f, 82.0f, 18.0f, 10.8f},
    {"fader_18x110", 4, 18.0f, 110.0f, 18.0f, 10.8f},
    {"fader_20x136", 4, 20.0f, 136.0f, 20.0f, 12.0f},
    {"fader_24x146", 4, 24.0f, 146.0f, 24.0f, 14.4f},
    {"fader_24x130", 4, 24.0f, 130.0f, 24.0f, 14.4f},
}};

}  // namespace

std::span<const PictureSet> picture_sets() { return SETS; }

const PictureSet& picture_set(std::string_view name) {
  for (const auto& s : picture_sets()) {
    if (s.name == name) return s;
  }
  mosswork::fatal("artwork: no picture set named " + std::string(name));
}

std::uint32_t picture_count() {
  std::uint32_t n = 0;
  for (const auto& s : picture_sets()) n += s.frames;
  return n;
}

std::string file_name(std::string_view set, std::uint32_t frame, float scale) {
  const char* suffix = scale == 1.0f ? "@1x.png" : scale == 1.5f ? "@1.5x.png" : scale == 2.0f ? "@2x.png" : nullptr;
  if (suffix == nullptr) mosswork::fatal("artwork: pictures are stored at 1, 1.5 and 2 only");
  return std::string(set) + "-" + std::to_string(frame) + suffix;
}

std::pair<std::uint32_t, std::uint32_t> device_size(float width, float height, float scale) {
  const auto side = [scale](float v) {
    // Each side is rounded on its own and kept at one pixel or more: 23.3 at scale 1.5 is about
    // 34.95 and becomes 35, and a side of 0 still gives 1.
    return std::max<std::uint32_t>(1, mosswork::saturating_round<std::uint32_t>(v * scale));
  };
  return {side(width), side(height)};
}

}  // namespace korvo::artwork
