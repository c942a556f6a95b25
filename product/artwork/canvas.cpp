/*
 * Draws artwork onto an owned pixmap in logical units that one scale transform maps to device
 * pixels. Free helpers build rounded rectangles, circles and polar points; Canvas fills, strokes,
 * gradients, shadows and text through that transform. Shadows share one path: coverage renders a
 * path's alpha into a device-space box, blur_alpha softens it with box passes, and composite_mask
 * blends it source-over onto the pixmap. Geometry that cannot become a path or pixmap stops the
 * process through fatal instead of drawing nothing.
 */
#include "product/artwork/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster/draw.h"
#include "raster/paint.h"
#include "support/convert.h"
#include "support/fatal.h"

namespace korvo::artwork {

namespace raster = mosswork::raster;
using raster::IntRect;
using raster::Transform;

Path rounded_rect(Rect r, float radius) {
  // Radius clamped to half the shorter side and never below zero: a 30 by 10 rectangle asked for
  // radius 8 gets 5.
  const float rr = std::max(0.0f, std::min({radius, r.w / 2.0f, r.h / 2.0f}));
  PathBuilder pb;
  pb.move_to(r.x + rr, r.y);
  pb.line_to(r.x + r.w - rr, r.y);
  // Each corner is a quadratic curve whose control point is the rectangle's own corner.
  pb.quad_to(r.x + r.w, r.y, r.x + r.w, r.y + rr);
  pb.line_to(r.x + r.w, r.y + r.h - rr);
  pb.quad_to(r.x + r.w, r.y + r.h, r.x + r.w - rr, r.y + r.h);
  pb.line_to(r.x + rr, r.y + r.h);
  pb.quad_to(r.x, r.y + r.h, r.x, r.y + r.h - rr);
  pb.line_to(r.x, r.y + rr);
  pb.quad_to(r.x, r.y, r.x + rr, r.y);
  pb.close();
  auto path = pb.finish();
  // A rectangle the builder cannot finish, such as one with zero size, stops the process.
  if (!path) mosswork::fatal("artwork: a rectangle has no area");
  return std::move(*path);
}

Path circle(float cx, float cy, float r) {
  auto path = PathBuilder::from_circle(cx, cy, r);
  if (!path) mosswork::fatal("artwork: a circle has no area");
  return std::move(*path);
}

// Degrees run clockwise from straight up with y pointing down: 0 gives (cx, cy - r), 90 gives (cx
// + r, cy).
raster::Point polar(float cx, float cy, float r, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// The pixmap is made in the initializer, so a size it refuses stops the process before the canvas
// exists.
Canvas::Canvas(std::uint32_t width, std::uint32_t height, float scale)
    : pixmap_([&] {
        auto p = Pixmap::create(width, height);
        if (!p) mosswork::fatal("artwork: a picture has no valid size");
        return std::move(*p);
      }()),
      scale_(scale),
      text_(mosswork::TextEngine::for_thread()) {}

Transform Canvas::transform() const { return Transform::from_scale(scale_, scale_); }

// Rounds to the nearest device pixel: at scale 2, 637.3 becomes round(1274.6) / 2 = 637.5.
float Canvas::snap(float v) const { return std::round(v * scale_) / scale_; }

void Canvas::fill(const Path& path, Color color) {
  raster::fill_path(pixmap_.as_mut(), path, raster::Paint::solid(color), transform());
}

void Canvas::fill_vertical(const Path& path, float y0, float y1, Color top, Color bottom) {
  // A one-pixel-wide ramp stretched over the span; its end pixels repeat beyond it.
  constexpr std::uint32_t steps = 256;
  // The ramp is 1 by 256 pixels; each row holds one blend step.
  auto ramp = Pixmap::create(1, steps);
  if (!ramp) mosswork::fatal("artwork: no gradient ramp");
  for (std::uint32_t i = 0; i < steps; ++i) {
    // Samples at row centres, so the first row is slightly past top and the last slightly before
    // bottom.
    const float t = (static_cast<float>(i) + 0.5f) / steps;
    const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                  top.a + (bottom.a - top.a) * t};
    // Pixmap bytes are premultiplied RGBA, four per pixel.
    const auto p = c.premultiply();
    std::uint8_t* px = ramp->bytes().data() + std::size_t{i} * 4;
    px[0] = p.r, px[1] = p.g, px[2] = p.b, px[3] = p.a;
  }
  raster::Pattern pattern{ramp->as_ref(), raster::FilterQuality::bilinear, 1.0f,
                          Transform::from_row(1.0f, 0.0f, 0.0f, (y1 - y0) / steps, 0.0f, y0)};
  raster::Paint paint;
  paint.shader = pattern;
  raster::fill_path(pixmap_.as_mut(), path, paint, transform());
}

void Canvas::stroke(const Path& path, Color color, float width, bool round_caps) {
  raster::Stroke s;
  s.width = width;
  // Round caps come with round joins; otherwise butt caps with miter joins.
  s.line_cap = round_caps ? raster::LineCap::round : raster::LineCap::butt;
  s.line_join = round_caps ? raster::LineJoin::round : raster::LineJoin::miter;
  raster::stroke_path(pixmap_.as_mut(), path, raster::Paint::solid(color), s, transform());
}

void Canvas::line(float x0, float y0, float x1, float y1, Color color, float width, bool round_caps) {
  PathBuilder pb;
  pb.move_to(x0, y0);
  pb.line_to(x1, y1);
  // A line the builder cannot finish draws nothing rather than stopping the process.
  if (auto path = pb.finish()) stroke(*path, color, width, round_caps);
}

Pixmap Canvas::coverage(const Path& path, const Transform& t, IntRect box) const {
  auto mask = Pixmap::create(static_cast<std::uint32_t>(box.right - box.left),
                             static_cast<std::uint32_t>(box.bottom - box.top));
  if (!mask) mosswork::fatal("artwork: no shadow mask");
  raster::fill_path(mask->as_mut(), path, raster::Paint::solid(Color::white()),
                    t.post_translate(static_cast<float>(-box.left), static_cast<float>(-box.top)));
  return std::move(*mask);
}

namespace {

// Three box passes in each direction approximate a Gaussian; the alpha channel only.
void blur_alpha(Pixmap& mask, int radius) {
  // Radius below 1 leaves the mask unchanged.
  if (radius < 1) return;
  const int w = static_cast<int>(mask.width()), h = static_cast<int>(mask.height());
  // Each row or column is copied here first, because the pass writes its results back in place
  // while the window still reads the old values.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  // A sliding-window mean of width 2 * radius + 1, with zeros beyond both ends of the line.
  auto pass = [&](int count, int length, auto&& at) {
    for (int c = 0; c < count; ++c) {
      for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(c, i);
      std::uint32_t sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[static_cast<std::size_t>(i)] : 0;
      const std::uint32_t div = static_cast<std::uint32_t>(2 * radius + 1);
      for (int i = 0; i < length; ++i) {
        // Adds half the divisor so the division rounds to nearest.
        at(c, i) = (sum + div / 2) / div;
        // Slides the window: the sample leaving on the left is dropped, the one entering on the
        // right is added.
        const int out = i - radius, in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
        if (in < length) sum += line[static_cast<std::size_t>(in)];
      }
    }
  };
  std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Alpha times 256 keeps fractional precision between passes; even 255 * 256 summed over a wide
  // window stays far below 2^32.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = mask.bytes()[i * 4 + 3] * 256u;
  for (int k = 0; k < 3; ++k) {
    pass(h, w, [&](int row, int i) -> std::uint32_t& { return a[static_cast<std::size_t>(row * w + i)]; });
    pass(w, h, [&](int col, int i) -> std::uint32_t& { return a[static_cast<std::size_t>(i * w + col)]; });
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Back to 8 bits, rounded and capped at 255.
    mask.bytes()[i * 4 + 3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (a[i] + 128) / 256));
  }
}

// Floor and ceil make the box cover the whole bounds plus margin: x 10, margin 4, scale 1.5 gives
// a left edge of floor(9) = 9.
IntRect device_box(Rect bounds, float scale, float margin) {
  return {static_cast<std::int32_t>(std::floor((bounds.x - margin) * scale)),
          static_cast<std::int32_t>(std::floor((bounds.y - margin) * scale)),
          static_cast<std::int32_t>(std::ceil((bounds.x + bounds.w + margin) * scale)),
          static_cast<std::int32_t>(std::ceil((bounds.y + bounds.h + margin) * scale))};
}

}  // namespace

