#pragma once

// The thread's text engine as widgets hold it: the font and the glyph cache, taken at
// construction. Every call borrows the cache for itself only; when the cache is already
// in use further up the stack, a measure answers 0 and a draw draws nothing.

#include <optional>
#include <string_view>

#include "mosswork-text/text.h"

namespace mosswork {

// Widget text is 11 design pixels.
inline constexpr float WIDGET_TEXT_SIZE = 11.0f;

struct TextHandles {
  FontHandle font;
  GlyphCacheHandle glyphs;

  static TextHandles for_thread();
  // Advance width at widget text size, glyphs measured at `scale` device pixels per unit.
  float width(std::string_view text, float scale) const;
  // Ascent and descent (negative) at widget text size.
  LineMetrics metrics() const;
  // The baseline that centres a line in a band: band centre + (ascent + descent) / 2.
  float centred_baseline(float top, float height) const;
  void draw(raster::PixmapMut target, std::string_view text, float x, float baseline, raster::Color color,
            const raster::Transform& transform, std::optional<TextClip> clip) const;
};

}  // namespace mosswork
