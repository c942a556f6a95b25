/*
 * Composites the faceplate into a frame by keeping a list of damaged device rectangles and
 * repainting only those. Mutators such as set_page, the overlay setters, set_corner_label and
 * invalidate_control add rectangles through damage(), which clips each one to the frame and drops
 * any rectangle that another one contains. render first calls prepare_damage, which invalidates
 * stale page images and merges damage under overlays. It then builds any missing page image and
 * paints each rectangle through render_rect. render_rect paints into a reusable scratch buffer
 * with a 1 px margin and copies back only the rectangle itself. Scale changes rebuild the frame
 * size, regions and page images, and then damage the whole frame.
 */
#include "mosswork-core/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "raster/draw.h"
#include "support/convert.h"
#include "support/fatal.h"
#include "support/utf8.h"

namespace mosswork {

// One cached image per page of each page group, sized to the group's region. The empty state marks
// a slot that must be built before it is drawn. The generation lets an asset-dependent slot be
// dropped once the asset store moves on.
struct Compositor::PageRaster {
  enum State : std::uint8_t { independent = 0, asset_dependent = 1, empty = 2 } state = empty;
  std::uint64_t generation = 0;
  std::optional<raster::Pixmap> pixels;
};

namespace {

// Size of one pixel-font cell in design units, used both for the corner box's width and for
// drawing the label.
constexpr float LABEL_CELL = 1.5f;

// Borrows the thread's asset store only long enough to read its generation. A store that is
// already borrowed elsewhere is fatal, not waited for.
std::uint64_t asset_generation() {
  const auto store = AssetStore::for_thread();
  auto borrowed = store->try_borrow();
  if (!borrowed) fatal("the asset store is already in use");
  return (*borrowed)->generation();
}

// Copies the rows of `area` (frame coordinates) from `source`, whose top-left sits at
// (sx, sy) in the frame, into `dest`, whose top-left sits at (dx, dy). Parts of the area
// outside the source are left alone.
void copy_area(raster::PixmapRef source, std::int32_t sx, std::int32_t sy, raster::PixmapMut dest, std::int32_t dx,
               std::int32_t dy, const PixelRect& area) {
  // The area is clipped first against the source bounds and then against the destination bounds,
  // so every copied row lies inside both pixmaps. Right and bottom edges are summed in 64 bits so
  // that x + width cannot overflow. For example, area {0,0,10,10} with a 4x4 source at (5,5)
  // becomes {5,5,4,4}. That area is then checked against the destination.
  const PixelRect src_bounds{sx, sy, static_cast<std::int32_t>(source.width()), static_cast<std::int32_t>(source.height())};
  const PixelRect dst_bounds{dx, dy, static_cast<std::int32_t>(dest.width()), static_cast<std::int32_t>(dest.height())};
  PixelRect a = area;
  for (const PixelRect& b : {src_bounds, dst_bounds}) {
    const std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    if (x1 <= x0 || y1 <= y0) return;
    a = {x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
  }
  // Four bytes per pixel; each row is copied in one memcpy, with offsets taken relative to each
  // pixmap's own top-left.
  const std::size_t bytes = std::size_t(a.width) * 4;
  for (std::int32_t y = a.y; y < a.y + a.height; ++y)
    std::memcpy(dest.row(static_cast<std::uint32_t>(y - dy)) + std::size_t(a.x - dx) * 4,
                source.row(static_cast<std::uint32_t>(y - sy)) + std::size_t(a.x - sx) * 4, bytes);
}

// Returns nothing when the rectangles do not meet, so callers can skip a copy. Otherwise it clips
// in the same way as copy_area, with 64-bit right and bottom edges.
std::optional<PixelRect> intersection(const PixelRect& a, const PixelRect& b) {
  if (!rects_meet(a, b)) return std::nullopt;
  const std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  return PixelRect{x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

// The smallest rectangle holding both a and b, used to merge damage under an overlay.
PixelRect bounding_box(const PixelRect& a, const PixelRect& b) {
  const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const std::int64_t x1 = std::max<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t y1 = std::max<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  return {x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

}  // namespace

// One widget per control is required because render_rect indexes widgets by control position. The
// frame size, regions and full damage are derived here so that the first render paints everything.
Compositor::Compositor(const Faceplate& faceplate, std::vector<std::unique_ptr<Widget>> widgets)
    : widgets_(std::move(widgets)), faceplate_(&faceplate) {
  if (widgets_.size() != faceplate.controls.size()) fatal("one widget per control is required");
  pages_.assign(faceplate.page_groups.size(), 0);
  rasters_.resize(faceplate.page_groups.size());
  for (std::size_t g = 0; g < faceplate.page_groups.size(); ++g) rasters_[g].resize(faceplate.page_groups[g].pages.size());
  std::tie(frame_width_, frame_height_) = frame_size_for(faceplate.design_width, faceplate.design_height, scale_);
  compute_regions();
  damage_all();
}

Compositor::~Compositor() = default;
Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;

// The result is the design size times the scale, rounded and saturated, and never below 1 so that
// a pixmap can always be made. For example, a 400 x 300 design at scale 1.5 gives 600 x 450.
std::pair<std::uint32_t, std::uint32_t> Compositor::frame_size_for(float design_width, float design_height,
                                                                   float scale) {
  return {std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(design_width * scale)),
          std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(design_height * scale))};
}

bool Compositor::set_scale(float scale) {
  // A scale whose frame could not exist keeps the current one: host and window input must
  // never reach a failed allocation further down.
  if (!std::isfinite(scale) || !(scale > 0.0f)) return false;
  // The new frame size is computed and checked before any state is touched, which is what lets a
  // refusal leave everything unchanged.
  const auto [w, h] = frame_size_for(faceplate_->design_width, faceplate_->design_height, scale);
  if (!raster::valid_pixmap_size(w, h)) return false;
  // Every page image was rasterized at the old scale, so each slot returns to empty and is rebuilt
  // on the next render.
  scale_ = scale;
  for (auto& group : rasters_)
    for (PageRaster& slot : group) slot = PageRaster{};
  // Shapes drawn at the old scale will not come again soon.
  coverage_->clear();
  frame_width_ = w;
  frame_height_ = h;
  compute_regions();
  damage_all();
  return true;
}

// Each group's region is scaled and clipped to the frame. A region entirely off the frame becomes
// nullopt, and render_rect skips that group.
void Compositor::compute_regions() {
  regions_.clear();
  for (const PageGroup& group : faceplate_->page_groups)
    regions_.push_back(clip_to_frame(to_pixel_rect(group.region, scale_), frame_width_, frame_height_));
}

// Damage is kept minimal by containment. A new rectangle that lies inside an existing one is
// dropped, and existing rectangles that lie inside the new one are removed before it is appended.
// Overlapping rectangles that do not contain one another are both kept.
void Compositor::damage(const PixelRect& rect) {
  const auto clipped = clip_to_frame(rect, frame_width_, frame_height_);
  if (!clipped) return;
  for (const PixelRect& member : damage_)
    if (rect_contains(member, *clipped)) return;
  std::erase_if(damage_, [&](const PixelRect& member) { return rect_contains(*clipped, member); });
  damage_.push_back(*clipped);
}

// Replaces the list with one rectangle covering the frame, clamped so that the int32 fields cannot
// wrap.
void Compositor::damage_all() {
  damage_.assign(1, PixelRect{0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(frame_width_, INT32_MAX)),
                              static_cast<std::int32_t>(std::min<std::uint32_t>(frame_height_, INT32_MAX))});
}

// Folds each rectangle into a base-31 rolling value, with x, y, width and height shifted into
// separate bit ranges. Because of this, the fingerprint depends on the order of the list as well
// as its contents.
std::pair<std::uint64_t, std::uint64_t> Compositor::damage_hash() const {
  std::uint64_t h = 0;
  for (const PixelRect& r : damage_) {
    const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.x));
    const auto y = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.y));
    const auto w = static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.width));
    const auto hh = static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.height));
    h = h * 31 + (x ^ (y << 16) ^ (w << 32) ^ (hh << 48));
  }
  return {damage_.size(), h};
}