void Canvas::composite_mask(const Pixmap& mask, IntRect box, Color color) {
  const auto target = pixmap_.as_mut();
  // Only the part on the pixmap is touched; the mask is still indexed from the unclipped box.
  const IntRect clipped = box.intersect(target.bounds());
  for (std::int32_t y = clipped.top; y < clipped.bottom; ++y) {
    for (std::int32_t x = clipped.left; x < clipped.right; ++x) {
      const std::uint8_t m = mask.bytes()[(std::size_t(y - box.top) * mask.width() + std::size_t(x - box.left)) * 4 + 3];
      if (m == 0) continue;
      // Mask coverage scales the colour's own alpha.
      const Color c = with_alpha(color, color.a * m / 255.0f);
      const auto s = c.premultiply();
      std::uint8_t* p = target.row(static_cast<std::uint32_t>(y)) + std::size_t(x) * 4;
      // Source-over on premultiplied bytes: destination times (255 - source alpha) / 255, plus the
      // source.
      const std::uint32_t inv = 255u - s.a;
      p[0] = static_cast<std::uint8_t>(s.r + raster::div255(p[0] * inv));
      p[1] = static_cast<std::uint8_t>(s.g + raster::div255(p[1] * inv));
      p[2] = static_cast<std::uint8_t>(s.b + raster::div255(p[2] * inv));
      p[3] = static_cast<std::uint8_t>(s.a + raster::div255(p[3] * inv));
    }
  }
}

