/*
 * Turns linear channel peaks into dB meter readings with a falling level, a held then falling peak
 * and a silence floor, picks where a scope window starts, and paints both displays.
 * MeterState::update carries that state between calls and says whether anything shown moved; each
 * display widget borrows its shared values or samples only while it paints.
 */
#include "mosswork-core/telemetry.h"

#include <algorithm>
#include <cmath>

#include "raster/draw.h"
#include "support/fatal.h"

namespace mosswork {

namespace {

// Moved by 0.05 dB or more; staying at -inf is no move, leaving or reaching it is.
bool moved(float a, float b) {
  if (std::isinf(a) || std::isinf(b)) return a != b;
  return std::fabs(a - b) >= 0.05f;
}

}  // namespace

bool MeterState::update(std::size_t channel_count, float peak0, float peak1, double now_ms, const MeterStyle& style) {
  // Seconds since the previous call; on the first call nothing falls.
  const float dt = has_time ? static_cast<float>((now_ms - last) / 1000.0) : 0.0f;
  has_time = true;
  last = now_ms;
  const std::uint64_t old = channels;
  const std::uint64_t wanted = std::min<std::uint64_t>(channel_count, 2);
  // Capped at two and never shrinking, so a later mono call keeps feeding channel 1 from peak1.
  channels = std::max(channels, wanted);
  const auto before_level = level;
  const auto before_peak = peak;
  const float peaks[2] = {peak0, peak1};
  for (std::size_t c = 0; c < channels; ++c) {
    // An infinite peak is no reading, as NaN is: as a level it could never fall again.
    const float r = std::isinf(peaks[c]) ? NAN : 20.0f * std::log10(peaks[c]);
    // At 24 dB/s, 0.1 s drops the level by 2.4 dB unless a higher reading replaces it.
    const float fallen = level[c] - style.fall_db_per_s * dt;
    level[c] = std::isnan(r) ? fallen : std::max(fallen, r);
    if (r >= peak[c]) {
      peak[c] = r;
      hold_start[c] = now_ms;
    } else if (now_ms - hold_start[c] > style.hold_ms) {
      // Only time past the hold counts: hold 1500 ms from 0, updates at 1450 and 1550 give d 0.05
      // s, a 1.2 dB fall at 24 dB/s, never below the level.
      const float f = static_cast<float>((now_ms - hold_start[c] - style.hold_ms) / 1000.0);
      const float d = std::fmin(dt, f);
      peak[c] = std::fmax(level[c], peak[c] - d * style.peak_fall_db_per_s);
    }
    // Below floor - 1 (-49 dB by default) a value snaps to -inf, so it stops falling and later
    // reads as unmoved.
    if (style.floor_db - 1.0f > level[c]) level[c] = -INFINITY;
    if (style.floor_db - 1.0f > peak[c]) peak[c] = -INFINITY;
  }
  if (wanted > old) return true;
  for (std::size_t c = 0; c < 2; ++c)
    if (moved(before_level[c], level[c]) || moved(before_peak[c], peak[c])) return true;
  return false;
}

std::size_t scope_trigger(std::span<const float> samples, std::size_t window, float threshold) {
  const std::size_t len = samples.size();
  // limit is the last start that still leaves a whole window.
  if (window >= len) return 0;
  const std::size_t limit = len - window;
  bool armed = false;
  std::optional<std::size_t> last;
  for (std::size_t i = 1; i <= limit; ++i) {
    // A dip below -threshold arms the search and each crossing disarms it, so noise within the
    // threshold cannot trigger; with threshold 0.01, -0.5 then 0.2 triggers at 1.
    if (samples[i - 1] < -threshold) armed = true;
    if (armed && samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
      last = i;
      armed = false;
    }
  }
  return last.value_or(limit);
}

namespace {

raster::Color mix(raster::Color a, raster::Color b, double t) {
  const auto lerp = [t](float x, float y) { return static_cast<float>(x + (static_cast<double>(y) - x) * t); };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

raster::Color zone_colour(const MeterStyle& style, double mid) {
  const auto& s = style.stops;
  // Flat outside the stops, linear between them: with the defaults, -12 dB lies halfway from green
  // to orange.
  if (mid <= s[0].db) return s[0].color;
  if (mid <= s[1].db) return mix(s[0].color, s[1].color, std::clamp((mid - s[0].db) / (s[1].db - s[0].db), 0.0, 1.0));
  if (mid <= s[2].db) return mix(s[1].color, s[2].color, std::clamp((mid - s[1].db) / (s[2].db - s[1].db), 0.0, 1.0));
  return s[2].color;
}

}  // namespace

void paint_meter(const MeterValues& values, const MeterStyle& style, raster::PixmapMut target, const DesignRect& rect,
                 const raster::Transform& transform) {
  const float gap = style.gap;
  // With the defaults, 27 segments over -48 to 6 dB give 2 dB each.
  const float bw = (rect.width - gap) / 2.0f;
  const std::uint16_t n = std::max<std::uint16_t>(style.segments, 1);
  const float sh = (rect.height - static_cast<float>(n - 1) * gap) / static_cast<float>(n);
  const float q = (style.top_db - style.floor_db) / static_cast<float>(n);
  const float dim = std::isnan(style.dim) ? 0.0f : std::clamp(style.dim, 0.0f, 1.0f);
  for (int bar = 0; bar < 2; ++bar) {
    const float bx = rect.x + static_cast<float>(bar) * (bw + gap);
    const bool exists = values.channels >= 1;
    // A mono meter shows channel 0 in both bars; with no channels nothing is lit.
    const std::size_t channel = values.channels == 1 ? 0 : static_cast<std::size_t>(bar);
    const float level = values.level[channel], peak = values.peak[channel];
    for (std::uint16_t i = 0; i < n; ++i) {
      const float lo = style.floor_db + static_cast<float>(i) * q;
      const float hi = lo + q;
      // The level lights every segment it exceeds; the peak lights just its own, so -45 dB lights
      // the default -46 to -44 segment.
      const bool lit = exists && (level > lo || (peak > lo && peak <= hi));
      const raster::Color zone = zone_colour(style, (static_cast<double>(lo) + hi) / 2.0);
      const raster::Color colour = lit ? zone : mix(style.background, zone, dim);
      const float sy = rect.y + rect.height - static_cast<float>(i + 1) * sh - static_cast<float>(i) * gap;
      raster::fill_rect(target, {bx, sy, bw, sh}, raster::Paint::solid(colour), transform);
    }
  }
}

void paint_scope(const ScopeDisplay& scope, std::span<const float> samples, raster::PixmapMut target,
                 const DesignRect& rect, const raster::Transform& transform) {
  const float a = scope.amplitude;
  if (!samples.empty() && !(a >= 0.0f)) fatal("a bad clamp range");
  const float cy = rect.y + rect.height / 2.0f;
  // Full amplitude reaches half the height less the trace width, keeping the stroke inside the
  // rect.
  const float k = std::max(rect.height / 2.0f - scope.trace_width, 0.0f) / a;
  raster::PathBuilder pb;
  if (samples.empty()) {
    pb.move_to(rect.x, cy);
    pb.line_to(rect.x + rect.width, cy);
  } else {
    // Two samples span the full width; five over 100 units sit 25 apart, the last on the right
    // edge.
    const std::size_t m = samples.size() >= 3 ? samples.size() : 2;
    const float step = rect.width / static_cast<float>(m - 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // A NaN sample draws as silence: one point that is not a number would lose the whole trace.
      const float s = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -a, a);
      const float px = rect.x + static_cast<float>(i) * step, py = cy - s * k;
      if (i == 0)
        pb.move_to(px, py);
      else
        pb.line_to(px, py);
    }
  }
  const raster::Paint trace = raster::Paint::solid(scope.trace);
  if (const auto path = pb.finish())
    raster::stroke_path(target, *path, trace,
                        raster::Stroke{scope.trace_width, 4.0f, raster::LineCap::round, raster::LineJoin::round},
                        transform);
  if (scope.centre_line) {
    raster::PathBuilder centre;
    centre.move_to(rect.x, cy);
    centre.line_to(rect.x + rect.width, cy);
    if (const auto path = centre.finish())
      raster::stroke_path(target, *path, raster::Paint::solid(scope.centre_line->color),
                          raster::Stroke{scope.centre_line->width, 4.0f, raster::LineCap::butt, raster::LineJoin::miter},
                          transform);
  }
}

void MeterDisplay::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                         const DisplayState&) {
  // A borrow already live elsewhere is fatal; this one lasts the paint.
  auto values = values_->try_borrow();
  if (!values) fatal("meter values are already in use");
  paint_meter(**values, style_, target, rect, transform);
}

void ScopeDisplay::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                         const DisplayState&) {
  auto borrowed = samples->try_borrow();
  if (!borrowed) fatal("scope samples are already in use");
  paint_scope(*this, **borrowed, target, rect, transform);
}

}  // namespace mosswork
