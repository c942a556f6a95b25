/*
 * Draws the probe's generated skins. make_skin picks the frames for a skin name and describes each
 * one as a drawing lambda in design units. draw_frame renders that lambda at scales 1, 1.5 and 2,
 * encodes each picture as PNG and adds it to the frame as an embedded variant. The PNG bytes stay
 * in the caller's deque, where push_back leaves earlier elements in place. draw_label and
 * draw_panel are helpers that draw centred text and a rounded outlined panel through the same
 * transform.
 */
#include "probe_art.h"

#include <cmath>
#include <numbers>

#include "mosswork-core/raster_cache.h"
#include "mosswork-core/vector_widgets.h"
#include "mosswork-text/text.h"
#include "raster/draw.h"
#include "raster/png.h"
#include "support/fatal.h"

namespace mosswork::probe {

namespace {

using raster::Color;

// Alpha defaults to opaque.
Color rgba(int r, int g, int b, int a = 255) {
  return Color::from_rgba8(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                           static_cast<std::uint8_t>(a));
}

// A path that failed to build is skipped, so nothing is drawn for it.
void fill(raster::PixmapMut p, const std::optional<raster::Path>& path, Color c, const raster::Transform& t) {
  if (path) raster::fill_path(p, *path, raster::Paint::solid(c), t);
}

void line(raster::PixmapMut p, raster::Point a, raster::Point b, float width, Color c, const raster::Transform& t) {
  raster::PathBuilder pb;
  pb.move_to(a.x, a.y);
  pb.line_to(b.x, b.y);
  if (auto path = pb.finish())
    raster::stroke_path(p, *path, raster::Paint::solid(c), raster::Stroke{width, 4.0f, raster::LineCap::round}, t);
}

// Angles run clockwise from twelve o'clock, since y grows downward: 0 degrees gives (cx, cy - r)
// and 90 degrees gives (cx + r, cy).
raster::Point polar(float cx, float cy, float r, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

}  // namespace

SkinFrame draw_frame(float width, float height, const Drawing& draw, std::deque<std::vector<std::uint8_t>>& pngs) {
  SkinFrame frame;
  frame.width = width;
  frame.height = height;
  for (float scale : {1.0f, 1.5f, 2.0f}) {
    const auto [w, h] = RasterCache::device_size(frame, scale);
    auto pixmap = raster::Pixmap::create(w, h);
    if (!pixmap) fatal("a probe picture of impossible size");
    // The transform scales x and y separately to the rounded device size, so rounding does not
    // shift the drawing against the picture's edges.
    draw(pixmap->as_mut(), raster::Transform::from_scale(static_cast<float>(w) / width, static_cast<float>(h) / height));
    auto png = raster::encode_png(pixmap->as_ref());
    if (!png) fatal("a probe picture did not encode: " + png.error());
    pngs.push_back(std::move(*png));
    frame.variants.push_back(ScaledImage::embedded(scale, pngs.back()));
  }
  return frame;
}

// The text is centred on centre_x by measuring it at the transform's x scale and starting half
// that width to the left.
void draw_label(raster::PixmapMut target, const raster::Transform& t, std::string_view text, float centre_x,
                float baseline, float size, Color colour) {
  const TextEngine engine = TextEngine::for_thread();
  const float width = engine.width(text, size, t.sx);
  engine.draw(target, text, centre_x - width / 2.0f, baseline, TextStyle{engine.font, colour, size}, t);
}

void draw_panel(raster::PixmapMut target, const raster::Transform& t, const DesignRect& rect, Color fill_colour,
                Color outline) {
  const auto path = rounded_rect_path(rect, 6.0f);
  fill(target, path, fill_colour, t);
  if (path) raster::stroke_path(target, *path, raster::Paint::solid(outline), raster::Stroke{1.0f}, t);
}

Skin make_skin(std::string_view name, float w, float h, std::deque<std::vector<std::uint8_t>>& pngs) {
  Skin skin;
  skin.name = std::string(name);
  // The centre and r, half the shorter side, size every circular drawing below.
  const float cx = w / 2, cy = h / 2, r = std::fmin(w, h) / 2;
  const auto add = [&](float fw, float fh, Drawing d) { skin.frames.push_back(draw_frame(fw, fh, d, pngs)); };
  // knob9 has nine frames: a pointer line pointing up, then eight bodies whose grip notches turn
  // by eighths of the 15-degree step.
  if (name == "knob9") {
    skin.step = 15.0f;
    add(w, h, [=](raster::PixmapMut p, const raster::Transform& t) {
      line(p, polar(cx, cy, 0.2f * r, 0), polar(cx, cy, 0.62f * r, 0), 0.1f * r, rgba(255, 154, 46), t);
    });
    for (int k = 0; k < 8; ++k)
      add(w, h, [=](raster::PixmapMut p, const raster::Transform& t) {
        fill(p, raster::PathBuilder::from_circle(cx, cy, 0.86f * r), rgba(20, 20, 23), t);
        fill(p, raster::PathBuilder::from_circle(cx, cy, 0.78f * r), rgba(62, 62, 70), t);
        // Grip notches every 15 degrees, turned by this phase's share of one step.
        const float phase = 15.0f * static_cast<float>(k) / 8.0f;
        for (int n = 0; n < 24; ++n) line(p, polar(cx, cy, 0.66f * r, phase + 15.0f * n), polar(cx, cy, 0.76f * r, phase + 15.0f * n), 0.05f * r, rgba(40, 40, 46), t);
      });
  } else if (name == "fader4") {
    // fader4 has four frames: a dark slot, a lit slot, and two caps of height 0.6 w, a light one
    // and a dark one.
    const float cap = 0.6f * w;
    const auto slot = [=](Color c) {
      return [=](raster::PixmapMut p, const raster::Transform& t) {
        // The slot runs from cap / 2 to h - cap / 2 and is 0.24 w wide around the centre line.
        fill(p, rounded_rect_path({cx - 0.12f * w, cap / 2, 0.24f * w, h - cap}, 3), c, t);
      };
    };
    add(w, h, slot(rgba(18, 18, 20)));
    add(w, h, slot(rgba(255, 154, 46)));
    for (Color c : {rgba(190, 190, 198), rgba(96, 96, 102)})
      add(w, cap, [=](raster::PixmapMut p, const raster::Transform& t) {
        fill(p, rounded_rect_path({0, 0, w, cap}, 3), c, t);
        fill(p, raster::PathBuilder::from_rect({0.1f * w, cap / 2 - 0.75f, 0.8f * w, 1.5f}), rgba(30, 30, 34), t);
      });
  } else if (name == "switch2") {
    // switch2 has two frames, a dim lamp and a lit lamp on the same body.
    for (Color lamp : {rgba(60, 40, 30), rgba(255, 154, 46)})
      add(w, h, [=](raster::PixmapMut p, const raster::Transform& t) {
        fill(p, rounded_rect_path({1, 1, w - 2, h - 2}, 5), rgba(52, 52, 58), t);
        fill(p, raster::PathBuilder::from_circle(cx, cy, 0.3f * r), lamp, t);
      });
  } else if (name == "tab4") {
    // tab4 frames come in the order (shown, on) = (0,0), (0,1), (1,0), (1,1): shown lightens the
    // body, and on lights the lamp near the right edge.
    for (int shown = 0; shown < 2; ++shown)
      for (int on = 0; on < 2; ++on)
        add(w, h, [=](raster::PixmapMut p, const raster::Transform& t) {
          const auto body = rounded_rect_path({0.5f, 0.5f, w - 1, h - 1}, 4);
          fill(p, body, shown ? rgba(84, 84, 96) : rgba(44, 44, 50), t);
          if (body) raster::stroke_path(p, *body, raster::Paint::solid(rgba(120, 120, 132)), raster::Stroke{1.0f}, t);
          fill(p, raster::PathBuilder::from_circle(w - 0.35f * h, cy, 0.15f * h), on ? rgba(255, 154, 46) : rgba(20, 20, 20), t);
        });
  }
  // Any other name gives a skin with no frames.
  return skin;
}

}  // namespace mosswork::probe
