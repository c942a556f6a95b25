/*
 * Builds a tooltip's layout once, at construction. The text is wrapped to the frame width, the box
 * is sized to the widest line, and the box is placed below or above the anchor and clamped into
 * the frame. paint only replays the stored rectangle, text origin and lines with the current
 * Theme, so a change of frame or scale needs a new Tooltip.
 */
#include "mosswork/widgets/tooltip.h"

#include <algorithm>

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/text_wrap.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {
namespace {

constexpr float PAD_X = 6.0f;   // text to the box's left and right edges
constexpr float PAD_Y = 3.0f;   // text to the box's top and bottom edges
constexpr float MARGIN = 2.0f;  // box to the frame's edges

}  // namespace

Tooltip::Tooltip(std::string text, const DesignRect& anchor, float frame_width, float frame_height, float scale)
    : text_(std::move(text)), engine_(TextHandles::for_thread()) {
  const LineMetrics m = engine_.metrics();
  line_height_ = m.ascent - m.descent;
  // The lines must fit inside both margins and both paddings. A 400 px frame gives 400 − 16 = 384.
  lines_ = wrap_text(engine_, text_, frame_width - 2.0f * (MARGIN + PAD_X), scale, MAX_LINES);
  float text_width = 0.0f;
  // The width is measured at `scale`, as in the wrap, so the box matches the widest line as it
  // will be drawn.
  for (const std::string& line : lines_) text_width = std::max(text_width, engine_.width(line, scale));
  const float w = text_width + 2.0f * PAD_X;
  const float h = static_cast<float>(lines_.size()) * line_height_ + 2.0f * PAD_Y;
  float y = anchor.y + anchor.height + 4.0f;
  // The negated test also sends a NaN height to the above placement. When the box does not fit
  // above either, it is clamped to the top margin and may cover the anchor.
  if (!(y + h <= frame_height - MARGIN)) y = std::max(anchor.y - 4.0f - h, MARGIN);
  float x = anchor.x + anchor.width / 2.0f - w / 2.0f;
  x = std::min(x, frame_width - MARGIN - w);
  // The max comes after the min, so a box wider than the frame keeps its left edge at the margin.
  x = std::max(x, MARGIN);
  rect_ = {x, y, w, h};
  origin_ = {x + PAD_X, y + PAD_Y + m.ascent};
}

void Tooltip::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  // The fill is inset by half a device pixel so that it and the one-device-pixel outline stay
  // within rect_. At scale 2 the inset is 0.25.
  const DesignRect box = inset(rect_, 0.5f / s);
  fill_rounded_rect(target, box, theme.panel, transform);
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);  // strokes `box`
  float baseline = origin_.y;
  for (const std::string& line : lines_) {
    engine_.draw(target, line, origin_.x, baseline, theme_color(theme.text), transform, std::nullopt);
    // Line spacing is ascent − descent, with no extra leading.
    baseline += line_height_;
  }
}

}  // namespace mosswork
