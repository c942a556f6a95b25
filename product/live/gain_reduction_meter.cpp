/*
 * Drives the dynamics unit's gain-reduction bar. sync() passes slot 0 of the live meter values to
 * follow(), which turns it into a reduction in dB that rises at once and decays at a fixed rate,
 * and reports whether a repaint is due. paint() then draws the bar down from the top of the
 * control.
 */
#include "product/live/gain_reduction_meter.h"

#include <algorithm>
#include <cmath>

#include "mosswork/editor_state.h"
#include "raster/draw.h"

namespace korvo {
namespace {

constexpr float full_scale_db = 20.0f;
constexpr float fall_db_per_s = 60.0f;
constexpr float repaint_step_db = 0.05f;

}  // namespace

bool GainReductionMeter::sync(const mosswork::EditorState& state) {
  return follow(state.live().meter_values[0], state.now_ms);
}

bool GainReductionMeter::follow(float gain_db, double now_ms) {
  // The first call has no earlier time, so dt is 0 and nothing falls; a clock that steps backwards
  // also gives 0.
  const double dt = last_time_ ? std::max(0.0, now_ms - *last_time_) / 1000.0 : 0.0;
  last_time_ = now_ms;
  // A gain that is not a finite number shows no reduction: an infinite one would never fall back.
  const float target = std::isfinite(gain_db) ? std::max(0.0f, -gain_db) : 0.0f;
  // A deeper reduction is taken at once. A shallower one falls at 60 dB per second but never below
  // the target: from 10 dB toward 2 dB, 0.05 s drops it to 7 dB, and 1 s stops it at 2 dB.
  const float next =
      target >= reduction_ ? target : std::max(target, reduction_ - static_cast<float>(fall_db_per_s * dt));
  // The new value is stored even when it moved less than 0.05 dB, so small steps add up until one
  // is large enough to trigger a repaint.
  const bool moved = std::fabs(next - reduction_) >= repaint_step_db;
  reduction_ = next;
  return moved;
}

void GainReductionMeter::paint(mosswork::raster::PixmapMut target, const mosswork::DesignRect& rect,
                               const mosswork::raster::Transform& transform) {
  // With no reduction nothing is drawn at all.
  if (!(reduction_ > 0.0f)) return;
  // For example, 10 dB fills half the height, and 20 dB or more fills all of it.
  const float fill = std::min(reduction_ / full_scale_db, 1.0f);
  // The bar is inset by one design unit on each side and hangs from rect.y.
  mosswork::raster::fill_rect(target, {rect.x + 1.0f, rect.y, rect.width - 2.0f, fill * rect.height},
                              mosswork::raster::Paint::solid(mosswork::raster::Color::from_rgba8(217, 112, 27, 255)),
                              transform);
}

std::unique_ptr<mosswork::LiveWidget> new_gr_meter(mosswork::EditorState&) {
  return std::make_unique<GainReductionMeter>();
}

}  // namespace korvo
