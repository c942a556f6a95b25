/*
 * Builds per-scale lookup tables for the scope's glowing trace and paints the trace pixel by
 * pixel. prepare() samples the line's cross-section at 16 steps per device pixel and blurs it into
 * a halo profile; it blurs a step the same way into the fade used at the trace's ends. prepare()
 * must run before draw(), which reads those tables and reach. draw() walks the area column by
 * column, keeps a sliding window of segments within reach, takes each pixel's nearest distance to
 * the polyline and blends the halo and solid core toward the colour.
 */
#include "product/live/glow.h"

#include <algorithm>
#include <cmath>

namespace korvo {
namespace {

constexpr float steps_per_px = 16.0f;

// Three passes of a box of 2r + 1 samples; samples outside the list count as 0.
std::vector<double> blur3(std::vector<double> v, std::size_t r) {
  std::vector<double> out(v.size());
  // The divisor stays 2r + 1 even near the ends, which is what makes the missing samples count as
  // zero.
  const double width = static_cast<double>(2 * r + 1);
  for (int pass = 0; pass < 3; ++pass) {
    // Prefix sums keep each pass linear in the list's length.
    std::vector<double> prefix(v.size() + 1, 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) prefix[i + 1] = prefix[i] + v[i];
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::size_t lo = i >= r ? i - r : 0;
      const std::size_t hi = std::min(v.size(), i + r + 1);
      out[i] = (prefix[hi] - prefix[lo]) / width;
    }
    // After the swap v holds this pass's result; out keeps the older values, which the next pass
    // fully overwrites.
    v.swap(out);
  }
  return v;
}

// The fade table's value at `px` device pixels into the trace (negative:
// outside it).
float fade_at(const std::vector<float>& fade, float px) {
  // Sixteen table steps per pixel, so 0.5 px reads entry 8.
  const float index = std::floor(steps_per_px * px);
  if (index < 0.0f) return fade.front();
  // Past the table the step has fully risen, so the interior of the trace glows at full strength.
  if (index >= static_cast<float>(fade.size())) return 1.0f;
  return fade[static_cast<std::size_t>(index)];
}

std::uint8_t blend_byte(std::uint8_t byte, float target, float glow, float core) {
  const float c = static_cast<float>(byte);
  // A two-stage blend: first the halo moves the byte toward the colour by glow, then the core
  // moves it the rest of the way by core. A core of 1 gives exactly the colour, and for alpha that
  // colour value is 255.
  const float c1 = c + (target - c) * glow;
  return static_cast<std::uint8_t>(std::clamp(std::round(c1 + (target - c1) * core), 0.0f, 255.0f));
}

}  // namespace

void GlowCache::prepare(float s) {
  if (valid && scale == s) return;
  // The blur radius is 2 device pixels per unit of scale and at least 1, so scale 1 gives 2 px and
  // r = 32 table steps.
  const long blur_px = std::max(1L, std::lround(2.0f * s));
  const double half_width = 1.25 * s;
  const auto r = static_cast<std::size_t>(steps_per_px * static_cast<float>(blur_px));

  // The line with a half-pixel soft edge, blurred into the halo.
  const auto n =
      static_cast<std::size_t>(std::floor(32.0 * (3.0 * static_cast<double>(blur_px) + half_width + 2.0))) + 1;
  const std::size_t centre = n / 2;
  std::vector<double> base(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double from_centre = std::fabs(static_cast<double>(i) - static_cast<double>(centre)) / steps_per_px;
    // The sample is 1 within half_width of the centre and falls linearly to 0 over the next pixel.
    base[i] = std::clamp(half_width + 0.5 - from_centre, 0.0, 1.0);
  }
  const std::vector<double> halo = blur3(std::move(base), r);
  profile.clear();
  // Only the half from the centre outward is kept, since draw() looks it up by distance. The halo
  // is scaled by 1.2 and capped at 0.4.
  for (std::size_t j = 0; centre + j < n; ++j)
    profile.push_back(static_cast<float>(std::min(1.2 * halo[centre + j], 0.4)));
  while (!profile.empty() && profile.back() * 255.0f < 0.5f) profile.pop_back();
  const float last_index = profile.empty() ? 0.0f : static_cast<float>(profile.size() - 1);
  // Reach is never below the core's half width plus its soft edge and margin, so the core is drawn
  // even when the halo is short.
  reach = std::max(0.75f * s + 1.0f, last_index / steps_per_px);

  // A step blurred the same way: the glow fades in over the trace's ends.
  std::vector<double> step(9 * r + 1, 0.0);
  std::fill(step.begin() + static_cast<std::ptrdiff_t>(3 * r), step.end(), 1.0);
  const std::vector<double> smooth = blur3(std::move(step), r);
  fade.assign(smooth.begin(), smooth.begin() + static_cast<std::ptrdiff_t>(6 * r + 1));
  // At a trace end the lookup lands on index 3r, where the blurred step sits at its midpoint.
  // About 3 blur radii inside the trace the glow reaches full strength.
  fade_offset = static_cast<float>(3 * r) / steps_per_px;

  core_half_width = 0.75f * s;
  valid = true;
  scale = s;
}

