/*
 * Builds preview images of the three pages at a given zoom by compositing the generated pictures
 * rather than drawing pages anew. Composer draws each needed picture frame once at a stored scale
 * of 1, 1.5 or 2, chosen from the zoom. It caches each frame by set name and frame number, then
 * blits it through a transform that turns stored pixels back into design units and applies the
 * zoom. compose lays down the backdrop, then the page's main picture clipped to the panel area,
 * then every control on that page or on all pages, each in a sample state picked from its place in
 * the list. compose moves the target out, so each Composer serves one call; compose_page makes a
 * fresh one, and write_previews writes all nine page and zoom pairs as PNG files.
 */
#include "product/artwork/preview.h"

#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

#include "product/artwork/canvas.h"
#include "product/artwork/controls.h"
#include "product/artwork/generate.h"
#include "raster/draw.h"
#include "raster/paint.h"
#include "raster/png.h"
#include "support/convert.h"
#include "support/fatal.h"

namespace korvo::artwork {

namespace raster = mosswork::raster;
using raster::Transform;

namespace {

class Composer {
 public:
  // The stored scale is the smallest of 1, 1.5 and 2 not below the zoom, so 1.25 uses 1.5 and 2
  // uses 2. The target covers the 1060 by 586 design area in device pixels.
  Composer(float zoom)
      : zoom_(zoom), stored_(zoom <= 1.0f ? 1.0f : zoom <= 1.5f ? 1.5f : 2.0f),
        target_([&] {
          const auto [w, h] = device_size(1060.0f, 586.0f, zoom);
          return std::move(*raster::Pixmap::create(w, h));
        }()) {}

  // Draws a frame on its first request and returns the cached copy afterwards. std::map nodes do
  // not move, so a returned reference stays valid as more frames are added.
  const raster::Pixmap& image(std::string_view set, std::uint32_t frame) {
    const auto key = std::make_tuple(std::string(set), frame);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, draw_picture(picture_set(set), frame, stored_)).first;
    return it->second;
  }

  // Blits a frame at design position (x, y), optionally turned about (cx, cy).
  void blit(std::string_view set, std::uint32_t frame, float x, float y, float turn = 0.0f, float cx = 0.0f,
            float cy = 0.0f, std::optional<raster::IntRect> clip = std::nullopt) {
    // Applied to a point, the steps run in reverse: shrink stored pixels to design units, move to
    // (x, y), optionally turn about (cx, cy), then zoom. E.g. a 45-pixel frame stored at 1.5
    // covers 30 design units, which is 37.5 device pixels at zoom 1.25.
    Transform t = Transform::from_scale(zoom_, zoom_);
    if (turn != 0.0f) t = t.pre_concat(Transform::from_rotate_at(turn, cx, cy));
    t = t.pre_translate(x, y).pre_scale(1.0f / stored_, 1.0f / stored_);
    raster::draw_pixmap(target_.as_mut(), 0, 0, image(set, frame).as_ref(),
                        {1.0f, raster::BlendMode::source_over, raster::FilterQuality::bicubic}, t, clip);
  }

