#pragma once

// Draws every picture of the faceplate and writes them as PNG files.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "product/artwork/catalog.h"
#include "raster/pixmap.h"

namespace korvo::artwork {

// One picture at one scale, drawn from scratch at that scale.
mosswork::raster::Pixmap draw_picture(const PictureSet& set, std::uint32_t frame, float scale);

// PNG bytes of a picture (deterministic: the same code gives the same bytes).
std::vector<std::uint8_t> picture_png(const PictureSet& set, std::uint32_t frame, float scale);

// Writes all 222 files into a folder (created when missing); answers the file count.
std::expected<std::uint32_t, std::string> write_pictures(const std::filesystem::path& folder);

}  // namespace korvo::artwork
