/*
 * Converts between PNG bytes and premultiplied RGBA8 pixmaps using stb_image and stb_image_write,
 * built into this file with PNG-only decoding and no file I/O. Decoding reads the header first,
 * checks the size, decodes to four channels, then premultiplies. Encoding un-premultiplies a copy
 * and gathers the encoded bytes into a vector through a write callback. Failures come back as
 * strings, taken from stb's failure reason when it gives one.
 */
#include "raster/png.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image.h"
#include "stb_image_write.h"

#include <climits>
#include <memory>

namespace mosswork::raster {

std::expected<Pixmap, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(std::string("no image data"));
  // stb takes the buffer length as an int, so anything longer is refused here.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string("image data too large"));
  int w = 0, h = 0, channels = 0;
  // Check the header first so an oversize image is refused before it is inflated.
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
    const char* why = stbi_failure_reason();
    return std::unexpected(std::string(why != nullptr ? why : "unknown image format"));
  }
  // Reads only the header's width and height, so an oversize image is refused before pixel memory
  // is allocated.
  if (!valid_pixmap_size(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h))) {
    return std::unexpected(std::string("image too large"));
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    return std::unexpected(std::string(why != nullptr ? why : "corrupt image"));
  }
  // w and h were written again by the full decode; the copy length comes from those values.
  const std::size_t count = std::size_t(w) * std::size_t(h);
  std::vector<std::uint8_t> data(pixels.get(), pixels.get() + count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = data.data() + i * 4;
    const std::uint32_t a = p[3];
    // Opaque pixels are already premultiplied; the others have each colour scaled by alpha through
    // div255.
    if (a == 255) continue;
    p[0] = static_cast<std::uint8_t>(div255(p[0] * a));
    p[1] = static_cast<std::uint8_t>(div255(p[1] * a));
    p[2] = static_cast<std::uint8_t>(div255(p[2] * a));
  }
  auto pixmap = Pixmap::from_vec(std::move(data), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  // The data length matches w * h * 4 and the size check passed, so this failure should not occur.
  if (!pixmap) return std::unexpected(std::string("image too large"));
  return std::move(*pixmap);
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(PixmapRef pixmap) {
  const std::size_t count = std::size_t(pixmap.width()) * pixmap.height();
  // Works on a copy so the caller's pixmap stays premultiplied.
  std::vector<std::uint8_t> straight(pixmap.data(), pixmap.data() + count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = straight.data() + i * 4;
    const std::uint32_t a = p[3];
    if (a == 255) continue;
    // A fully transparent pixel has no recoverable colour, so it is written as zero.
    if (a == 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    // Divides with rounding and clamps any channel that exceeds alpha. For example, 64 at alpha
    // 128 gives (16320 + 64) / 128 = 128.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[k] * 255u + a / 2) / a));
  }
  std::vector<std::uint8_t> out;
  // stb may call this several times; each call appends its chunk.
  auto write = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  const int ok = stbi_write_png_to_func(write, &out, static_cast<int>(pixmap.width()),
                                        static_cast<int>(pixmap.height()), 4, straight.data(),
                                        static_cast<int>(pixmap.width() * 4));
  // stb returns zero on failure.
  if (!ok) return std::unexpected(std::string("PNG encoding failed"));
  return out;
}

}  // namespace mosswork::raster
