/*
 * Turns the live capture into a triggered scope trace and paints it. sync() takes a new snapshot
 * only when the capture count changes. take() keeps the newest samples at a fixed decimation,
 * starts the trace at the first rising zero crossing within a limit, and reports a change only
 * when the kept samples differ. paint() draws the level guides and the centre line, then maps the
 * samples to device pixels and hands them to the GlowCache, preparing its tables for the current
 * scale first.
 */
#include "product/live/scope_view.h"

#include <algorithm>
#include <cmath>

#include "mosswork-core/compositor.h"
#include "mosswork/editor_state.h"
#include "raster/draw.h"

namespace korvo {
namespace {

using mosswork::DesignRect;
using mosswork::raster::Color;

constexpr float full_scale = 1.25f;  // the sample value at the view's edges

void fill(mosswork::raster::PixmapMut target, float x, float y, float w, float h, Color colour,
          const mosswork::raster::Transform& transform) {
  mosswork::raster::fill_rect(target, {x, y, w, h}, mosswork::raster::Paint::solid(colour), transform);
}

void level_guides(mosswork::raster::PixmapMut target, const DesignRect& r, float level_db, Color colour,
                  const mosswork::raster::Transform& transform) {
  // k is the level's share of the half height: 0 dB gives 1 / 1.25 = 0.8, so the guides sit at 10%
  // and 90% of the height, and -6 dB gives about 0.40, which puts them near 30% and 70%.
  const float k = std::pow(10.0f, level_db / 20.0f) / full_scale;
  // The -0.5 centres the one-unit line on the exact level.
  fill(target, r.x, r.y + (1.0f - k) / 2.0f * r.height - 0.5f, r.width, 1.0f, colour, transform);
  fill(target, r.x, r.y + (1.0f + k) / 2.0f * r.height - 0.5f, r.width, 1.0f, colour, transform);
}

// Bitwise equality, so a NaN never counts as unchanged.
bool same_samples(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return x == y; });
}

}  // namespace

bool ScopeView::sync(const mosswork::EditorState& state) {
  const mosswork::LiveState& live = state.live();
  // An unchanged capture count means there is no new snapshot, so no work or repaint is needed.
  if (seen_ == live.capture_count) return false;
  seen_ = live.capture_count;
  return take(live.capture);
}

bool ScopeView::take(std::span<const float> snapshot) {
  decimated_.clear();
  // This is the newest stretch that yields scope_points samples at the decimation; with 4 points
  // at decimation 2 it is 7 samples, read at offsets n-7, n-5, n-3 and n-1.
  const std::size_t span = (scope_points - 1) * scope_decimation + 1;
  if (snapshot.size() >= span) {
    for (std::size_t i = snapshot.size() - span; i < snapshot.size(); i += scope_decimation)
      decimated_.push_back(snapshot[i]);
  }
  // A snapshot shorter than that stretch contributes nothing, and the zero padding then draws
  // silence.
  if (decimated_.size() != scope_points) decimated_.resize(scope_points, 0.0f);
  // Without a rising crossing (previous sample at or below 0, current sample above it) within the
  // limit, the trace starts at the limit itself. The length of shown_ therefore varies with where
  // the trigger falls.
  std::size_t trigger = scope_trigger_limit;
  for (std::size_t i = 1; i <= scope_trigger_limit; ++i) {
    if (decimated_[i - 1] <= 0.0f && decimated_[i] > 0.0f) {
      trigger = i;
      break;
    }
  }
  const std::span<const float> fresh(decimated_.data() + trigger, decimated_.size() - trigger);
  // Identical samples return false, which spares a repaint.
  if (same_samples(fresh, shown_)) return false;
  shown_.assign(fresh.begin(), fresh.end());
  return true;
}

void ScopeView::paint(mosswork::raster::PixmapMut target, const DesignRect& rect,
                      const mosswork::raster::Transform& transform) {
  level_guides(target, rect, 0.0f, Color::from_rgba8(42, 42, 42, 255), transform);
  level_guides(target, rect, -6.0f, Color::from_rgba8(29, 29, 29, 255), transform);
  fill(target, rect.x, rect.y + rect.height / 2.0f - 0.5f, rect.width, 1.0f, Color::from_rgba8(58, 58, 58, 255),
       transform);
  // Even with fewer than two samples the guides are still drawn.
  if (shown_.size() < 2) return;

  // sx serves as the device scale on both axes, and the offsets are rounded to whole pixels for
  // the clip area.
  const float s = transform.sx;
  const mosswork::PixelRect snapped = mosswork::to_pixel_rect(rect, s);
  const auto tx = static_cast<std::int32_t>(std::lround(transform.tx));
  const auto ty = static_cast<std::int32_t>(std::lround(transform.ty));
  const mosswork::raster::IntRect area =
      mosswork::raster::IntRect{snapped.x + tx, snapped.y + ty, snapped.x + tx + snapped.width,
                                snapped.y + ty + snapped.height}
          .intersect({0, 0, static_cast<std::int32_t>(target.width()), static_cast<std::int32_t>(target.height())});
  if (area.empty()) return;

  glow_.prepare(s);
  glow_.points.clear();
  const float n = static_cast<float>(shown_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    // A non-finite sample would poison the distances; it draws as silence.
    const float v = std::isfinite(shown_[i]) ? std::clamp(shown_[i], -full_scale, full_scale) : 0.0f;
    // The samples are spread evenly from one unit inside the left edge to one unit inside the
    // right edge.
    const float x = rect.x + 1.0f + static_cast<float>(i) * (rect.width - 2.0f) / (n - 1.0f);
    const float y =
        std::clamp(rect.y + rect.height * (1.0f - v / full_scale) / 2.0f, rect.y + 1.0f, rect.y + rect.height - 1.0f);
    // The points are converted to device pixels, the space in which GlowCache measures distances.
    glow_.points.push_back({s * x + transform.tx, s * y + transform.ty});
  }
  glow_.draw(target, area, 108, 177, 255);  // the trace colour
}

std::unique_ptr<mosswork::LiveWidget> new_scope_view(mosswork::EditorState&) { return std::make_unique<ScopeView>(); }

}  // namespace korvo
