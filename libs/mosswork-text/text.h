#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "raster/color.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"
#include "support/cell.h"

namespace mosswork {

// The TrueType font built into the module (DejaVu Sans).
std::span<const std::uint8_t> embedded_font();

// A parsed TrueType font and its id.
class Font {
 public:
  struct Metrics {
    float ascender;   // font units, up from the baseline
    float descender;  // font units, negative below the baseline
  };
  struct Bitmap {
    std::int32_t xmin = 0;  // left edge relative to the pen, pixels
    std::int32_t ymin = 0;  // bottom edge relative to the baseline, pixels (up is positive)
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float advance = 0.0f;  // pixels
    std::vector<std::uint8_t> coverage;  // width x height, top row first, 255 = full
  };

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Parses collection index 0 of a TrueType file; the bytes are copied.
  static std::expected<std::unique_ptr<Font>, std::string> parse(std::span<const std::uint8_t> bytes,
                                                                 std::uint32_t id);

  std::uint32_t id() const { return id_; }
  std::uint32_t units_per_em() const { return units_per_em_; }
  // The horizontal ascender and descender, when the font has them.
  std::optional<Metrics> line_metrics() const { return metrics_; }
  // The glyph of a code point; 0 (the missing glyph) when the font has none.
  std::uint32_t glyph_index(char32_t code_point) const;
  // The kerning of a pair of glyphs from the font's kerning table (font units; 0 without one).
  std::int32_t kerning(std::uint32_t left, std::uint32_t right) const;
  // The glyph's coverage at `pixels` per em. Glyphs above max_raster_pixels per em keep their
  // metrics but get no bitmap.
  Bitmap rasterise(std::uint32_t glyph, float pixels) const;

  static constexpr float max_raster_pixels = 1024.0f;

 private:
  struct Data;
  Font() = default;
  std::unique_ptr<Data> data_;
  std::uint32_t id_ = 0;
  std::uint32_t units_per_em_ = 1000;
  std::optional<Metrics> metrics_;
};

using FontHandle = std::shared_ptr<const Font>;

// Rasterised glyphs keyed by (code point, font id, size in quarter pixels).
class GlyphCache {
 public:
  using Glyph = Font::Bitmap;

  // The glyph of a code point at a pixel size quantised to a quarter pixel.
  const Glyph& glyph(const Font& font, char32_t code_point, float pixels);

  // The size key: nearest(pixels x 4), halves away from zero, saturating; NaN gives 0.
  static std::uint32_t quarter_pixels(float pixels);

  std::size_t size() const { return glyphs_.size(); }
  // How many glyphs were rasterised (cache misses).
  std::uint64_t rasterised() const { return rasterised_; }

 private:
  struct Key {
    std::uint32_t code_point;
    std::uint32_t font_id;
    std::uint32_t quarter_pixels;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  std::unordered_map<Key, Glyph, KeyHash> glyphs_;
  std::uint64_t rasterised_ = 0;
};

using GlyphCacheHandle = SharedCell<GlyphCache>;

struct TextStyle {
  FontHandle font;
  raster::Color color;  // straight alpha
  float size = 11.0f;   // in the caller's units
};

// A clip rectangle in the caller's units.
struct TextClip {
  float left, top, right, bottom;
};

struct LineMetrics {
  float ascent;
  float descent;  // negative below the baseline
};

// One per thread: the embedded font and a glyph cache, shared by handle.
class TextEngine {
 public:
  FontHandle font;
  GlyphCacheHandle glyphs;

  // The calling thread's engine, built at the first call on that thread.
  static TextEngine for_thread();
  // Drops every thread's engine (module unload). Handles still held elsewhere stay valid;
  // the next for_thread on any thread builds a fresh engine.
  static void release_all_threads();

  // Parses a font; a font that does not parse is fatal ("embedded font {} won't parse: {}").
  static FontHandle load_font(std::span<const std::uint8_t> bytes, std::uint32_t id);

  // (ascent, descent) in the units of size; (0.8, -0.2) x size without line metrics.
  static LineMetrics line_metrics(const Font& font, float size);

  // The advance width of text in the units of size, glyphs measured at size x scale.
  static float text_width(GlyphCache& cache, const Font& font, std::string_view text, float size, float scale);

  // Draws text with the pen starting at x and the baseline at y (the caller's units, mapped by
  // the transform's x scale and translations); returns the pen's end x in the caller's units.
  static float draw_text(GlyphCache& cache, raster::PixmapMut target, std::string_view text, float x, float y,
                         const TextStyle& style, const raster::Transform& transform,
                         std::optional<TextClip> clip);
  static float draw_text_default(GlyphCache& cache, raster::PixmapMut target, std::string_view text, float x,
                                 float y, const TextStyle& style, const raster::Transform& transform) {
    return draw_text(cache, target, text, x, y, style, transform, std::nullopt);
  }

  // The same through this engine's handles; the glyph cache must not be in use (fatal otherwise).
  float width(std::string_view text, float size, float scale) const;
  float draw(raster::PixmapMut target, std::string_view text, float x, float y, const TextStyle& style,
             const raster::Transform& transform, std::optional<TextClip> clip = std::nullopt) const;
  LineMetrics metrics(float size) const { return line_metrics(*font, size); }
};

}  // namespace mosswork
