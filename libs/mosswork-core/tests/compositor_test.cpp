/*
 * Checks the compositor against a small scene of vector-drawn controls: how design rectangles snap
 * to pixels, how the damage list keeps and drops rectangles, that a change repaints only its
 * control's pixels, and how inactive dimming, overlays, page switching, late named assets, the
 * corner label and frame-edge damage show up in rendered pixels. Scene owns the faceplate,
 * compositor, backdrop, per-control states and the frame buffer, and render() reports the pixel
 * rectangles drawn. Most expected colours start from the faceplate fallback (32, 32, 36).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/vector_widgets.h"
#include "raster/draw.h"
#include "raster/png.h"
#include "control_fixtures.h"

namespace mosswork {
namespace {

using C8 = raster::PremultipliedColorU8;

using testing::control;

// A 200 x 100 faceplate over the fallback backdrop: a knob, a button, a fader on page 1 of a
// page group, a tab.
struct Scene {
  Faceplate faceplate;
  std::optional<Compositor> compositor;
  std::optional<ImageBackdrop> backdrop;
  std::vector<DisplayState> states;
  std::optional<raster::Pixmap> frame;

  // Page group 0 owns the right half (x 100 to 200) with two full-size pages; the fader's
  // placement puts it on page 1, which is hidden at first.
  explicit Scene(float scale = 1.0f) {
    faceplate.design_width = 200;
    faceplate.design_height = 100;
    faceplate.backdrop.width = 200;
    faceplate.backdrop.height = 100;
    PageGroup group;
    group.name = "main";
    group.pages.resize(2);
    for (SkinFrame& p : group.pages) p.width = 200, p.height = 100;
    group.region = {100, 0, 100, 100};
    faceplate.page_groups.push_back(group);
    faceplate.controls = {control(ControlKindCode::knob, {10.5f, 20.25f, 30, 30}),
                          control(ControlKindCode::button, {50, 20, 30, 30}),
                          control(ControlKindCode::fader, {120, 10, 20, 80}, Placement{0, 1}),
                          control(ControlKindCode::tab, {150, 10, 40, 16})};
    std::vector<std::unique_ptr<Widget>> widgets;
    for (std::size_t i = 0; i < faceplate.controls.size(); ++i) {
      // Ids equal indices so states[id] and device(id) address the same control as the widgets
      // vector.
      faceplate.controls[i].id = static_cast<ControlId>(i);
      widgets.push_back(vector_widget(faceplate.controls[i].kind.code));
    }
    compositor.emplace(faceplate, std::move(widgets));
    backdrop.emplace(faceplate.backdrop);
    states.resize(faceplate.controls.size());
    set_scale(scale);
  }
  // The frame buffer is reallocated here after each scale change, so its size matches the
  // compositor's frame_size().
  void set_scale(float s) {
    compositor->set_scale(s);
    const auto [w, h] = compositor->frame_size();
    frame = *raster::Pixmap::create(w, h);
  }
  std::vector<PixelRect> render() { return compositor->render(frame->as_mut(), *backdrop, states); }
  PixelRect device(ControlId id) const { return to_pixel_rect(faceplate.controls[id].rect, compositor->scale()); }
};

// Overlay that counts its paints through an optional counter and fills its whole rect; inner is
// the part it reports as fully covering.
struct Layer final : OverlayLayer {
  DesignRect r;
  std::optional<DesignRect> inner;
  raster::Color colour = raster::Color::from_rgba8(0, 0, 255, 255);
  int* paints = nullptr;
  Layer(DesignRect r, std::optional<DesignRect> inner, int* paints = nullptr) : r(r), inner(inner), paints(paints) {}
  DesignRect rect() const override { return r; }
  std::optional<DesignRect> inner_rect() const override { return inner; }
  void paint(raster::PixmapMut target, const raster::Transform& t) override {
    if (paints) ++*paints;
    raster::fill_rect(target, {r.x, r.y, r.width, r.height}, raster::Paint::solid(colour), t);
  }
};

// Widening to 64 bits keeps the sums and mixed-sign comparisons exact.
bool inside(const PixelRect& r, std::uint32_t x, std::uint32_t y) {
  return std::int64_t(x) >= r.x && std::int64_t(x) < std::int64_t(r.x) + r.width && std::int64_t(y) >= r.y &&
         std::int64_t(y) < std::int64_t(r.y) + r.height;
}

TEST(Compositor, SnappingAndFrameSizes) {
  // Snapping rounds outward: 10.5 x 1.5 = 15.75 floors to 15 and 11.5 x 1.5 = 17.25 ceils to 18,
  // width 3; y runs 30.375 to 31.875, so 30 and height 2.
  EXPECT_EQ(to_pixel_rect({10.5f, 20.25f, 1, 1}, 1.5f), (PixelRect{15, 30, 3, 2}));
  // A negative width clamps to 0, and a NaN x gives 0.
  EXPECT_EQ(to_pixel_rect({10, 10, -5, 4}, 1.0f), (PixelRect{10, 10, 0, 4}));
  EXPECT_EQ(to_pixel_rect({NAN, INFINITY, 1e30f, -INFINITY}, 2.0f).x, 0);
  // 586 x 1.25 = 732.5 gives 733 rows.
  EXPECT_EQ(Compositor::frame_size_for(1060, 586, 1.25f), (std::pair<std::uint32_t, std::uint32_t>{1325, 733}));
  EXPECT_EQ(Compositor::frame_size_for(1060, 586, 2.0f), (std::pair<std::uint32_t, std::uint32_t>{2120, 1172}));
  Scene s;
  EXPECT_TRUE(s.compositor->set_scale(1.25f));
  // A scale change damages the whole new frame, 200 x 100 at 1.25 = 250 x 125.
  EXPECT_EQ(s.compositor->damage_list(), (std::vector<PixelRect>{{0, 0, 250, 125}}));
  // Zero, negative, non-finite and huge scales are refused and leave the scale as it was.
  for (float bad : {0.0f, -1.0f, NAN, INFINITY, 1e9f}) {
    EXPECT_FALSE(s.compositor->set_scale(bad)) << bad;
    EXPECT_EQ(s.compositor->scale(), 1.25f);
  }
}

TEST(Compositor, DamageRuleKeepsOnlyOutermostClippedRectangles) {
  Scene s;
  s.render();
  auto& c = *s.compositor;
  c.damage({0, 0, 10, 10});
  c.damage({2, 2, 3, 3});
  c.damage({-5, 95, 20, 20});   // clipped to the frame
  c.damage({300, 300, 5, 5});   // off the frame
  c.damage({10, 10, 0, 5});     // empty
  EXPECT_EQ(c.damage_list(), (std::vector<PixelRect>{{0, 0, 10, 10}, {0, 95, 15, 5}}));
  // A new rectangle that contains an earlier one removes it and is appended last.
  c.damage({0, 0, 40, 40});
  EXPECT_EQ(c.damage_list(), (std::vector<PixelRect>{{0, 95, 15, 5}, {0, 0, 40, 40}}));
  const auto [count, hash] = c.damage_hash();
  EXPECT_EQ(count, 2u);
  EXPECT_NE(hash, 0u);
}

TEST(Compositor, OneValueChangeRepaintsExactlyThatControl) {
  for (float scale : {1.0f, 1.25f, 2.0f}) {
    Scene s(scale);
    s.render();
    const raster::Pixmap before = *raster::Pixmap::from_vec({s.frame->bytes().begin(), s.frame->bytes().end()},
                                                           s.frame->width(), s.frame->height());
    // Changing only the knob's value must damage and redraw exactly its snapped device rectangle
    // at every scale, leaving all pixels outside it byte-identical.
    s.states[0].value = 0.9f;
    s.compositor->invalidate_control(0);
    const auto rendered = s.render();
    ASSERT_EQ(rendered, (std::vector<PixelRect>{s.device(0)})) << scale;
    int changed_inside = 0;
    for (std::uint32_t y = 0; y < s.frame->height(); ++y)
      for (std::uint32_t x = 0; x < s.frame->width(); ++x) {
        const bool differs = s.frame->pixel(x, y) != before.pixel(x, y);
        if (inside(rendered[0], x, y))
          changed_inside += differs;
        else
          ASSERT_FALSE(differs) << "pixel " << x << "," << y << " at scale " << scale;
      }
    // More than 20 changed pixels shows the knob really redrew rather than producing an empty
    // repaint.
    EXPECT_GT(changed_inside, 20);
    // Nothing changed: nothing is drawn and the frame keeps every byte.
    EXPECT_TRUE(s.render().empty());
  }
}

TEST(Compositor, InactiveButtonIsBlendedTowardTheBackdropExactly) {
  Scene s;
  s.states[1].value = 1.0f;  // "on": (255, 154, 46)
  s.render();
  const PixelRect r = s.device(1);
  const std::uint32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  EXPECT_EQ(s.frame->pixel(cx, cy), (C8{255, 154, 46, 255}));
  EXPECT_EQ(s.frame->pixel(r.x - 2, cy), (C8{32, 32, 36, 255}));
  s.states[1].inactive = 1;
  s.compositor->invalidate_control(1);
  s.render();
  // Each channel lands 0.4 of the way from backdrop to lit colour: 32 + 0.4 x 223 ≈ 121, 32 + 0.4
  // x 122 ≈ 81, 36 + 0.4 x 10 = 40.
  EXPECT_EQ(s.frame->pixel(cx, cy), (C8{121, 81, 40, 255}));
  EXPECT_EQ(s.frame->pixel(r.x, r.y), (C8{32, 32, 36, 255}));  // the inset corner shows backdrop under dimming
}

TEST(Compositor, OverlaysCoverControlsMergeDamageAndBlendOnTop) {
  Scene s;
  s.render();
  int paints = 0;
  // The overlay's inner rectangle equals its rect, so it hides everything beneath it.
  auto layer = std::make_unique<Layer>(DesignRect{0, 0, 100, 100}, DesignRect{0, 0, 100, 100}, &paints);
  layer->colour = raster::Color{0.0f, 0.0f, 1.0f, 0.5f};
  s.compositor->push_overlay(std::move(layer));
  s.render();
  EXPECT_EQ(paints, 1);
  // 50% blue over the backdrop: 32 x (1 - 128/255) + 0, premultiplied blue 128 + 36 x 127/255
  EXPECT_EQ(s.frame->pixel(5, 90), (C8{16, 16, 146, 255}));
  // Rendering leaves no damage, and a control invalidated under the inner rectangle adds none.
  EXPECT_FALSE(s.compositor->has_damage());
  s.compositor->invalidate_control(0);  // well inside the inner rectangle
  EXPECT_FALSE(s.compositor->has_damage());
  // Touching the inner rectangle's edge pixel is not covered.
  s.faceplate.controls[1].rect = {70, 0, 30, 30};
  s.compositor->invalidate_control(1);
  EXPECT_TRUE(s.compositor->has_damage());
  // Several damaged rectangles under the overlay merge into one paint.
  s.compositor->damage({1, 1, 4, 4});
  s.compositor->damage({50, 60, 4, 4});
  s.compositor->prepare_damage();
  EXPECT_EQ(s.compositor->damage_list().size(), 1u);
  paints = 0;
  s.render();
  EXPECT_EQ(paints, 1);
  s.compositor->pop_overlay();
  EXPECT_EQ(s.compositor->damage_list(), (std::vector<PixelRect>{{0, 0, 100, 100}}));
}

TEST(Compositor, PagesHideTheirControlsAndDamageTheirRegion) {
  Scene s;
  s.render();
  EXPECT_FALSE(s.compositor->needs_paint(2));  // page 1 is not shown
  // Selecting the page already shown damages nothing; switching damages just the group's region.
  s.compositor->set_page(0, 0);
  EXPECT_FALSE(s.compositor->has_damage());
  s.compositor->set_page(0, 1);
  EXPECT_EQ(s.compositor->damage_list(), (std::vector<PixelRect>{{100, 0, 100, 100}}));
  EXPECT_TRUE(s.compositor->needs_paint(2));
  // The knob lies outside that region, so it needs no repaint.
  EXPECT_FALSE(s.compositor->needs_paint(0));
  s.render();
  const PixelRect fader = s.device(2);
  EXPECT_NE(s.frame->pixel(fader.x + fader.width / 2, fader.y + fader.height / 2), (C8{32, 32, 36, 255}));
  EXPECT_EQ(tab_controls(s.faceplate, 0).size(), 0u);
  EXPECT_TRUE(tab_controls(s.faceplate, 7).empty());
  // Page groups are found by name; an unknown name gives no index.
  EXPECT_EQ(find_page_group(s.faceplate, "main"), std::uint16_t{0});
  EXPECT_FALSE(find_page_group(s.faceplate, "side"));
}

TEST(Compositor, APageWaitingForANamedAssetIsRebuiltWhenTheAssetArrives) {
  Scene s;
  s.faceplate.page_groups[0].pages[0].kind = ImageSourceKind::named;
  // Page 0 now waits for a named asset the thread's store does not yet hold.
  s.faceplate.page_groups[0].pages[0].variants = {ScaledImage::named(1.0f, "compositor-test-page")};
  s.render();
  EXPECT_EQ(s.frame->pixel(150, 95), (C8{32, 32, 36, 255}));  // the stand-in colour
  // While the asset is missing, preparing damage adds nothing.
  s.compositor->prepare_damage();
  EXPECT_FALSE(s.compositor->has_damage());
  raster::Pixmap page = *raster::Pixmap::create(200, 100);
  page.fill(raster::Color::from_rgba8(0, 200, 0, 255));
  (*AssetStore::for_thread()->try_borrow())->insert("compositor-test-page", *raster::encode_png(page.as_ref()));
  // After the PNG goes into the thread's asset store, the next prepare_damage damages only the
  // page region.
  s.compositor->prepare_damage();
  EXPECT_EQ(s.compositor->damage_list(), (std::vector<PixelRect>{{100, 0, 100, 100}}));
  s.render();
  EXPECT_EQ(s.frame->pixel(150, 95), (C8{0, 200, 0, 255}));
  EXPECT_EQ(s.frame->pixel(50, 95), (C8{32, 32, 36, 255}));  // outside the region: backdrop
}

TEST(Compositor, CornerLabelBoxAndPixelText) {
  Scene s(2.0f);
  s.render();
  s.compositor->set_corner_label("v0.1");
  // 6 + 15 x 1.5 = 28.5 wide from x 4, 13.5 high from 100 - 17.5, at scale 2.
  EXPECT_EQ(s.compositor->damage_list(), (std::vector<PixelRect>{{8, 165, 57, 27}}));
  s.render();
  // The box is black at 200/255 over (32, 32, 36); the 'v' top-left cell lit in (230, 230, 230).
  EXPECT_EQ(s.frame->pixel(10, 167), (C8{7, 7, 8, 255}));
  EXPECT_EQ(s.frame->pixel(15, 172), (C8{230, 230, 230, 255}));
  s.compositor->set_corner_label("v0.1");
  EXPECT_FALSE(s.compositor->has_damage());
  s.compositor->set_corner_label(std::string("\xFF\xFE"));  // invalid UTF-8 counts two characters, draws blank
  s.render();
  s.compositor->set_corner_label(std::nullopt);
  s.render();
  EXPECT_EQ(s.frame->pixel(15, 172), (C8{32, 32, 36, 255}));
}

TEST(Compositor, EdgeDamageRendersWithAClippedMarginAndWritesOnlyItself) {
  Scene s;
  s.render();
  std::memset(s.frame->bytes().data(), 0, s.frame->bytes().size());
  // With the frame zeroed, a 3 x 2 corner damage must write alpha 255 only inside it; the
  // neighbouring pixels up to 5 x 4 stay 0, so rendering writes nothing outside the damaged
  // rectangle.
  s.compositor->damage({0, 0, 3, 2});
  s.render();
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 5; ++x)
      EXPECT_EQ(s.frame->pixel(x, y).a, (x < 3 && y < 2) ? 255 : 0) << x << "," << y;
}

}  // namespace
}  // namespace mosswork
