// The font parser and glyph rasteriser: stb_truetype behind our Font type.

#include <cmath>
#include <cstring>

#include "mosswork-text/text.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

namespace mosswork {

// Owns the font bytes next to the stb_truetype state that points into them; Font holds this
// through data_, so moving the owning pointer never moves the byte buffer the state refers to.
struct Font::Data {
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
};

namespace {

// Big-endian reads, since the table directory stores its integers most significant byte first; the
// caller must already know that four (or two) bytes lie at p.
std::uint32_t read_u32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t read_u16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// The offset of font 0 once its table directory is known to lie inside the bytes.
std::expected<std::uint32_t, std::string> checked_font_offset(const std::vector<std::uint8_t>& bytes) {
  const std::size_t size = bytes.size();
  // Twelve bytes is the size of the offset table header that comes before the table records.
  if (size < 12) return std::unexpected(std::string("the file is too short"));
  std::uint32_t offset = 0;
  // A collection header holds the font count at byte 8 and the first font's offset at byte 12;
  // only that first font is used.
  if (std::memcmp(bytes.data(), "ttcf", 4) == 0) {
    if (size < 16 || read_u32(bytes.data() + 8) == 0) return std::unexpected(std::string("empty font collection"));
    offset = read_u32(bytes.data() + 12);
  }
  // The sum is taken in 64 bits, here and below, so an offset near the 32-bit limit cannot wrap
  // around and pass the check.
  if (std::uint64_t{offset} + 12 > size) return std::unexpected(std::string("the table directory is truncated"));
  const std::uint32_t version = read_u32(bytes.data() + offset);
  if (version != 0x00010000u && version != 0x74727565u /* true */) {
    return std::unexpected(std::string("not a TrueType font"));
  }
  const std::uint32_t tables = read_u16(bytes.data() + offset + 4);
  // Each table record is 16 bytes after the 12-byte header, so 20 tables need 332 bytes past the
  // offset.
  if (std::uint64_t{offset} + 12 + 16ull * tables > size) {
    return std::unexpected(std::string("the table directory is truncated"));
  }
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::uint8_t* record = bytes.data() + offset + 12 + 16 * i;
    // Record bytes 8 and 12 hold a table's offset and length; a font cut to 400 bytes fails here.
    if (std::uint64_t{read_u32(record + 8)} + read_u32(record + 12) > size) {
      return std::unexpected(std::string("a table lies outside the file"));
    }
  }
  return offset;
}

}  // namespace

Font::~Font() = default;

std::expected<std::unique_ptr<Font>, std::string> Font::parse(std::span<const std::uint8_t> bytes,
                                                              std::uint32_t id) {
  auto data = std::make_unique<Data>();
  // The bytes are copied into Data so the font owns them for as long as stbtt_fontinfo points into
  // them.
  data->bytes.assign(bytes.begin(), bytes.end());
  const auto offset = checked_font_offset(data->bytes);
  if (!offset) return std::unexpected(offset.error());
  // This runs only after the directory checks, because stbtt_InitFont is given a pointer and an
  // offset but no length.
  if (!stbtt_InitFont(&data->info, data->bytes.data(), static_cast<int>(*offset))) {
    return std::unexpected(std::string("a required table (cmap, head, hhea, hmtx, loca, glyf) is missing"));
  }
  // Units per em sit 18 bytes into the head table; values under 16 are rejected, which also keeps
  // rasterise's division away from zero.
  const std::uint32_t units = read_u16(data->bytes.data() + data->info.head + 18);
  if (units < 16) return std::unexpected(std::string("bad units per em"));
  std::unique_ptr<Font> font(new Font());
  font->units_per_em_ = units;
  // Only fonts with an hhea table get vertical metrics, and these stay in font units.
  if (data->info.hhea != 0) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&data->info, &ascent, &descent, &gap);
    font->metrics_ = Metrics{static_cast<float>(ascent), static_cast<float>(descent)};
  }
  font->id_ = id;
  font->data_ = std::move(data);
  return font;
}

std::uint32_t Font::glyph_index(char32_t code_point) const {
  // Anything above U+10FFFF maps straight to glyph 0, including values that would turn negative in
  // the int cast.
  if (code_point > 0x10FFFF) return 0;
  return static_cast<std::uint32_t>(stbtt_FindGlyphIndex(&data_->info, static_cast<int>(code_point)));
}

std::int32_t Font::kerning(std::uint32_t left, std::uint32_t right) const {
  // The classic 'kern' table only.
  if (data_->info.kern == 0) return 0;
  // The result is in font units; callers scale it by pixels over units per em.
  return stbtt__GetGlyphKernInfoAdvance(&data_->info, static_cast<int>(left), static_cast<int>(right));
}

Font::Bitmap Font::rasterise(std::uint32_t glyph, float pixels) const {
  Bitmap out;
  int advance = 0, bearing = 0;
  // The advance is read before the size checks, so an oversize request still returns a usable
  // advance with no bitmap.
  stbtt_GetGlyphHMetrics(&data_->info, static_cast<int>(glyph), &advance, &bearing);
  // Zero, negative, NaN and infinite sizes return an empty bitmap with advance 0.
  if (!(pixels > 0.0f) || !std::isfinite(pixels)) return out;
  // At 12 px and 2048 units per em, the scale is 12 / 2048 ≈ 0.00586 pixels per font unit.
  const float scale = pixels / static_cast<float>(units_per_em_);
  out.advance = static_cast<float>(advance) * scale;
  // Above max_raster_pixels only the advance is filled in, so huge sizes cost no bitmap.
  if (pixels > max_raster_pixels) return out;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&data_->info, static_cast<int>(glyph), scale, scale, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0) return out;  // blank glyphs (the space) have no rows
  out.xmin = x0;
  // In stb's box, y grows downward from the baseline, so ymin is the bottom edge in y-up terms: a
  // descender reaching 3 px below the baseline gives y1 = 3 and ymin = -3.
  out.ymin = -y1;
  out.width = static_cast<std::uint32_t>(x1 - x0);
  out.height = static_cast<std::uint32_t>(y1 - y0);
  // Rows are width bytes apart, which is the stride passed below, and are zero-filled before stb
  // draws into them.
  out.coverage.assign(std::size_t{out.width} * out.height, 0);
  stbtt_MakeGlyphBitmap(&data_->info, out.coverage.data(), static_cast<int>(out.width),
                        static_cast<int>(out.height), static_cast<int>(out.width), scale, scale,
                        static_cast<int>(glyph));
  return out;
}

}  // namespace mosswork
