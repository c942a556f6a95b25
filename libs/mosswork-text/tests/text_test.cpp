/*
 * Checks the embedded font and the text engine: size quantisation and glyph caching, kerned
 * widths, the missing-glyph fallback, line metrics, premultiplied blending, pen positions under
 * transforms, clipping, per-thread engines and the fatal paths. Each TEST_F starts with the
 * calling thread's engine, a fresh GlyphCache of its own and a white 12 px style. Drawing goes
 * into blank pixmaps and is measured with ink. Numbers such as 2048 units per em and the kerning
 * values are those of the embedded font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "mosswork-text/text.h"
#include "raster/draw.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {

using raster::Color;
using raster::Pixmap;
using raster::Transform;

using raster::testing::blank;

// Holds the total coverage and the bounding box of pixels with nonzero alpha; an empty pixmap
// leaves sum at 0 and the box at its starting values.
struct Ink {
  double sum = 0;
  std::int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};

Ink ink(const Pixmap& p) {
  Ink k;
  for (std::uint32_t y = 0; y < p.height(); ++y) {
    for (std::uint32_t x = 0; x < p.width(); ++x) {
      const auto a = p.pixel(x, y).a;
      if (a == 0) continue;
      // Alpha is summed as a fraction, so a fully covered pixel counts as 1.
      k.sum += a / 255.0;
      k.left = std::min<std::int32_t>(k.left, x), k.right = std::max<std::int32_t>(k.right, x);
      k.top = std::min<std::int32_t>(k.top, y), k.bottom = std::max<std::int32_t>(k.bottom, y);
    }
  }
  return k;
}

class TextTest : public ::testing::Test {
 protected:
  TextEngine engine = TextEngine::for_thread();
  const Font& font = *engine.font;
  GlyphCache cache;
  TextStyle style{engine.font, Color::white(), 12.0f};
};

TEST_F(TextTest, GlyphSizesAreQuantisedToQuarterPixels) {
  // 11.9 × 4 = 47.6 and 12.1 × 4 = 48.4 both round to 48 quarter pixels, while 12.125 × 4 = 48.5
  // rounds up to 49.
  EXPECT_EQ(GlyphCache::quarter_pixels(11.9f), 48u);
  EXPECT_EQ(GlyphCache::quarter_pixels(12.1f), 48u);
  EXPECT_EQ(GlyphCache::quarter_pixels(12.125f), 49u) << "halves round away from zero";
  // Negative and NaN sizes become 0, and 3e9 × 4 saturates at the uint32 maximum.
  EXPECT_EQ(GlyphCache::quarter_pixels(-3.0f), 0u);
  EXPECT_EQ(GlyphCache::quarter_pixels(NAN), 0u);
  EXPECT_EQ(GlyphCache::quarter_pixels(3e9f), 4294967295u);

  const auto& a = cache.glyph(font, U'g', 11.9f);
  const auto& b = cache.glyph(font, U'g', 12.1f);
  // Both requests share key 48, so the second one is a cache hit that returns the same element.
  EXPECT_EQ(&a, &b) << "one cached glyph serves both sizes";
  EXPECT_EQ(cache.rasterised(), 1u);
  const auto& c = cache.glyph(font, U'g', 12.125f);
  EXPECT_NE(&a, &c);
  EXPECT_EQ(cache.rasterised(), 2u);
  // The cached glyph is the rasterisation at exactly 12 px.
  const Font::Bitmap direct = font.rasterise(font.glyph_index(U'g'), 12.0f);
  EXPECT_EQ(a.coverage, direct.coverage);
  EXPECT_EQ(a.advance, direct.advance);
  EXPECT_EQ(a.ymin, direct.ymin);
  EXPECT_LT(a.ymin, 0) << "a descender reaches below the baseline";

  // Drawing the same text again rasterises nothing new.
  Pixmap p = blank(120, 30);
  TextEngine::draw_text_default(cache, p.as_mut(), "gig gig", 2, 20, style, Transform::identity());
  const auto after_first = cache.rasterised();
  TextEngine::draw_text_default(cache, p.as_mut(), "gig gig", 2, 20, style, Transform::identity());
  EXPECT_EQ(cache.rasterised(), after_first);
  // Each miss inserts exactly one entry, so the entry count equals the rasterisation count.
  EXPECT_EQ(cache.size(), after_first);
}

TEST_F(TextTest, WidthsApplyKerningPairs) {
  // The expected kerns below are in these units.
  EXPECT_EQ(font.units_per_em(), 2048u);
  struct Pair {
    const char* text;
    std::int32_t kern;  // font units
  };
  // Pairs the font kerns, and pairs it leaves alone.
  const Pair pairs[] = {{"AV", -131}, {"To", -348}, {"LT", -282}, {"AB", 0}, {"oo", 0}};
  for (float scale : {1.0f, 1.5f, 2.0f}) {
    const float px = 11.0f * scale;
    for (const Pair& pair : pairs) {
      const char first[2] = {pair.text[0], 0}, second[2] = {pair.text[1], 0};
      const float apart = TextEngine::text_width(cache, font, first, 11.0f, scale) +
                          TextEngine::text_width(cache, font, second, 11.0f, scale);
      const float together = TextEngine::text_width(cache, font, pair.text, 11.0f, scale);
      // Kerning is scaled at the quantised pixel size and divided back by the scale; AV at scale
      // 1.5 gives -131 × 16.5 / 2048 / 1.5 ≈ -0.704.
      EXPECT_NEAR(together - apart, pair.kern * px / 2048.0f / scale, 1e-4) << pair.text << " at " << scale;
    }
  }
  // An advance comes from the glyph at the quantised size, divided back by the scale.
  EXPECT_FLOAT_EQ(TextEngine::text_width(cache, font, "A", 11.0f, 1.5f),
                  font.rasterise(font.glyph_index(U'A'), 16.5f).advance / 1.5f);
  EXPECT_EQ(TextEngine::text_width(cache, font, "", 11.0f, 1.0f), 0.0f);
}

TEST_F(TextTest, MissingAndInvalidCharactersUseTheirGlyphs) {
  // Glyph 0 is the missing glyph, and it must have width so that unmapped text still advances.
  const float missing = font.rasterise(0, 12.0f).advance;
  EXPECT_GT(missing, 0.0f);
  EXPECT_EQ(font.glyph_index(U'\U000E0100'), 0u);
  // Both values are above U+10FFFF and hit glyph_index's range check.
  EXPECT_EQ(font.glyph_index(static_cast<char32_t>(0x110000)), 0u);
  EXPECT_EQ(font.glyph_index(static_cast<char32_t>(0xFFFFFFFF)), 0u);
  // A character the font does not map measures as glyph 0's advance.
  EXPECT_FLOAT_EQ(TextEngine::text_width(cache, font, "\xF3\xA0\x84\x80", 12.0f, 1.0f), missing);
  // Bytes that are not UTF-8 read as U+FFFD.
  EXPECT_FLOAT_EQ(TextEngine::text_width(cache, font, "\xFF", 12.0f, 1.0f),
                  TextEngine::text_width(cache, font, "\xEF\xBF\xBD", 12.0f, 1.0f));
}

TEST_F(TextTest, LineMetricsComeFromTheFont) {
  const LineMetrics m = TextEngine::line_metrics(font, 12.0f);
  // The font's ascent of 1901 units and descent of -483 are scaled by size / 2048: about 11.14 and
  // -2.83 at 12 px.
  EXPECT_FLOAT_EQ(m.ascent, 1901.0f * 12.0f / 2048.0f);
  EXPECT_FLOAT_EQ(m.descent, -483.0f * 12.0f / 2048.0f);
  EXPECT_FLOAT_EQ(engine.metrics(11.0f).ascent, 1901.0f * 11.0f / 2048.0f);
}

TEST_F(TextTest, ColourBlendsAsPremultipliedBytes) {
  Pixmap p = blank(40, 40);
  // The full block covers whole pixels in its middle.
  style.color = {1.0f, 1.0f, 1.0f, 0.5f};
  style.size = 24.0f;
  TextEngine::draw_text_default(cache, p.as_mut(), "\xE2\x96\x88", 4, 30, style, Transform::identity());
  // Full coverage at alpha 0.5: the colour and alpha bytes are 0.5 × 255 + 0.5 → 128, and blending
  // over nothing leaves 128 in every channel.
  EXPECT_EQ(p.pixel(10, 20), (raster::PremultipliedColorU8{128, 128, 128, 128}));
  // Over an opaque background the text colour mixes in.
  Pixmap q = blank(40, 40);
  q.fill(Color::from_rgba8(0, 0, 200, 255));
  style.color = {1.0f, 0.0f, 0.0f, 1.0f};
  TextEngine::draw_text_default(cache, q.as_mut(), "\xE2\x96\x88", 4, 30, style, Transform::identity());
  // With opaque red the destination keeps 255 - 255 = 0 of itself, so the blue background
  // vanishes.
  EXPECT_EQ(q.pixel(10, 20), (raster::PremultipliedColorU8{255, 0, 0, 255}));
}

TEST_F(TextTest, DrawingReturnsThePenInCallerUnits) {
  Pixmap p = blank(200, 40);
  // Scale 2 with a 10 px x translation: the pen starts at 5 × 2 + 10 = 20 target pixels and is
  // mapped back through the same transform.
  const Transform t = Transform::from_row(2.0f, 0.0f, 0.0f, 2.0f, 10.0f, 0.0f);
  const float end = TextEngine::draw_text_default(cache, p.as_mut(), "AVATAR To", 5.0f, 15.0f, style, t);
  EXPECT_NEAR(end, 5.0f + TextEngine::text_width(cache, font, "AVATAR To", 12.0f, 2.0f), 1e-3);
  EXPECT_GT(ink(p).sum, 50.0);
  // The empty text returns x and draws nothing.
  Pixmap empty = blank(20, 20);
  EXPECT_EQ(TextEngine::draw_text_default(cache, empty.as_mut(), "", 3.25f, 10.0f, style, t), 3.25f);
  EXPECT_EQ(ink(empty).sum, 0.0);
}

TEST_F(TextTest, ClippedLinesSkipDrawingButAdvance) {
  Pixmap p = blank(100, 60);
  const TextClip clip{0.0f, 0.0f, 100.0f, 20.0f};
  // Baseline 40 lies 20 below the clip bottom: more than ceil(12).
  const float clipped = TextEngine::draw_text(cache, p.as_mut(), "Hidden", 2.0f, 40.0f, style, Transform::identity(), clip);
  EXPECT_EQ(ink(p).sum, 0.0);
  Pixmap q = blank(100, 60);
  const float drawn = TextEngine::draw_text_default(cache, q.as_mut(), "Hidden", 2.0f, 40.0f, style, Transform::identity());
  EXPECT_EQ(clipped, drawn);
  EXPECT_GT(ink(q).sum, 10.0);

  // A horizontal clip keeps every pixel outside it untouched.
  Pixmap r = blank(100, 30);
  TextEngine::draw_text(cache, r.as_mut(), "Wide words here", 2.0f, 20.0f, style, Transform::identity(),
                        TextClip{20.0f, 8.0f, 50.0f, 17.0f});
  const Ink k = ink(r);
  EXPECT_GT(k.sum, 5.0);
  EXPECT_GE(k.left, 20);
  EXPECT_LE(k.right, 49);
  EXPECT_GE(k.top, 8);
  EXPECT_LE(k.bottom, 16);
}

TEST_F(TextTest, DrawingScalesWithTheTransform) {
  // The same label at UI scales 1, 1.5 and 2: ink grows with the square of the scale, extents
  // with the scale, and the pen ends where text_width says.
  Ink base;
  for (float scale : {1.0f, 1.5f, 2.0f}) {
    Pixmap p = blank(260, 60);
    const float end = TextEngine::draw_text_default(cache, p.as_mut(), "Korvo Filter", 4.0f, 14.0f, style,
                                                    Transform::from_scale(scale, scale));
    EXPECT_NEAR(end, 4.0f + TextEngine::text_width(cache, font, "Korvo Filter", 12.0f, scale), 1e-3);
    const Ink k = ink(p);
    if (scale == 1.0f) {
      base = k;
      continue;
    }
    // Ink area grows with the square of the scale within 8%, and width grows with the scale within
    // 6%.
    EXPECT_NEAR(k.sum / base.sum, scale * scale, 0.08 * scale * scale) << scale;
    EXPECT_NEAR(double(k.right - k.left + 1) / (base.right - base.left + 1), scale, 0.06 * scale) << scale;
    // The label has no descenders, so its lowest inked row sits just above the baseline at 14 ×
    // scale.
    EXPECT_NEAR(k.bottom + 1, std::round(14.0f * scale), 1.0) << "the baseline follows the scale";
  }
  // 18 px is 12 px at scale 1.5, which the loop has already cached.
  EXPECT_EQ(cache.glyph(font, U'K', 18.0f).coverage, font.rasterise(font.glyph_index(U'K'), 18.0f).coverage);
}

TEST(TextEngineThreads, OneEnginePerThreadUntilReleased) {
  const TextEngine a = TextEngine::for_thread();
  const TextEngine b = TextEngine::for_thread();
  // Repeat calls on one thread share the same font and cache.
  EXPECT_EQ(a.font, b.font);
  EXPECT_EQ(a.glyphs, b.glyphs);
  EXPECT_EQ(a.font->id(), 0u);
  TextEngine other;
  // Another thread gets its own engine and cache.
  std::thread([&] { other = TextEngine::for_thread(); }).join();
  EXPECT_NE(other.glyphs, a.glyphs);
  // Bumping the generation makes the next call on this thread build a new engine.
  TextEngine::release_all_threads();
  const TextEngine fresh = TextEngine::for_thread();
  EXPECT_NE(fresh.glyphs, a.glyphs);
  EXPECT_GT(a.width("still usable", 11.0f, 1.0f), 10.0f) << "released handles stay valid";
}

TEST(TextEngineDeath, BadFontsAndOverlappingUseAreFatal) {
  // The threadsafe style re-executes the test binary for each death test rather than forking the
  // running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::uint8_t> garbage(64, 0x41);
  // The 64 identical bytes are not a collection, and their first four match neither accepted
  // version.
  EXPECT_FALSE(Font::parse(garbage, 3));
  // 400 bytes hold the table directory but not every table it lists.
  auto truncated = embedded_font().first(400);
  auto parsed = Font::parse(truncated, 3);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "a table lies outside the file");
  EXPECT_DEATH(TextEngine::load_font(garbage, 3), "embedded font 3 won't parse: not a TrueType font");
  const TextEngine engine = TextEngine::for_thread();
  // Holding a borrow of the cache while width borrows it again must end the process.
  EXPECT_DEATH(
      {
        auto held = engine.glyphs->try_borrow();
        engine.width("x", 11.0f, 1.0f);
      },
      "glyph cache is already in use");
}

}  // namespace
}  // namespace mosswork