void Canvas::drop_shadow(const Path& path, Color color, float blur, float dx, float dy) {
  const Rect b = path.bounds();
  // Room for the blur's reach, the offset and one more pixel: blur 1.5 with offset (0, 1) gives
  // 4.5 + 1 + 1 = 6.5.
  const float margin = 3.0f * blur + std::max(std::fabs(dx), std::fabs(dy)) + 1.0f;
  const IntRect box = device_box(b, scale_, margin);
  Pixmap mask = coverage(path, transform().pre_translate(dx, dy), box);
  // Box radius from blur in device pixels: blur 1.5 at scale 2 gives round(1.76) = 2.
  blur_alpha(mask, mosswork::saturating_round<int>(blur * scale_ / 1.7f));
  composite_mask(mask, box, color);
}

void Canvas::inner_shadow(const Path& path, Color color, float blur, float dx, float dy) {
  // A one-unit margin is enough because only what lies inside the unmoved shape shows.
  const IntRect box = device_box(path.bounds(), scale_, 1.0f);
  // Everything outside the moved shape casts; only what falls inside the shape shows.
  Pixmap cast = coverage(path, transform().pre_translate(dx, dy), box);
  // Inverting the moved shape's coverage makes everything outside it cast.
  for (std::size_t i = 0; i < cast.bytes().size(); i += 4) cast.bytes()[i + 3] = 255 - cast.bytes()[i + 3];
  blur_alpha(cast, mosswork::saturating_round<int>(blur * scale_ / 1.7f));
  const Pixmap inside = coverage(path, transform(), box);
  for (std::size_t i = 0; i < cast.bytes().size(); i += 4) {
    // Multiplying by the unmoved shape's coverage keeps only the shadow that falls inside it.
    cast.bytes()[i + 3] = static_cast<std::uint8_t>(raster::div255(cast.bytes()[i + 3] * inside.bytes()[i + 3]));
  }
  composite_mask(cast, box, color);
}

float Canvas::text_width(std::string_view s, float size, float tracking) const {
  // Untracked text is measured as one run.
  if (tracking == 0.0f) return text_.width(s, size, scale_);
  float w = 0.0f;
  // Tracked width is each character's width plus tracking, less the trailing tracking: "AB" at 1.2
  // gives wA + wB + 1.2.
  for (std::size_t i = 0; i < s.size(); ++i) w += text_.width(s.substr(i, 1), size, scale_) + tracking;
  // Empty text measures 0 rather than minus the tracking.
  return s.empty() ? 0.0f : w - tracking;
}

void Canvas::text(std::string_view s, float x, float baseline, float size, Color color, Align align, float tracking) {
  // Smaller text is not legible at zoom 1 on this dark face.
  if (size < type::LEGEND) mosswork::fatal("artwork: text below the legend size");
  const float w = text_width(s, size, tracking);
  // Centre and right alignment place x at the middle or right end of the measured width.
  float left = align == Align::left ? x : align == Align::centre ? x - w / 2.0f : x - w;
  // Left edge and baseline snap to device pixels so glyphs start on pixel boundaries.
  left = snap(left);
  const float base = snap(baseline);
  const mosswork::TextStyle style{text_.font, color, size};
  if (tracking == 0.0f) {
    text_.draw(pixmap_.as_mut(), s, left, base, style, transform());
    return;
  }
  // Tracked text is ASCII capitals: one character at a time.
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The x that draw returns, plus tracking, becomes the next character's left edge, matching
    // text_width's sum.
    left = text_.draw(pixmap_.as_mut(), s.substr(i, 1), left, base, style, transform()) + tracking;
  }
}

}  // namespace korvo::artwork
