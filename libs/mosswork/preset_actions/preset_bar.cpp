/*
 * Draws the preset bar: a rounded panel with a chevron at each end, the preset name or a status
 * message, and an asterisk when shows_asterisk says so. sync copies the editor's preset state into
 * the bar and reports whether it changed. Painting reads only those copies.
 */
#include "mosswork/preset_actions/preset_bar.h"

#include "mosswork-core/vector_widgets.h"
#include "mosswork/bindings/command_bindings.h"
#include "raster/draw.h"

namespace mosswork {
namespace {

// Bytes are unpacked from the low byte as red, green, blue and alpha: 0xFF3366CC gives red 0xCC,
// green 0x66, blue 0x33 and alpha 0xFF.
raster::Color color_of(std::uint32_t rgba) {
  return raster::Color::from_rgba8(static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
                                   static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24));
}

// The chevron points toward tip_x, so a tip left of side_x draws "<" and a tip right of it draws
// ">". It spans 3 px above and below cy.
void stroke_chevron(raster::PixmapMut target, float tip_x, float side_x, float cy, raster::Color color,
                    const raster::Transform& transform) {
  raster::PathBuilder chevron;
  chevron.move_to(side_x, cy - 3.0f);
  chevron.line_to(tip_x, cy);
  chevron.line_to(side_x, cy + 3.0f);
  if (auto path = chevron.finish()) {
    raster::stroke_path(target, *path, raster::Paint::solid(color),
                        raster::Stroke{.width = 1.2f, .line_cap = raster::LineCap::round}, transform);
  }
}

}  // namespace

bool PresetBar::sync(const EditorState& state) {
  const PresetStatus& preset = state.preset_status();
  // The theme is copied on every sync but does not count as a change.
  theme_ = state.theme;
  // Returns true only when the name, the modified flag or the status differ from the last sync.
  if (preset.modified == modified_ && preset.name == name_ && state.status() == status_) return false;
  name_ = preset.name;
  status_ = state.status();
  modified_ = preset.modified;
  return true;
}

std::string PresetBar::shown_text() const {
  // A status message hides the preset name while it is set.
  if (status_) return *status_;
  return name_.value_or("Init");
}

void PresetBar::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) {
  paint_in_state(target, rect, transform, DisplayState{});
}

void PresetBar::paint_in_state(raster::PixmapMut target, const DesignRect& r, const raster::Transform& transform,
                               const DisplayState& display) {
  // A non-positive horizontal scale falls back to 1, so the outline width stays finite.
  const float scale = transform.sx > 0.0f ? transform.sx : 1.0f;
  if (auto box = rounded_rect_path(r, 3.0f)) {
    raster::fill_path(target, *box, raster::Paint::solid(color_of(theme_.panel)), transform);
    if (display.hovered) raster::fill_path(target, *box, raster::Paint::solid(color_of(theme_.hover)), transform);
    raster::stroke_path(target, *box, raster::Paint::solid(color_of(theme_.outline)),
                        raster::Stroke{.width = 1.0f / scale, .miter_limit = 4.0f}, transform);
  }
  // g is the width of each arrow zone; both chevrons are centred in theirs and are 3 px wide.
  const float g = PresetButton::arrow_zone(r.width);
  const float cy = r.y + r.height / 2.0f;
  const raster::Color ink = color_of(theme_.text);
  stroke_chevron(target, r.x + g / 2.0f - 1.5f, r.x + g / 2.0f + 1.5f, cy, ink, transform);
  stroke_chevron(target, r.x + r.width - g / 2.0f + 1.5f, r.x + r.width - g / 2.0f - 1.5f, cy, ink, transform);

  const bool asterisk = shows_asterisk();
  // An asterisk takes 8 px from the end of the name's space.
  const float text_end = r.x + r.width - g - (asterisk ? 8.0f : 0.0f);
  const LineMetrics metrics = text_.metrics(11.0f);
  // Places the baseline so that the line box is centred on cy.
  const float baseline = cy + (metrics.ascent + metrics.descent) / 2.0f;
  const TextStyle style{text_.font, ink, 11.0f};
  if (asterisk) {
    text_.draw(target, "*", text_end + 1.0f, baseline, style, transform,
               TextClip{text_end, r.y, r.x + r.width - g, r.y + r.height});
  }
  // The name is clipped between the left arrow zone and text_end, so a long name never covers the
  // asterisk or the right arrow.
  text_.draw(target, shown_text(), r.x + g + 2.0f, baseline, style, transform,
             TextClip{r.x + g, r.y, text_end, r.y + r.height});
}

}  // namespace mosswork
