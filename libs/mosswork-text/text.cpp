/*
 * Measures and draws UTF-8 text with an embedded font, keeping rasterised glyphs in a cache keyed
 * by code point, font id and size in quarter pixels. text_width and draw_text decode each code
 * point, add the kerning between consecutive glyphs, take the cached advance and bitmap at size ×
 * scale, and move a pen. draw_text also blends coverage into premultiplied RGBA bytes. Each thread
 * gets its own engine from a registry under one mutex, and release_all_threads drops every engine
 * and bumps a generation so threads build new ones.
 */
#include "mosswork-text/text.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <string>

#include "support/convert.h"
#include "support/fatal.h"
#include "support/utf8.h"

namespace mosswork {

namespace text_detail {
extern const std::uint8_t embedded_font_data[];
extern const std::size_t embedded_font_size;
}  // namespace text_detail

// These bytes are linked in from elsewhere; for_thread parses them as font id 0.
std::span<const std::uint8_t> embedded_font() {
  return {text_detail::embedded_font_data, text_detail::embedded_font_size};
}

// ---- glyph cache ----

std::size_t GlyphCache::KeyHash::operator()(const Key& k) const {
  // Each field is spread to different bit positions (code point high, size shifted by 11, font id
  // multiplied), and the result is then mixed so that nearby keys land apart.
  std::uint64_t h = (std::uint64_t{k.code_point} << 32) ^ (std::uint64_t{k.font_id} * 0x9E3779B97F4A7C15ull) ^
                    (std::uint64_t{k.quarter_pixels} << 11);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

// Rounds to the nearest quarter pixel with saturation: 12.1 gives 48.4 → 48, and the tests pin NaN
// and negative sizes at 0.
std::uint32_t GlyphCache::quarter_pixels(float pixels) {
  return saturating_round<std::uint32_t>(pixels * 4.0f);
}

const GlyphCache::Glyph& GlyphCache::glyph(const Font& font, char32_t code_point, float pixels) {
  const std::uint32_t q = quarter_pixels(pixels);
  // The key uses the code point rather than the glyph index, so two code points that share a glyph
  // are cached separately.
  const Key key{static_cast<std::uint32_t>(code_point), font.id(), q};
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  ++rasterised_;
  // The glyph is rasterised at the quantised size q / 4, so every size that rounds to the same q
  // gets the same bitmap.
  Glyph g = font.rasterise(font.glyph_index(code_point), static_cast<float>(q) / 4.0f);
  // rasterised_ counts only misses; a hit returns the stored glyph without touching the font.
  return glyphs_.emplace(key, std::move(g)).first->second;
}

// ---- per-thread engines ----

namespace {

// Every thread's engine. Nothing here has a destructor to run at unload: the last deinit
// (release_all_threads) frees the engines and the list itself, and the generation, which is
// never reset, tells a thread that its engine has gone.
std::mutex registry_mutex;
std::vector<std::unique_ptr<TextEngine>>* registry_engines = nullptr;
std::atomic<std::uint64_t> registry_generation{1};

// Holds a thread's engine and the generation it was built in; the engine itself is owned by the
// registry list.
struct ThreadSlot {
  TextEngine* engine = nullptr;
  std::uint64_t generation = 0;
};
thread_local ThreadSlot slot;

std::uint8_t colour_byte(float v) {
  // trunc(clamp(v x 255 + 0.5, 0, 255)); NaN gives 0.
  const float scaled = v * 255.0f + 0.5f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint8_t>(scaled);
}

float premultiplied_channel(float c, float a) {
  const float v = c * a;
  // Infinite or NaN products become 0, and the result is then clamped to [0, 1].
  if (!std::isfinite(v)) return 0.0f;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float kerning(const Font& font, std::uint32_t left, std::uint32_t right, float pixels) {
  const std::int32_t k = font.kerning(left, right);
  // Zero is the common case and skips the conversion; otherwise font units become pixels, so -348
  // at 11 px and 2048 units ≈ -1.87.
  if (k == 0) return 0.0f;
  return static_cast<float>(k) * pixels / static_cast<float>(font.units_per_em());
}

}  // namespace

TextEngine TextEngine::for_thread() {
  // The lock covers both the generation check and the registry list, so a release on another
  // thread cannot free the list while this thread appends to it.
  std::lock_guard lock(registry_mutex);
  const std::uint64_t generation = registry_generation.load(std::memory_order_relaxed);
  // A stale generation means release_all_threads has freed this thread's engine, so the slot's
  // pointer must not be used.
  if (slot.engine == nullptr || slot.generation != generation) {
    auto engine = std::make_unique<TextEngine>();
    // Each new engine parses the embedded font again, and a parse failure ends the process in
    // load_font.
    engine->font = load_font(embedded_font(), 0);
    engine->glyphs = make_shared_cell<GlyphCache>();
    slot.engine = engine.get();
    slot.generation = generation;
    // The list is created lazily, including after release_all_threads has deleted it.
    if (registry_engines == nullptr) registry_engines = new std::vector<std::unique_ptr<TextEngine>>();
    registry_engines->push_back(std::move(engine));
  }
  // This returns a copy of the registered engine; the threads test expects such copies to keep
  // working after release_all_threads.
  return *slot.engine;
}

void TextEngine::release_all_threads() {
  std::lock_guard lock(registry_mutex);
  registry_generation.fetch_add(1, std::memory_order_relaxed);
  // Deletes every registered engine and the list, leaving the pointer null for the next lazy
  // creation.
  delete std::exchange(registry_engines, nullptr);
}

FontHandle TextEngine::load_font(std::span<const std::uint8_t> bytes, std::uint32_t id) {
  auto font = Font::parse(bytes, id);
  if (!font) {
    // The id goes into the message, which is the text the death test matches for id 3.
    std::string message = "embedded font " + std::to_string(id) + " won't parse: " + font.error();
    fatal(message);
  }
  return FontHandle(std::move(*font));
}

LineMetrics TextEngine::line_metrics(const Font& font, float size) {
  const auto m = font.line_metrics();
  // Fonts without vertical metrics fall back to 0.8 and -0.2 of the size.
  if (!m) return {0.8f * size, -0.2f * size};
  const float em = static_cast<float>(font.units_per_em());
  // Font units are scaled by size / units per em, so 1901 × 12 / 2048 ≈ 11.14.
  return {m->ascender * size / em, m->descender * size / em};
}

float TextEngine::text_width(GlyphCache& cache, const Font& font, std::string_view text, float size, float scale) {
  if (text.empty()) return 0.0f;
  const float px = size * scale;
  float sum = 0.0f;
  std::uint32_t previous = 0;
  bool first = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::decode(text, pos);
    const std::uint32_t glyph = font.glyph_index(c);
    // Kerning applies only between consecutive glyphs, so the first glyph adds none.
    if (!first) sum += kerning(font, previous, glyph, px);
    sum += cache.glyph(font, c, px).advance;
    previous = glyph;
    first = false;
  }
  // Advances are summed at size × scale and then divided by the scale, giving caller units that
  // still reflect rounding at the scaled size.
  return sum / scale;
}

float TextEngine::draw_text(GlyphCache& cache, raster::PixmapMut target, std::string_view text, float x, float y,
                            const TextStyle& style, const raster::Transform& transform,
                            std::optional<TextClip> clip) {
  const float s = transform.sx;
  // A zero x scale would divide by zero in the return, so this case, like empty text or no font,
  // draws nothing and returns x.
  if (text.empty() || s == 0.0f || !style.font) return x;
  const Font& font = *style.font;
  // Only sx scales the glyph size, the pen and the baseline; sy is used only for the clip's rows.
  const float px = style.size * s;
  float pen = x * s + transform.tx;
  // The baseline is rounded once, so every glyph on the line shares the same rows.
  const std::int64_t baseline = saturating_round<std::int32_t>(y * s + transform.ty);

  // Colour bytes: premultiplied unless alpha is exactly 1.
  const raster::Color& c = style.color;
  float r = c.r, g = c.g, b = c.b;
  if (c.a != 1.0f) {
    r = premultiplied_channel(r, c.a);
    g = premultiplied_channel(g, c.a);
    b = premultiplied_channel(b, c.a);
  }
  // For example, white at alpha 0.5 gives 128 for all four bytes.
  const std::uint32_t cr = colour_byte(r), cg = colour_byte(g), cb = colour_byte(b), ca = colour_byte(c.a);

  // Clip in target pixels.
  const std::int64_t width = target.width(), height = target.height();
  std::int64_t x0 = 0, x1 = width, y0 = 0, y1 = height;
  if (clip) {
    // The clip is mapped to target pixels and intersected with the target's bounds.
    x0 = std::max<std::int64_t>(0, saturating_round<std::int32_t>(clip->left * s + transform.tx));
    x1 = std::min<std::int64_t>(width, saturating_round<std::int32_t>(clip->right * s + transform.tx));
    y0 = std::max<std::int64_t>(0, saturating_round<std::int32_t>(clip->top * transform.sy + transform.ty));
    y1 = std::min<std::int64_t>(height, saturating_round<std::int32_t>(clip->bottom * transform.sy + transform.ty));
  }
  // The line is treated as reaching ceil(px) above and below the baseline: with a baseline of 40,
  // 12 px text and a clip bottom of 20, 40 - 12 = 28 is not above 20, so nothing is drawn.
  const std::int64_t reach = saturating_cast<std::int32_t>(std::ceil(px));
  const bool visible = baseline + reach > y0 && baseline - reach < y1;

  std::uint32_t previous = 0;
  bool first = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t code_point = utf8::decode(text, pos);
    const std::uint32_t glyph_index = font.glyph_index(code_point);
    if (!first) pen += kerning(font, previous, glyph_index, px);
    previous = glyph_index;
    first = false;
    const GlyphCache::Glyph& glyph = cache.glyph(font, code_point, px);
    // Glyphs are still fetched and advanced when the line is off the clip, so the returned pen
    // matches the unclipped one.
    if (visible && glyph.height > 0) {
      // The pen is rounded for each glyph while its float keeps accumulating, so fractional
      // advances do not drift.
      const std::int64_t gx = std::int64_t{saturating_round<std::int32_t>(pen)} + glyph.xmin;
      // ymin is the bottom edge measured upward, so the top row lies ymin + height above the
      // baseline; ymin -3 with height 12 starts 9 rows above it.
      const std::int64_t top = baseline - (std::int64_t{glyph.ymin} + glyph.height);
      for (std::uint32_t row = 0; row < glyph.height; ++row) {
        const std::int64_t ty = top + row;
        if (ty < y0 || ty >= y1) continue;
        for (std::uint32_t col = 0; col < glyph.width; ++col) {
          const std::int64_t tx = gx + col;
          if (tx < x0 || tx >= x1) continue;
          const std::size_t source = std::size_t{row} * glyph.width + col;
          if (source >= glyph.coverage.size()) fatal("glyph bitmap index outside the bitmap");
          const std::uint32_t v = glyph.coverage[source];
          if (v == 0) continue;
          const std::size_t index = (static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(tx)) * 4;
          if (index + 4 > target.bytes().size()) fatal("text pixel outside the target");
          std::uint8_t* p = target.data() + index;
          // Source-over in premultiplied bytes: the glyph's alpha is coverage × colour alpha, and
          // the destination keeps 255 - sa of itself.
          const std::uint32_t sa = raster::div255(v * ca);
          const std::uint32_t inv = 255 - sa;
          const std::uint32_t a = std::min<std::uint32_t>(255, raster::div255(p[3] * inv) + sa);
          const std::uint32_t nr = std::min<std::uint32_t>(255, raster::div255(p[0] * inv) + raster::div255(v * cr));
          const std::uint32_t ng = std::min<std::uint32_t>(255, raster::div255(p[1] * inv) + raster::div255(v * cg));
          const std::uint32_t nb = std::min<std::uint32_t>(255, raster::div255(p[2] * inv) + raster::div255(v * cb));
          // Clamping each colour channel to the new alpha keeps the bytes valid premultiplied
          // colour.
          p[0] = static_cast<std::uint8_t>(std::min(nr, a));
          p[1] = static_cast<std::uint8_t>(std::min(ng, a));
          p[2] = static_cast<std::uint8_t>(std::min(nb, a));
          p[3] = static_cast<std::uint8_t>(a);
        }
      }
    }
    pen += glyph.advance;
  }
  // The pen is mapped back through tx and sx into caller units.
  return (pen - transform.tx) / s;
}

namespace {

Cell<GlyphCache>::Borrow borrow_glyphs(const GlyphCacheHandle& glyphs) {
  // A borrow fails while another borrow of the same cache is still held, as the death test does by
  // holding one across width.
  auto borrowed = glyphs->try_borrow();
  if (!borrowed) fatal("the glyph cache is already in use");
  return std::move(*borrowed);
}

}  // namespace

float TextEngine::width(std::string_view text, float size, float scale) const {
  // The borrow lives until the return, covering the whole measurement.
  auto cache = borrow_glyphs(glyphs);
  return text_width(*cache, *font, text, size, scale);
}

float TextEngine::draw(raster::PixmapMut target, std::string_view text, float x, float y, const TextStyle& style,
                       const raster::Transform& transform, std::optional<TextClip> clip) const {
  auto cache = borrow_glyphs(glyphs);
  return draw_text(*cache, target, text, x, y, style, transform, clip);
}

}  // namespace mosswork
