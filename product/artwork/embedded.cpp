/*
 * Turns the table of embedded PNG files into the frames and skins the faceplate description takes.
 * embedded_png rebuilds a frame's file name and binary-searches the table. embedded_frame collects
 * one file for each stored scale, in the order of SCALES, and embedded_skin collects every frame
 * of a set.
 */
#include "product/artwork/embedded.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "product/artwork/catalog.h"
#include "support/fatal.h"

namespace korvo::artwork {

std::span<const std::uint8_t> embedded_png(std::string_view set, std::uint32_t frame, float scale) {
  const std::string file = file_name(set, frame, scale);
  const auto table = embedded_pictures_table();
  // The binary search only works if the table is sorted by file name in the same order as
  // std::string's operator<. The equality check that follows rejects the neighbour that
  // lower_bound lands on when the name is absent.
  const auto it = std::lower_bound(table.begin(), table.end(), file,
                                   [](const EmbeddedPicture& p, const std::string& f) { return p.file < f; });
  if (it == table.end() || it->file != file) mosswork::fatal("the module has no faceplate picture " + file);
  return {it->data, it->size};
}

mosswork::SkinFrame embedded_frame(std::string_view set, std::uint32_t frame) {
  const PictureSet& pictures = picture_set(set);
  // Checked before any file lookup, so an out-of-range frame is reported by set name rather than
  // by a missing file.
  if (frame >= pictures.frames) mosswork::fatal("faceplate picture " + std::string(set) + " has fewer frames");
  mosswork::SkinFrame out;
  out.kind = mosswork::ImageSourceKind::embedded;
  for (const float scale : SCALES) out.variants.push_back(mosswork::ScaledImage::embedded(scale, embedded_png(set, frame, scale)));
  std::tie(out.width, out.height) = pictures.frame_size(frame);
  return out;
}

mosswork::Skin embedded_skin(std::string_view name) {
  const PictureSet& pictures = picture_set(name);
  mosswork::Skin skin;
  skin.name = std::string(name);
  for (std::uint32_t f = 0; f < pictures.frames; ++f) skin.frames.push_back(embedded_frame(name, f));
  skin.sweep = 270.0f;
  // Nine-frame sets, such as knobs and wave selectors, get a 15-degree step and every other set
  // gets 0. The sweep is 270 for all sets.
  skin.step = pictures.frames == 9 ? 15.0f : 0.0f;
  return skin;
}

}  // namespace korvo::artwork
