// Skinned widgets blit pre-rendered frames of their skin, one image pixel per device pixel.

#include <algorithm>
#include <cmath>

#include "mosswork-core/vector_widgets.h"
#include "mosswork-core/widget.h"
#include "raster/draw.h"
#include "support/fatal.h"

namespace mosswork {

namespace {

// Rounds half away from zero and clamps at 0: 2.5 gives 3, while -0.4 and NaN give 0.
std::size_t nearest_index(float x) { return static_cast<std::size_t>(std::max(0.0f, std::round(x))); }

// The borrowed raster set of one paint, prepared for the paint's device scale.
class SkinPaint {
 public:
  // Borrows the shared set for the whole paint, fatal if it is already borrowed, and fixes the
  // device scale from the transform.
  SkinPaint(const SharedCell<SkinRasters>& rasters, const raster::Transform& transform)
      : borrow_(borrow(rasters)), transform_(transform), scale_(device_scale_of(transform)) {
    SkinRasters& set = *borrow_;
    // Only a changed scale triggers requests, so widgets sharing a skin request once per scale
    // change, not every paint.
    if (!set.scale || *set.scale != scale_) {
      set.scale = scale_;
      for (const RasterCache& cache : set.caches) cache.request(scale_);
    }
  }

  std::size_t frames() const { return borrow_->caches.size(); }
  float scale() const { return scale_; }

  raster::PixmapRef image(std::size_t frame) {
    if (frame >= frames()) fatal("a skin frame beyond the skin");
    return borrow_->caches[frame].image_at(scale_);
  }

  // Frame k with its top-left corner at design (bx, by), optionally rotated about a point.
  void blit(raster::PixmapMut target, std::size_t frame, float bx, float by, float rotate_degrees = 0.0f,
            raster::Point centre = {}) {
    const raster::PixmapRef img = image(frame);
    raster::Transform t = transform_;
    if (rotate_degrees != 0.0f) t = t.pre_concat(raster::Transform::from_rotate_at(rotate_degrees, centre.x, centre.y));
    // Rotation turns about a design-space centre; the 1/scale factor makes one image pixel one
    // device pixel, so at scale 2 a 60-pixel image spans 30 design units.
    t = t.pre_translate(bx, by).pre_scale(1.0f / scale_, 1.0f / scale_);
    raster::draw_pixmap(target, 0, 0, img, {1.0f, raster::BlendMode::source_over, raster::FilterQuality::bilinear}, t);
  }

  // Frame k's pixels inside a design rectangle, as placed by a blit at (bx, by).
  void fill_with(raster::PixmapMut target, std::size_t frame, float bx, float by, raster::Rect area) {
    if (!(area.h > 0.0f) || !(area.w > 0.0f)) return;
    const raster::PixmapRef img = image(frame);
    // Same placement as blit, with the paint transform applied by fill_rect, so pixels line up
    // with a blit at (bx, by) but show only inside the area.
    raster::Pattern pattern{img, raster::FilterQuality::bilinear, 1.0f,
                            raster::Transform::from_translate(bx, by).pre_scale(1.0f / scale_, 1.0f / scale_)};
    raster::fill_rect(target, area, raster::Paint{pattern, raster::BlendMode::source_over, true}, transform_);
  }

 private:
  static Cell<SkinRasters>::Borrow borrow(const SharedCell<SkinRasters>& rasters) {
    auto b = rasters->try_borrow();
    if (!b) fatal("a skin raster set is already in use");
    return std::move(*b);
  }
  Cell<SkinRasters>::Borrow borrow_;
  raster::Transform transform_;
  float scale_;
};

class ImageKnob final : public Widget {
 public:
  ImageKnob(SharedCell<SkinRasters> rasters, float sweep, float step)
      : rasters_(std::move(rasters)), sweep_(sweep), step_(step) {}

  void paint(raster::PixmapMut target, const DesignRect& r, const raster::Transform& t,
             const DisplayState& state) override {
    SkinPaint skin(rasters_, t);
    const float v = unit_value(state.value);
    const float angle = (v - 0.5f) * sweep_;
    const std::size_t n = skin.frames();
    const raster::Point centre{r.x + r.width / 2, r.y + r.height / 2};
    // With a step, frame 0 is drawn rotated over a body frame from 1 to n-1 chosen by the angle's
    // phase within one step.
    if (step_ > 0.0f) {
      std::size_t body = 1;
      if (n != 1 && n != 0) {
        // Negative fmod results are moved into [0, step). With n 5, step 90, angle -135: phase 45,
        // round(0.5 x 4) = 2, frame 3; a phase near one step rounds to 4 and wraps to frame 1.
        float phase = std::fmod(angle, step_);
        if (phase < 0.0f) phase += step_;
        body = nearest_index(phase / step_ * static_cast<float>(n - 1)) % (n - 1) + 1;
      }
      skin.blit(target, body, r.x, r.y);
      skin.blit(target, 0, r.x, r.y, angle, centre);
    } else if (n >= 3) {
      skin.blit(target, std::min(nearest_index(static_cast<float>(n - 1) * v), n - 1), r.x, r.y);
    } else {
      // Otherwise frame 0 is a fixed base and frame 1 the pointer rotated by the angle.
      skin.blit(target, 0, r.x, r.y);
      skin.blit(target, 1, r.x, r.y, angle, centre);
    }
  }

