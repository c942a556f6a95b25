/*
 * Geometry helpers for the faceplate. They turn design rects into pixel rects, clip them to a
 * frame and test overlap or containment, all through 64-bit edge arithmetic. The module also finds
 * the topmost shown control under a point, and lists radio or tab controls of a group in their
 * position order. Negative pixel widths and heights count as zero everywhere.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "mosswork-core/compositor.h"
#include "support/convert.h"

namespace mosswork {

// Floor on the near edges and ceil on the far edges, so the pixel rect covers the whole design
// rect. Example: x 1.3, width 2, scale 2 gives x0 = floor(2.6) = 2 and x1 = ceil(6.6) = 7, so the
// pixel width is 5.
PixelRect to_pixel_rect(const DesignRect& rect, float scale) {
  const std::int32_t x0 = saturating_cast<std::int32_t>(std::floor(rect.x * scale));
  const std::int32_t y0 = saturating_cast<std::int32_t>(std::floor(rect.y * scale));
  const std::int32_t x1 = saturating_cast<std::int32_t>(std::ceil((rect.x + rect.width) * scale));
  const std::int32_t y1 = saturating_cast<std::int32_t>(std::ceil((rect.y + rect.height) * scale));
  // Widths in 64 bits: saturated edges far apart would overflow 32.
  const auto span = [](std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{b} - a;
    // A width is never negative: edges that saturated out of order give 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, 0, std::numeric_limits<std::int32_t>::max()));
  };
  return {x0, y0, span(x0, x1), span(y0, y1)};
}

namespace {

struct Edges {
  std::int64_t x0, y0, x1, y1;
};

Edges edges(const PixelRect& r) {
  return {r.x, r.y, std::int64_t{r.x} + std::max(r.width, 0), std::int64_t{r.y} + std::max(r.height, 0)};
}

// Rects that only touch share no area and give nullopt, because the test is <=.
std::optional<Edges> intersect(const PixelRect& a, const PixelRect& b) {
  const Edges ea = edges(a), eb = edges(b);
  const Edges i{std::max(ea.x0, eb.x0), std::max(ea.y0, eb.y0), std::min(ea.x1, eb.x1), std::min(ea.y1, eb.y1)};
  if (i.x1 <= i.x0 || i.y1 <= i.y0) return std::nullopt;
  return i;
}

}  // namespace

std::optional<PixelRect> clip_to_frame(const PixelRect& rect, std::uint32_t width, std::uint32_t height) {
  const Edges e = edges(rect);
  const std::int64_t x0 = std::max<std::int64_t>(e.x0, 0), y0 = std::max<std::int64_t>(e.y0, 0);
  const std::int64_t x1 = std::min<std::int64_t>(e.x1, width), y1 = std::min<std::int64_t>(e.y1, height);
  // Entirely outside, or empty after clipping: nothing to draw.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return PixelRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
                   static_cast<std::int32_t>(y1 - y0)};
}

bool rects_meet(const PixelRect& a, const PixelRect& b) { return intersect(a, b).has_value(); }

// True only when b has area and lies wholly inside a; an empty b gives false.
bool rect_contains(const PixelRect& a, const PixelRect& b) {
  const auto i = intersect(a, b);
  if (!i) return false;
  const Edges eb = edges(b);
  return i->x0 == eb.x0 && i->y0 == eb.y0 && i->x1 == eb.x1 && i->y1 == eb.y1;
}

std::optional<ControlId> hit_test(std::span<const Control> controls, float x, float y,
                                  std::span<const std::uint16_t> pages) {
  // Searches from the end, so where rects overlap the later control in the list wins.
  for (std::size_t i = controls.size(); i-- > 0;) {
    const Control& c = controls[i];
    // Scopes and meters never take pointer input.
    if (c.kind.code == ControlKindCode::scope || c.kind.code == ControlKindCode::meter) continue;
    if (!placement_shown(c.placement, pages)) continue;
    const DesignRect& r = c.rect;
    // Half-open bounds: a point exactly on the right or bottom edge belongs to the neighbour
    // there.
    if (r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height) return static_cast<ControlId>(i);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> find_page_group(const Faceplate& faceplate, std::string_view name) {
  // The first group with the name wins; groups past index 0xFFFF are never searched.
  for (std::size_t i = 0; i < faceplate.page_groups.size() && i <= 0xFFFF; ++i)
    if (faceplate.page_groups[i].name == name) return static_cast<std::uint16_t>(i);
  return std::nullopt;
}

namespace {

std::vector<const Control*> of_kind_in_group(std::span<const Control> controls, ControlKindCode code,
                                             std::string_view group) {
  std::vector<const Control*> found;
  for (const Control& c : controls)
    if (c.kind.code == code && c.kind.group == group) found.push_back(&c);
  // The stable sort keeps list order among controls that share a position.
  std::stable_sort(found.begin(), found.end(),
                   [](const Control* a, const Control* b) { return a->kind.position < b->kind.position; });
  return found;
}

}  // namespace

std::vector<const Control*> radio_group_controls(std::span<const Control> controls, std::string_view group) {
  return of_kind_in_group(controls, ControlKindCode::radio, group);
}

std::vector<const Control*> tab_controls(const Faceplate& faceplate, std::uint16_t group) {
  // An unknown group index gives an empty list, not an error.
  if (group >= faceplate.page_groups.size()) return {};
  return of_kind_in_group(faceplate.controls, ControlKindCode::tab, faceplate.page_groups[group].name);
}

}  // namespace mosswork