// Visits the stacked overlays bottom to top and stops early when visit returns true. The top
// overlay is visited last, and its return value is ignored.
template <typename Visit>
void Compositor::for_each_layer(Visit&& visit) const {
  for (const auto& layer : overlays_)
    if (visit(*layer)) return;
  if (top_) visit(*top_);
}

// A control counts as covered only when one layer's inner rectangle, snapped to pixels and shrunk
// by 1 px on each side, contains it. Snapping rounds outward, so the edge pixels may be only
// partly covered. For example, inner {10.5, 20, 30, 5} at scale 2 snaps to {21,40,60,10} and
// shrinks to {22,41,58,8}. Inner rectangles under 3 px are ignored.
bool Compositor::covered(const PixelRect& control) const {
  if (control.empty()) return false;
  bool result = false;
  for_each_layer([&](OverlayLayer& layer) {
    const auto inner = layer.inner_rect();
    if (!inner) return false;
    const PixelRect snapped = to_pixel_rect(*inner, scale_);
    if (snapped.width < 3 || snapped.height < 3) return false;
    const PixelRect shrunk{snapped.x + 1, snapped.y + 1, snapped.width - 2, snapped.height - 2};
    result = rect_contains(shrunk, control);
    return result;
  });
  return result;
}

// A covered control is not damaged at all, because the overlay above it would paint over any
// repaint.
void Compositor::invalidate_control(ControlId id) {
  if (id >= faceplate_->controls.size()) fatal("a control id beyond the faceplate's controls");
  const PixelRect rect = to_pixel_rect(faceplate_->controls[id].rect, scale_);
  if (!covered(rect)) damage(rect);
}

