#pragma once

// Every picture of the faceplate: the backdrop, the three pages of the "main" group and the
// frames of the sixteen skins, each stored at three scales.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace korvo::artwork {

inline constexpr std::array<float, 3> SCALES{1.0f, 1.5f, 2.0f};

// One image set: a name, its frames and each frame's design size.
struct PictureSet {
  std::string_view name;   // "backdrop", "main" (the pages) or a skin name
  std::uint32_t frames;
  float width, height;         // design size of the frames (a fader's track)
  float cap_width = 0.0f;      // faders only: frames 2 and 3 are the cap at this size
  float cap_height = 0.0f;

  std::pair<float, float> frame_size(std::uint32_t frame) const {
    if (cap_height > 0.0f && frame >= 2) return {cap_width, cap_height};
    return {width, height};
  }
};

// The 18 image sets, 74 pictures in all.
std::span<const PictureSet> picture_sets();
const PictureSet& picture_set(std::string_view name);
std::uint32_t picture_count();

// The file of one frame at one scale, e.g. "knob_36-3@1.5x.png".
std::string file_name(std::string_view set, std::uint32_t frame, float scale);

// Device size of a design size at a scale: max(1, round(size x scale)), halves away from zero.
std::pair<std::uint32_t, std::uint32_t> device_size(float width, float height, float scale);

}  // namespace korvo::artwork