  void control(const Control& c, int page, int index) {
    const auto& r = c.rect;
    switch (c.kind) {
      case Kind::knob: {
        // Knob values cycle through 0.3, 0.4, 0.5, 0.6 and 0.7 by list position.
        const float v = 0.5f + 0.1f * static_cast<float>(index % 5 - 2);
        const float angle = (v - 0.5f) * 270.0f;
        // Frames 1 to 8 are picked by where the angle falls within a 15-degree period. E.g. index
        // 0 gives v 0.3 and angle -54; fmod gives -9, which wraps to 6, and 6/15*8 = 3.2 rounds to
        // 3, so frame 4 is used. Frame 0 is then drawn turned by the full angle about the knob's
        // centre.
        float phase = std::fmod(angle, 15.0f);
        if (phase < 0.0f) phase += 15.0f;
        const int body = mosswork::saturating_round<int>(phase / 15.0f * 8.0f) % 8 + 1;
        blit(c.skin, static_cast<std::uint32_t>(body), r.x, r.y);
        blit(c.skin, 0, r.x, r.y, angle, r.x + r.w / 2.0f, r.y + r.h / 2.0f);
        break;
      }
      case Kind::fader: {
        // Fader values cycle from 0.35 to 0.75. top is the cap's upper edge: the same geometry as
        // fader_value_y, less half a cap.
        const float v = 0.35f + 0.1f * static_cast<float>(index % 5);
        const float cap = std::min(0.6f * r.w, 0.25f * r.h);
        const float top = (1.0f - v) * std::max(r.h - cap, 1.0f) + r.y;
        blit(c.skin, 0, r.x, r.y);
        const float lit = top + cap / 2.0f;
        // Frame 1 is painted as a pattern anchored at the control's corner, so it lines up with
        // frame 0. Only the part from the cap centre down to the bottom shows.
        raster::Pattern pattern{image(c.skin, 1).as_ref(), raster::FilterQuality::bilinear, 1.0f,
                                Transform::from_translate(r.x, r.y).pre_scale(1.0f / stored_, 1.0f / stored_)};
        raster::Paint paint;
        paint.shader = pattern;
        raster::fill_rect(target_.as_mut(), {r.x, lit, r.w, r.y + r.h - lit}, paint,
                          Transform::from_scale(zoom_, zoom_));
        // Every seventh fader shows the dimmed cap.
        blit(c.skin, index % 7 == 3 ? 3 : 2, r.x, top);
        break;
      }
      case Kind::tab:
        // A tab shows its lit frame when its id is main_ followed by the page being composed.
        blit(c.skin, c.id == "main_" + std::to_string(page) ? 1 : 0, r.x, r.y);
        break;
      case Kind::radio:
        blit(c.skin, c.id.back() == '1' ? 1 : 0, r.x, r.y);
        break;
      case Kind::button:
      case Kind::toggle:
        // Every third control by list position is shown lit.
        blit(c.skin, index % 3 == 0 ? 1 : 0, r.x, r.y);
        break;
      case Kind::preset:
        preset_field(r);
        break;
      default:
        break;
    }
  }

  // A stand-in for the live preset field the editor draws.
  void preset_field(raster::Rect r) {
    const Transform t = Transform::from_scale(zoom_, zoom_);
    raster::Paint body = raster::Paint::solid(rgb(24, 24, 27));
    raster::fill_path(target_.as_mut(), rounded_rect(r, 3.0f), body, t);
    raster::Stroke s;
    // A width of 1/zoom makes the outline one device pixel wide.
    s.width = 1.0f / zoom_;
    raster::stroke_path(target_.as_mut(), rounded_rect(r, 3.0f), raster::Paint::solid(rgb(220, 220, 220, 90 / 255.0f)),
                        s, t);
    auto engine = mosswork::TextEngine::for_thread();
    engine.draw(target_.as_mut(), "Init Patch", r.x + 8.0f, r.y + 12.5f, {engine.font, rgb(237, 237, 237), 11.0f}, t);
  }

  raster::Pixmap compose(int page) {
    blit("backdrop", 0, 0.0f, 0.0f);
    // The clip is the design area from (10, 88) out to 1050 and 576, in device pixels. The origin
    // is floored and the far values rounded up, so no edge pixel is lost.
    const raster::IntRect region{mosswork::saturating_floor<std::int32_t>(10.0f * zoom_),
                                 mosswork::saturating_floor<std::int32_t>(88.0f * zoom_),
                                 static_cast<std::int32_t>(std::ceil(1050.0f * zoom_)),
                                 static_cast<std::int32_t>(std::ceil(576.0f * zoom_))};
    blit("main", static_cast<std::uint32_t>(page), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, region);
    // index counts every control, including those not drawn, so a control shared by all pages gets
    // the same sample state on each page.
    int index = 0;
    for (const auto& c : controls()) {
      if (c.page == -1 || c.page == page) control(c, page, index);
      ++index;
    }
    return std::move(target_);
  }

 private:
  float zoom_;
  float stored_;
  raster::Pixmap target_;
  std::map<std::tuple<std::string, std::uint32_t>, raster::Pixmap> cache_;
};

}  // namespace

raster::Pixmap compose_page(int page, float zoom) { return Composer(zoom).compose(page); }

std::expected<int, std::string> write_previews(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
  int written = 0;
  for (const float zoom : {1.0f, 1.25f, 2.0f}) {
    for (int page = 0; page < 3; ++page) {
      const auto pixmap = compose_page(page, zoom);
      const auto png = raster::encode_png(pixmap.as_ref());
      if (!png) return std::unexpected(png.error());
      // zoom_text names only the three listed zooms; any other value would be named 2.
      const std::string zoom_text = zoom == 1.0f ? "1" : zoom == 1.25f ? "1.25" : "2";
      const auto path = folder / ("page-" + std::to_string(page) + "@" + zoom_text + ".png");
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
      // The stream is checked after writing. The first failure returns its message and leaves
      // earlier files in place.
      if (!out) return std::unexpected("cannot write " + path.string());
      ++written;
    }
  }
  return written;
}

}  // namespace korvo::artwork