void GlowCache::draw(mosswork::raster::PixmapMut target, const mosswork::raster::IntRect& area, std::uint8_t r,
                     std::uint8_t g, std::uint8_t b) {
  segments.clear();
  if (points.size() < 2 || area.empty()) return;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const mosswork::raster::Point p = points[i], q = points[i + 1];
    const float dx = q.x - p.x, dy = q.y - p.y;
    // The squared length has a floor, so a repeated point gives a zero step and t = 0, which
    // measures the distance to the point itself. Each band is the segment's rows widened by reach.
    segments.push_back({p.x, p.y, dx, dy, 1.0f / std::max(dx * dx + dy * dy, 1e-12f), std::min(p.y, q.y) - reach,
                        std::max(p.y, q.y) + reach});
  }
  const float first_x = points.front().x, last_x = points.back().x;
  const float colour[4] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 255.0f};
  const float profile_end = static_cast<float>(profile.size());

  // Points run left to right, so the segments near a column form one sliding
  // range.
  std::size_t lo = 0, hi = 0;
  for (std::int32_t column = area.left; column < area.right; ++column) {
    const float px = static_cast<float>(column) + 0.5f;
    while (lo < segments.size() && std::max(segments[lo].x, segments[lo].x + segments[lo].dx) <= px - reach) ++lo;
    // Keeps the window from starting behind its own end once lo passes hi.
    hi = std::max(hi, lo);
    while (hi < segments.size() && std::min(segments[hi].x, segments[hi].x + segments[hi].dx) < px + reach) ++hi;
    if (lo >= hi) continue;
    float band_top = segments[lo].band_top, band_bottom = segments[lo].band_bottom;
    for (std::size_t k = lo + 1; k < hi; ++k) {
      band_top = std::min(band_top, segments[k].band_top);
      band_bottom = std::max(band_bottom, segments[k].band_bottom);
    }
    // Only rows inside the union of the window's bands, clipped to area, are visited.
    const auto row_begin = std::max(area.top, static_cast<std::int32_t>(std::floor(band_top)));
    const auto row_end = std::min(area.bottom, static_cast<std::int32_t>(std::ceil(band_bottom)));
    const float f_start = fade_at(fade, px - first_x + fade_offset);
    const float f_end = fade_at(fade, last_x - px + fade_offset);
    // The core is cut off at the trace's ends with a half-pixel soft edge; a pixel centred on an
    // end point gets 0.5.
    const float end_cover = std::clamp(px - first_x + 0.5f, 0.0f, 1.0f) * std::clamp(last_x - px + 0.5f, 0.0f, 1.0f);
    for (std::int32_t row = row_begin; row < row_end; ++row) {
      const float py = static_cast<float>(row) + 0.5f;
      float d2 = INFINITY;
      for (std::size_t k = lo; k < hi; ++k) {
        const GlowSegment& s = segments[k];
        const float ox = px - s.x, oy = py - s.y;
        const float t = std::clamp((ox * s.dx + oy * s.dy) * s.inv_len2, 0.0f, 1.0f);
        const float ex = ox - t * s.dx, ey = oy - t * s.dy;
        d2 = std::min(d2, ex * ex + ey * ey);
      }
      const float d = std::sqrt(d2);
      // The negated test also skips a NaN distance.
      if (!(d < reach)) continue;
      const float index = std::floor(steps_per_px * d);
      const float glow = (index < profile_end ? profile[static_cast<std::size_t>(index)] : 0.0f) * f_start * f_end;
      const float core = std::clamp(core_half_width + 0.5f - d, 0.0f, 1.0f) * end_cover;
      std::uint8_t* pixel =
          target.row(static_cast<std::uint32_t>(row)) + std::size_t{4} * static_cast<std::uint32_t>(column);
      for (int c = 0; c < 4; ++c) pixel[c] = blend_byte(pixel[c], colour[c], glow, core);
    }
  }
}

}  // namespace korvo
