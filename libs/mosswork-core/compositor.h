#pragma once

// The compositor renders the faceplate into the frame one damaged device rectangle at a
// time: backdrop, the shown page of each page group, the widgets in control order (inactive
// ones dimmed), the corner label, then the overlays. Everything that changes on screen first
// damages a rectangle here; render draws only those (with a 1 px margin, writing back only
// the rectangle itself) and returns them for the presenter. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-core/assets.h"
#include "mosswork-core/faceplate.h"
#include "mosswork-core/raster_cache.h"
#include "mosswork-core/widget.h"
#include "raster/color.h"
#include "raster/coverage_cache.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace mosswork {

// A rectangle of device pixels.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// floor of the scaled left/top, ceil of the scaled right/bottom, saturating (NaN gives 0);
// a negative size gives 0.
PixelRect to_pixel_rect(const DesignRect& rect, float scale);
// The part inside a w x h frame; nothing when empty.
std::optional<PixelRect> clip_to_frame(const PixelRect& rect, std::uint32_t width, std::uint32_t height);
bool rects_meet(const PixelRect& a, const PixelRect& b);
// a contains b: they meet and the intersection is b.
bool rect_contains(const PixelRect& a, const PixelRect& b);

// Something drawn above the faceplate (a menu, a dialog, a tooltip).
class OverlayLayer {
 public:
  virtual ~OverlayLayer() = default;
  virtual DesignRect rect() const = 0;
  // `transform` maps design units into `target`.
  virtual void paint(raster::PixmapMut target, const raster::Transform& transform) = 0;
  // The part the layer covers completely, when there is one: controls under it need no repaint.
  virtual std::optional<DesignRect> inner_rect() const = 0;
};

// The faceplate background at a scale (at least the frame's size).
class Backdrop {
 public:
  virtual ~Backdrop() = default;
  virtual std::pair<float, float> size() const = 0;
  virtual raster::PixmapRef pixmap_at(float scale) = 0;
};

// The faceplate's background image through a raster cache, (32, 32, 36) where it has none.
class ImageBackdrop final : public Backdrop {
 public:
  explicit ImageBackdrop(const SkinFrame& frame) : cache_(frame, RasterCache::FACEPLATE_FALLBACK) {}
  std::pair<float, float> size() const override { return cache_.size(); }
  raster::PixmapRef pixmap_at(float scale) override { return cache_.image_at(scale); }

 private:
  RasterCache cache_;
};

// The 3 x 5 pixel font of the corner label: '+' to 'z', letters folded to lower case, all
// else blank. Each character advances 4 cells; a text of n characters is (4n - 1) cells wide.
void draw_pixel_text(raster::PixmapMut target, std::string_view text, float x, float y, float cell,
                     raster::Color color, const raster::Transform& transform);

class Compositor {
 public:
  // One widget per control (fatal otherwise). Starts at scale 1 with the whole frame damaged.
  // The faceplate must outlive the compositor.
  Compositor(const Faceplate& faceplate, std::vector<std::unique_ptr<Widget>> widgets);
  ~Compositor();
  Compositor(Compositor&&) noexcept;
  Compositor& operator=(Compositor&&) noexcept;

  std::pair<std::uint32_t, std::uint32_t> frame_size() const { return {frame_width_, frame_height_}; }
  // max(1, round(design size x scale)), saturating.
  static std::pair<std::uint32_t, std::uint32_t> frame_size_for(float design_width, float design_height,
                                                                float scale);
  float scale() const { return scale_; }
  // New device scale: page images dropped, frame resized, whole frame damaged. A scale that is
  // not finite and positive, or whose frame could not exist, is refused (false) and changes nothing.
  bool set_scale(float scale);

  void damage(const PixelRect& rect);
  void damage_all();
  const std::vector<PixelRect>& damage_list() const { return damage_; }
  bool has_damage() const { return !damage_.empty(); }
  // (count, fingerprint) of the damage list.
  std::pair<std::uint64_t, std::uint64_t> damage_hash() const;

  // Damages the control's device rectangle unless an overlay covers it.
  void invalidate_control(ControlId id);
  void set_page(std::uint16_t group, std::uint16_t page);
  const std::vector<std::uint16_t>& pages() const { return pages_; }
  // The control is shown and its device rectangle meets the damage.
  bool needs_paint(ControlId id) const;

  void push_overlay(std::unique_ptr<OverlayLayer> layer);
  void pop_overlay();
  void set_overlays(std::vector<std::unique_ptr<OverlayLayer>> layers);
  void set_top_overlay(std::unique_ptr<OverlayLayer> layer);
  std::size_t overlay_count() const { return overlays_.size(); }
  bool has_top_overlay() const { return top_ != nullptr; }

  void set_corner_label(std::optional<std::string> label);
  const std::optional<std::string>& corner_label() const { return corner_label_; }

  // Drops page images made stale by the asset store and merges damage under overlays.
  void prepare_damage();
  // Renders every damaged rectangle into the target (which has the frame size) and returns
  // them; one display state per control. An empty list means nothing was drawn.
  const std::vector<PixelRect>& render(raster::PixmapMut target, Backdrop& backdrop,
                                       std::span<const DisplayState> states);

  const Faceplate& faceplate() const { return *faceplate_; }
  std::size_t widget_count() const { return widgets_.size(); }

 private:
  struct PageRaster;
  struct Scratch;
  void compute_regions();
  bool covered(const PixelRect& control) const;
  void merge_under_overlays();
  void build_page_raster(std::size_t group);
  void render_rect(const PixelRect& rect, raster::PixmapMut target, raster::PixmapRef backdrop,
                   std::span<const DisplayState> states);
  PixelRect corner_box() const;
  template <typename Visit>
  void for_each_layer(Visit&& visit) const;

  std::vector<std::unique_ptr<Widget>> widgets_;
  std::vector<PixelRect> damage_;
  std::vector<PixelRect> previous_;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint8_t> under_;
  // Widgets that did not change draw the same shapes again on a repaint.
  std::unique_ptr<raster::CoverageCache> coverage_ = std::make_unique<raster::CoverageCache>();
  std::vector<std::unique_ptr<OverlayLayer>> overlays_;
  std::vector<std::uint16_t> pages_;
  std::vector<std::optional<PixelRect>> regions_;
  std::vector<std::vector<PageRaster>> rasters_;
  std::optional<std::string> corner_label_;
  const Faceplate* faceplate_;
  std::uint32_t frame_width_ = 1;
  std::uint32_t frame_height_ = 1;
  std::unique_ptr<OverlayLayer> top_;
  float scale_ = 1.0f;
};

// The control under a design point, topmost first; scope and meter controls and controls of
// pages not shown are never hit; edges are half-open; NaN hits nothing.
std::optional<ControlId> hit_test(std::span<const Control> controls, float x, float y,
                                  std::span<const std::uint16_t> pages);
std::optional<std::uint16_t> find_page_group(const Faceplate& faceplate, std::string_view name);
// The radio controls of a group, ordered by position.
std::vector<const Control*> radio_group_controls(std::span<const Control> controls, std::string_view group);
// The tabs of a page group, ordered by page; empty for an index beyond the groups.
std::vector<const Control*> tab_controls(const Faceplate& faceplate, std::uint16_t group);

}  // namespace mosswork