// Selecting the page that is already shown does nothing. Otherwise the whole region of the group
// is damaged, since a new page image appears there.
void Compositor::set_page(std::uint16_t group, std::uint16_t page) {
  if (group >= faceplate_->page_groups.size()) fatal("a page group index beyond the faceplate's groups");
  const PageGroup& g = faceplate_->page_groups[group];
  if (page >= g.pages.size()) fatal("page group " + g.name + " has no page " + std::to_string(page));
  if (pages_[group] == page) return;
  pages_[group] = page;
  damage(to_pixel_rect(g.region, scale_));
}

// A control on a page that is not shown never needs painting, even when damage meets its
// rectangle.
bool Compositor::needs_paint(ControlId id) const {
  if (id >= faceplate_->controls.size()) fatal("a control id beyond the faceplate's controls");
  const Control& c = faceplate_->controls[id];
  if (!placement_shown(c.placement, pages_)) return false;
  const PixelRect rect = to_pixel_rect(c.rect, scale_);
  return std::any_of(damage_.begin(), damage_.end(), [&](const PixelRect& d) { return rects_meet(rect, d); });
}

// Both adding and removing an overlay damage its rectangle, so the faceplate under it is redrawn.
// A null layer is ignored.
void Compositor::push_overlay(std::unique_ptr<OverlayLayer> layer) {
  if (!layer) return;
  damage(to_pixel_rect(layer->rect(), scale_));
  overlays_.push_back(std::move(layer));
}

void Compositor::pop_overlay() {
  if (overlays_.empty()) return;
  damage(to_pixel_rect(overlays_.back()->rect(), scale_));
  overlays_.pop_back();
}

