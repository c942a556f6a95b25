#pragma once

// The faceplate pictures built into the module, as the faceplate description takes them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "mosswork-core/skin.h"

namespace korvo::artwork {

struct EmbeddedPicture {
  std::string_view file;  // e.g. "knob_36-3@1.5x.png"
  const std::uint8_t* data;
  std::size_t size;
};

// Every embedded file, sorted by file name.
const std::span<const EmbeddedPicture> embedded_pictures_table();

// The PNG bytes of one frame of an image set at a stored scale (1, 1.5 or 2); fatal when the
// module lacks it, since the faceplate cannot be drawn without it.
std::span<const std::uint8_t> embedded_png(std::string_view set, std::uint32_t frame, float scale);

// A frame of an image set ("backdrop", "main" for the pages, or a skin name) with its three
// embedded scales in ascending order and its design size.
mosswork::SkinFrame embedded_frame(std::string_view set, std::uint32_t frame);

// A whole skin: all its frames, sweep 270 and step 15 for nine-frame knobs, 0 otherwise.
mosswork::Skin embedded_skin(std::string_view name);

}  // namespace korvo::artwork