 private:
  SharedCell<SkinRasters> rasters_;
  float sweep_;
  float step_;
};

class ImageFader final : public Widget {
 public:
  ImageFader(SharedCell<SkinRasters> rasters, bool selector)
      : rasters_(std::move(rasters)), palette_(default_slider_palette()), selector_(selector) {}

  void paint(raster::PixmapMut target, const DesignRect& r, const raster::Transform& t,
             const DisplayState& state) override {
    SkinPaint skin(rasters_, t);
    const std::size_t n = skin.frames();
    if (n == 0) fatal("a fader skin without frames");
    const SliderGeometry g = SliderGeometry::of(r);
    const float top = slider_position(g, state.value).y;
    const bool inactive = state.inactive != 0;
    // Frames by count: 1 is the cap over a vector track; 2 track and cap; 3 track, fill and cap; 4
    // adds an inactive cap after the active one.
    if (n == 1) {
      if (selector_)
        paint_selector_track(palette_, target, r, t, state.steps);
      else
        paint_fader_track(palette_, target, r, t, state.value);
    } else {
      skin.blit(target, 0, r.x, r.y);
      // The fill runs from the cap's middle to the rect's bottom and is hidden on an inactive
      // four-frame fader.
      if (n >= 3 && !(n == 4 && inactive)) {
        const float c = top + g.cap / 2;
        skin.fill_with(target, 1, r.x, r.y, raster::Rect{r.x, c, r.width, r.y + r.height - c});
      }
    }
    const std::size_t cap = (n == 4 && !inactive) ? 2 : n - 1;
    skin.blit(target, cap, r.x, top);
  }

  // Only a non-selector fader with four frames has an inactive cap; reading the count borrows the
  // set, so a call during a paint that holds it is fatal.
  bool draws_inactive() const override {
    if (selector_) return false;
    auto b = rasters_->try_borrow();
    if (!b) fatal("a skin raster set is already in use");
    return (*b)->caches.size() == 4;
  }

 private:
  SharedCell<SkinRasters> rasters_;
  SliderPalette palette_;
  bool selector_;
};

class ImageSwitch final : public Widget {
 public:
  explicit ImageSwitch(SharedCell<SkinRasters> rasters) : rasters_(std::move(rasters)) {}
  void paint(raster::PixmapMut target, const DesignRect& r, const raster::Transform& t,
             const DisplayState& state) override {
    SkinPaint skin(rasters_, t);
    const std::size_t n = skin.frames();
    const float v = unit_value(state.value);
    // Up to two frames switch at 0.5; more step evenly, so 3 frames at v 0.5 give frame 1.
    const std::size_t frame = n <= 2 ? (v >= 0.5f ? 1 : 0) : nearest_index(static_cast<float>(n - 1) * v);
    skin.blit(target, frame, r.x, r.y);
  }

 private:
  SharedCell<SkinRasters> rasters_;
};

class ImageTab final : public Widget {
 public:
  explicit ImageTab(SharedCell<SkinRasters> rasters) : rasters_(std::move(rasters)) {}
  void paint(raster::PixmapMut target, const DesignRect& r, const raster::Transform& t,
             const DisplayState& state) override {
    SkinPaint skin(rasters_, t);
    const std::size_t selected = state.selected ? 1 : 0;
    // Four or more frames index as 2 x selected + on: 0 off, 1 on, 2 selected off, 3 selected on.
    const std::size_t frame = skin.frames() >= 4 ? 2 * selected + (unit_value(state.value) >= 0.5f ? 1 : 0) : selected;
    skin.blit(target, frame, r.x, r.y);
  }

 private:
  SharedCell<SkinRasters> rasters_;
};

}  // namespace

// No skin, or a kind without an image widget, falls back to the vector widget; skinned widgets
// share one raster set per Skin record.
std::unique_ptr<Widget> default_widget(const Control& control, SkinRasterRegistry& registry) {
  if (control.skin == nullptr) return vector_widget(control.kind.code);
  const Skin& skin = *control.skin;
  switch (control.kind.code) {
    case ControlKindCode::knob:
      return std::make_unique<ImageKnob>(SkinRasters::get(registry, skin), skin.sweep, skin.step);
    case ControlKindCode::fader: return std::make_unique<ImageFader>(SkinRasters::get(registry, skin), false);
    case ControlKindCode::selector: return std::make_unique<ImageFader>(SkinRasters::get(registry, skin), true);
    case ControlKindCode::toggle:
    case ControlKindCode::button:
    case ControlKindCode::radio: return std::make_unique<ImageSwitch>(SkinRasters::get(registry, skin));
    case ControlKindCode::tab: return std::make_unique<ImageTab>(SkinRasters::get(registry, skin));
    default: return vector_widget(control.kind.code);
  }
}

}  // namespace mosswork