// Damages the area of every old layer and every new layer. Null entries are removed first, so a
// null layer is never dereferenced and is never stored.
void Compositor::set_overlays(std::vector<std::unique_ptr<OverlayLayer>> layers) {
  for (const auto& old : overlays_) damage(to_pixel_rect(old->rect(), scale_));
  std::erase(layers, nullptr);
  for (const auto& layer : layers) damage(to_pixel_rect(layer->rect(), scale_));
  overlays_ = std::move(layers);
}

void Compositor::set_top_overlay(std::unique_ptr<OverlayLayer> layer) {
  if (top_) damage(to_pixel_rect(top_->rect(), scale_));
  if (layer) damage(to_pixel_rect(layer->rect(), scale_));
  top_ = std::move(layer);
}

// Width in design units: 6 plus (4n - 1) cells for n characters, or 6 for an empty label. For
// example, "abc" gives 6 + 11 x 1.5 = 22.5. render_rect repeats this formula for the rectangle it
// fills, so the two must stay the same.
PixelRect Compositor::corner_box() const {
  const std::size_t n = utf8::length(*corner_label_);
  const float width = n > 0 ? 6.0f + (4.0f * static_cast<float>(n) - 1.0f) * LABEL_CELL : 6.0f;
  return to_pixel_rect({4.0f, faceplate_->design_height - 17.5f, width, 13.5f}, scale_);
}

// The old box is damaged before the label changes because corner_box measures the current label.
// The new box is damaged afterwards.
void Compositor::set_corner_label(std::optional<std::string> label) {
  if (label == corner_label_) return;
  if (corner_label_) damage(corner_box());
  corner_label_ = std::move(label);
  if (corner_label_) damage(corner_box());
}

// Any damage rectangles that meet one layer are replaced by their bounding box. The loop repeats
// until a pass merges nothing, because a merged box can meet rectangles or layers it did not meet
// before. With no overlays, or with fewer than two rectangles, there is nothing to merge.
void Compositor::merge_under_overlays() {
  if ((overlays_.empty() && !top_) || damage_.size() < 2) return;
  for (bool merged = true; merged && damage_.size() >= 2;) {
    merged = false;
    for_each_layer([&](OverlayLayer& layer) {
      const PixelRect r = to_pixel_rect(layer.rect(), scale_);
      std::vector<PixelRect> meeting;
      for (const PixelRect& d : damage_)
        if (rects_meet(d, r)) meeting.push_back(d);
      if (meeting.size() < 2) return false;
      std::erase_if(damage_, [&](const PixelRect& d) { return rects_meet(d, r); });
      PixelRect box = meeting.front();
      for (const PixelRect& m : meeting) box = bounding_box(box, m);
      damage(box);
      merged = true;
      return false;
    });
  }
}

// The asset store is consulted only when at least one slot is asset-dependent. Slots whose
// generation differs from the store's become empty. Only the shown page's region is damaged, since
// the other pages are rebuilt when they are next shown.
void Compositor::prepare_damage() {
  if (!std::all_of(rasters_.begin(), rasters_.end(), [](const auto& g) {
        return std::none_of(g.begin(), g.end(), [](const PageRaster& s) { return s.state == PageRaster::asset_dependent; });
      })) {
    const std::uint64_t generation = asset_generation();
    for (std::size_t g = 0; g < rasters_.size(); ++g)
      for (std::size_t p = 0; p < rasters_[g].size(); ++p) {
        PageRaster& slot = rasters_[g][p];
        if (slot.state != PageRaster::asset_dependent || slot.generation == generation) continue;
        slot = PageRaster{};
        if (p == pages_[g] && regions_[g]) damage_.push_back(*regions_[g]);
      }
  }
  merge_under_overlays();
}

