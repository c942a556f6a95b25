/*
 * Paints a dropdown control's face. The shared dropdown box is drawn in the current Theme's
 * colours, with the hover colour first blended opaquely over the panel colour. Then the label of
 * the option chosen by option_index is drawn, clipped so it stops short of the box's right end.
 * option_labels turns a parameter's kind into the list of labels the widget is built with.
 */
#include "mosswork/widgets/dropdown_widget.h"

#include <algorithm>
#include <cmath>

#include "mosswork-core/vector_widgets.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {

// A toggle keeps only its first two labels even if it has more, and falls back to "Off"/"On" with
// fewer than two.
std::vector<std::string> option_labels(const ParamSpec& spec) {
  switch (spec.kind) {
    case ParamKind::stepped:
      return spec.labels;
    case ParamKind::toggle:
      if (spec.labels.size() >= 2) return {spec.labels[0], spec.labels[1]};
      return {"Off", "On"};
    default:
      return {};
  }
}

DropdownWidget::DropdownWidget(std::vector<std::string> labels)
    : labels_(std::move(labels)), engine_(TextHandles::for_thread()) {}

std::size_t DropdownWidget::option_index(const DisplayState& state) {
  // The clamp to 0 makes steps of 0 or 1 pick index 0. For value 0.5 with 5 steps: last = 4,
  // round(0.5 × 4) = 2.
  const float last = std::max(static_cast<float>(state.steps) - 1.0f, 0.0f);
  return static_cast<std::size_t>(std::round(unit_value(state.value) * last));
}

namespace {
// Hover laid over the panel, opaque, in whole-number arithmetic.
std::uint32_t hover_over_panel(std::uint32_t hover, std::uint32_t panel) {
  // The result's alpha byte is the panel's. Each colour byte is mixed by the hover alpha with
  // rounding, so a half-transparent hover still gives an opaque face.
  const std::uint32_t ha = hover >> 24;
  std::uint32_t out = panel & 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t h = (hover >> shift) & 0xff, p = (panel >> shift) & 0xff;
    out |= ((h * ha + p * (255 - ha) + 127) / 255) << shift;
  }
  return out;
}
}  // namespace

void DropdownWidget::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                           const DisplayState& state) {
  const Theme& theme = current_theme();
  const DropdownPalette palette{theme_color(theme.panel), theme_color(hover_over_panel(theme.hover, theme.panel)),
                                theme_color(theme.outline), theme_color(theme.text)};
  paint_dropdown(palette, target, rect, transform, state);
  const std::size_t k = option_index(state);
  // An index past the labels draws the box with no label.
  if (k >= labels_.size()) return;
  // For a 60 × 20 box the label is clipped at x = 60 − min(20, 16) = 44.
  const float right = rect.x + rect.width - std::fmin(rect.height, 16.0f);
  engine_.draw(target, labels_[k], rect.x + 6.0f, engine_.centred_baseline(rect.y, rect.height),
               theme_color(theme.text), transform, TextClip{rect.x, rect.y, right, rect.y + rect.height});
}

}  // namespace mosswork
