/*
 * Draws faceplate pictures from scratch at a given scale and writes them out as files.
 * draw_picture passes skin sets to draw_skin_frame and paints the backdrop and the "main" pages
 * itself on a canvas of the set's device size. picture_png encodes a drawn picture as PNG.
 * write_pictures walks every set, frame and scale in catalog order and stops at the first write
 * that fails.
 */
#include "product/artwork/generate.h"

#include <fstream>

#include "product/artwork/frames.h"
#include "product/artwork/pages.h"
#include "raster/png.h"
#include "support/fatal.h"

namespace korvo::artwork {

mosswork::raster::Pixmap draw_picture(const PictureSet& set, std::uint32_t frame, float scale) {
  if (set.name != "backdrop" && set.name != "main") return draw_skin_frame(set, frame, scale);
  const auto [w, h] = device_size(set.width, set.height, scale);
  Canvas c(w, h, scale);
  if (set.name == "backdrop") {
    draw_backdrop(c);
  } else if (frame < 2) {
    draw_layer_page(c, static_cast<int>(frame));
  } else {
    draw_mixer_page(c);
  }
  return c.take();
}

std::vector<std::uint8_t> picture_png(const PictureSet& set, std::uint32_t frame, float scale) {
  const auto pixmap = draw_picture(set, frame, scale);
  auto png = mosswork::raster::encode_png(pixmap.as_ref());
  if (!png) mosswork::fatal("artwork: " + png.error());
  return std::move(*png);
}

std::expected<std::uint32_t, std::string> write_pictures(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing. A folder that already
  // exists is not an error.
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
  std::uint32_t written = 0;
  for (const auto& set : picture_sets()) {
    for (std::uint32_t frame = 0; frame < set.frames; ++frame) {
      for (const float scale : SCALES) {
        const auto png = picture_png(set, frame, scale);
        const auto path = folder / file_name(set.name, frame, scale);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // A failed open also leaves the stream failed, so the single check after the write covers
        // both cases. Files written before a failure stay in the folder.
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out) return std::unexpected("cannot write " + path.string());
        ++written;
      }
    }
  }
  // With 74 frames and three scales each, this count is 222.
  return written;
}

}  // namespace korvo::artwork
