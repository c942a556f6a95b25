#include "mosswork/widgets/tooltip.h"

#include <algorithm>

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {

Tooltip::Tooltip(std::string text, const DesignRect& anchor, float frame_width, float frame_height, float scale)
    : text_(std::move(text)), engine_(TextHandles::for_thread()) {
  const LineMetrics m = engine_.metrics();
  const float w = engine_.width(text_, scale) + 12.0f;
  const float h = m.ascent - m.descent + 6.0f;
  float y = anchor.y + anchor.height + 4.0f;
  if (!(y + h <= frame_height - 2.0f)) y = std::max(anchor.y - 4.0f - h, 2.0f);
  float x = anchor.x + anchor.width / 2.0f - w / 2.0f;
  x = std::min(x, frame_width - 2.0f - w);
  x = std::max(x, 2.0f);
  rect_ = {x, y, w, h};
  origin_ = {x + 6.0f, y + 3.0f + m.ascent};
}

void Tooltip::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  const DesignRect box = inset(rect_, 0.5f / s);
  fill_rounded_rect(target, box, theme.panel, transform);
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);  // strokes `box`
  engine_.draw(target, text_, origin_.x, origin_.y, theme_color(theme.text), transform, std::nullopt);
}

}  // namespace mosswork
