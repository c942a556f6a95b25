#pragma once

// Composites of each page as the editor shows them: backdrop, page and every control's frame at
// its place with a mid value, at a zoom, taken from the stored scale nearest from above.

#include <expected>
#include <filesystem>
#include <string>

#include "raster/pixmap.h"

namespace korvo::artwork {

mosswork::raster::Pixmap compose_page(int page, float zoom);

// Writes page-{0,1,2}@{1,1.25,2}.png into a folder.
std::expected<int, std::string> write_previews(const std::filesystem::path& folder);

}  // namespace korvo::artwork
