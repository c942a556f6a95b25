#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "raster/pixmap.h"

namespace mosswork::raster {

// Decodes PNG bytes into a premultiplied pixmap, or answers the decoder's error text.
std::expected<Pixmap, std::string> decode_png(std::span<const std::uint8_t> bytes);

// Encodes a pixmap as an RGBA PNG (straight alpha). For tests and tools.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(PixmapRef pixmap);

}  // namespace mosswork::raster