// Builds the image of the group's shown page only. It cuts the region, at frame coordinates, out
// of the full-faceplate page picture into a region-sized pixmap. The slot records whether the
// picture depends on assets, and from which generation it came.
void Compositor::build_page_raster(std::size_t group) {
  const PageGroup& g = faceplate_->page_groups[group];
  const std::uint16_t page = pages_[group];
  if (page >= rasters_[group].size()) fatal("page group " + g.name + " has no page " + std::to_string(page));
  for (const SkinFrame& frame : g.pages) RasterCache(frame).request(scale_);
  const auto region = regions_[group];
  if (!region) fatal("a page group's region is on the faceplate");
  auto pixels = raster::Pixmap::create(static_cast<std::uint32_t>(region->width), static_cast<std::uint32_t>(region->height));
  if (!pixels) fatal("a page group's region is not empty");
  RasterCache cache(g.pages[page], RasterCache::FACEPLATE_FALLBACK);
  const RasterEntry& entry = cache.entry_at(scale_);
  copy_area(entry.pixels.as_ref(), 0, 0, pixels->as_mut(), region->x, region->y, *region);
  PageRaster& slot = rasters_[group][page];
  slot.state = entry.state == 1 ? PageRaster::asset_dependent : PageRaster::independent;
  slot.generation = entry.generation;
  slot.pixels = std::move(*pixels);
}

// The target must already have the frame size. previous_ is cleared and then swapped with damage_,
// which leaves damage_ empty for the next frame. The returned list stays valid until the next
// render call.
const std::vector<PixelRect>& Compositor::render(raster::PixmapMut target, Backdrop& backdrop,
                                                 std::span<const DisplayState> states) {
  if (target.width() != frame_width_ || target.height() != frame_height_)
    fatal("render target must match Compositor::frame_size()");
  if (states.size() != widgets_.size()) fatal("one state per control");
  previous_.clear();
  prepare_damage();
  // With no damage, nothing is built or drawn, and an empty list tells the caller that the target
  // is unchanged.
  if (damage_.empty()) return previous_;
  for (std::size_t g = 0; g < rasters_.size(); ++g) {
    if (pages_[g] >= rasters_[g].size()) fatal("page group " + faceplate_->page_groups[g].name + " has no page " + std::to_string(pages_[g]));
    // Missing page images are built before any rectangle is painted, so render_rect can copy from
    // every shown slot.
    if (rasters_[g][pages_[g]].state == PageRaster::empty) build_page_raster(g);
  }
  const raster::PixmapRef background = backdrop.pixmap_at(scale_);
  std::swap(damage_, previous_);
  const raster::CoverageCache::Use use(*coverage_);
  for (const PixelRect& rect : previous_) render_rect(rect, target, background, states);
  return previous_;
}

