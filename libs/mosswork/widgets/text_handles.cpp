/*
 * Wraps the thread's text engine for widgets. Width, metrics and drawing all use the widget text
 * size. Width and draw borrow the glyph cache only for the length of one call, so a nested borrow
 * makes them return 0 or draw nothing.
 */
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

TextHandles TextHandles::for_thread() {
  TextEngine engine = TextEngine::for_thread();
  // The handles are moved out of the engine object; the engine itself is then discarded.
  return {std::move(engine.font), std::move(engine.glyphs)};
}

float TextHandles::width(std::string_view text, float scale) const {
  auto cache = glyphs->try_borrow();
  if (!cache) return 0.0f;
  return TextEngine::text_width(**cache, *font, text, WIDGET_TEXT_SIZE, scale);
}

LineMetrics TextHandles::metrics() const { return TextEngine::line_metrics(*font, WIDGET_TEXT_SIZE); }

float TextHandles::centred_baseline(float top, float height) const {
  const LineMetrics m = metrics();
  // Descent is negative. With top 0, height 20, ascent 9 and descent −3, the baseline is 10 + (9 −
  // 3) / 2 = 13.
  return top + height / 2.0f + (m.ascent + m.descent) / 2.0f;
}

void TextHandles::draw(raster::PixmapMut target, std::string_view text, float x, float baseline,
                       raster::Color color, const raster::Transform& transform, std::optional<TextClip> clip) const {
  auto cache = glyphs->try_borrow();
  if (!cache) return;
  TextEngine::draw_text(**cache, target, text, x, baseline, TextStyle{font, color, WIDGET_TEXT_SIZE}, transform,
                        clip);
}

}  // namespace mosswork