// Paints one damaged rectangle, grown by 1 px and clipped to the frame, in back-to-front order:
// backdrop, page images, widgets, corner label, overlays.
void Compositor::render_rect(const PixelRect& rect, raster::PixmapMut target, raster::PixmapRef backdrop,
                             std::span<const DisplayState> states) {
  const auto grown = clip_to_frame({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2}, frame_width_, frame_height_);
  if (!grown) fatal("damage is on the frame");
  const PixelRect e = *grown;
  // The scratch buffer only grows, so it can be reused across rectangles and frames without
  // reallocating.
  const std::size_t bytes = std::size_t(e.width) * std::size_t(e.height) * 4;
  if (scratch_.size() < bytes) scratch_.resize(bytes);
  auto view = raster::PixmapMut::from_bytes(std::span(scratch_.data(), bytes), static_cast<std::uint32_t>(e.width),
                                            static_cast<std::uint32_t>(e.height));
  if (!view) fatal("damage is on the frame");
  raster::PixmapMut scratch = *view;
  // Maps design units to scratch pixels: device = design x scale - e's origin.
  const raster::Transform t = raster::Transform::from_row(scale_, 0.0f, 0.0f, scale_, static_cast<float>(-e.x),
                                                          static_cast<float>(-e.y));

  // A backdrop smaller than the grown rectangle would leave old scratch bytes showing, so the
  // buffer is zeroed first.
  if (backdrop.width() < static_cast<std::uint32_t>(e.x + e.width) || backdrop.height() < static_cast<std::uint32_t>(e.y + e.height))
    std::memset(scratch.data(), 0, bytes);
  copy_area(backdrop, 0, 0, scratch, e.x, e.y, e);

  const std::size_t groups = std::min({regions_.size(), rasters_.size(), pages_.size()});
  for (std::size_t g = 0; g < groups; ++g) {
    const auto& region = regions_[g];
    if (!region || pages_[g] >= rasters_[g].size()) continue;
    const PageRaster& slot = rasters_[g][pages_[g]];
    if (!slot.pixels) continue;
    // A page pixmap's top-left sits at its region's origin, so only the part of the region inside
    // e is copied.
    if (const auto area = intersection(*region, e)) copy_area(slot.pixels->as_ref(), region->x, region->y, scratch, e.x, e.y, *area);
  }

  const auto& controls = faceplate_->controls;
  const std::size_t count = std::min(widgets_.size(), controls.size());
  for (std::size_t c = 0; c < count; ++c) {
    const Control& control = controls[c];
    if (!placement_shown(control.placement, pages_)) continue;
    const auto area = intersection(to_pixel_rect(control.rect, scale_), e);
    if (!area) continue;
    if (control.id >= states.size()) fatal("a control id beyond the display states");
    const DisplayState& state = states[control.id];
    Widget& widget = *widgets_[c];
    // Inactive widgets that do not draw their own inactive look are dimmed by blending them with
    // the pixels under them. Those pixels are saved in under_ before painting.
    const bool dim = state.inactive != 0 && !widget.draws_inactive();
    const PixelRect local{area->x - e.x, area->y - e.y, area->width, area->height};
    const std::size_t row_bytes = std::size_t(local.width) * 4;
    if (dim) {
      under_.resize(std::max(under_.size(), row_bytes * std::size_t(local.height)));
      for (std::int32_t y = 0; y < local.height; ++y)
        std::memcpy(under_.data() + std::size_t(y) * row_bytes, scratch.row(std::uint32_t(local.y + y)) + std::size_t(local.x) * 4, row_bytes);
    }
    widget.paint(scratch, control.rect, t, state);
    if (dim) {
      for (std::int32_t y = 0; y < local.height; ++y) {
        std::uint8_t* painted = scratch.row(std::uint32_t(local.y + y)) + std::size_t(local.x) * 4;
        const std::uint8_t* background = under_.data() + std::size_t(y) * row_bytes;
        for (std::size_t i = 0; i < row_bytes; ++i)
          painted[i] = static_cast<std::uint8_t>((painted[i] * 102u + background[i] * 154u + 128u) >> 8);
      }
    }
  }

  // The label is drawn only when its box meets this rectangle. Its backdrop is black with alpha
  // 200/255.
  if (corner_label_ && rects_meet(corner_box(), e)) {
    const float h = faceplate_->design_height;
    const std::size_t n = utf8::length(*corner_label_);
    const float width = n > 0 ? 6.0f + (4.0f * static_cast<float>(n) - 1.0f) * LABEL_CELL : 6.0f;
    raster::fill_rect(scratch, {4.0f, h - 17.5f, width, 13.5f}, raster::Paint::solid({0.0f, 0.0f, 0.0f, 200.0f / 255.0f}), t);
    draw_pixel_text(scratch, *corner_label_, 7.0f, h - 14.5f, LABEL_CELL, raster::Color::from_rgba8(230, 230, 230, 255), t);
  }

  for_each_layer([&](OverlayLayer& layer) {
    if (rects_meet(to_pixel_rect(layer.rect(), scale_), e)) layer.paint(scratch, t);
    return false;
  });

  // Only the original rectangle is written back. The 1 px margin served only to give edge pixels
  // their full surroundings.
  copy_area(scratch.as_ref(), e.x, e.y, target, 0, 0, rect);
}

}  // namespace mosswork
