#pragma once

// Level meters and the oscilloscope: the meter ballistics (level with a fall rate, peak hold
// then fall, a floor), the scope's trigger search, and their two painters. Works on the
// editor's copies of the audio side's telemetry; UI thread only.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "mosswork-core/widget.h"
#include "raster/color.h"
#include "support/cell.h"

namespace mosswork {

struct MeterStop {
  float db = 0.0f;
  raster::Color color;
};

struct MeterStyle {
  raster::Color background = raster::Color::from_rgba8(20, 18, 19, 255);  // dark segments mix toward it
  double hold_ms = 1500.0;
  float floor_db = -48.0f;  // below floor - 1 a value is silence (-inf)
  float top_db = 6.0f;
  float gap = 1.0f;  // design units between the bars and between segments
  std::array<MeterStop, 3> stops{MeterStop{-18.0f, raster::Color::from_rgba8(47, 196, 75, 255)},
                                 MeterStop{-6.0f, raster::Color::from_rgba8(242, 165, 26, 255)},
                                 MeterStop{0.0f, raster::Color::from_rgba8(226, 38, 46, 255)}};
  float dim = 0.18f;  // how much zone colour an unlit segment shows
  float fall_db_per_s = 24.0f;
  float peak_fall_db_per_s = 24.0f;
  std::uint16_t segments = 27;
};

// What a meter shows, in dB; -inf is silence.
struct MeterValues {
  std::uint64_t channels = 0;
  std::array<float, 2> level{-INFINITY, -INFINITY};
  std::array<float, 2> peak{-INFINITY, -INFINITY};
};

struct MeterState {
  bool has_time = false;
  double last = 0.0;
  std::uint64_t channels = 0;  // never decreases
  std::array<float, 2> level{-INFINITY, -INFINITY};
  std::array<float, 2> peak{-INFINITY, -INFINITY};
  std::array<double, 2> hold_start{0.0, 0.0};

  // Feeds the linear peaks of up to two channels at `now_ms`; true when a shown value moved
  // by 0.05 dB or more or the channel count grew.
  bool update(std::size_t channel_count, float peak0, float peak1, double now_ms, const MeterStyle& style);
  MeterValues values() const { return {channels, level, peak}; }
};

// The start of the scope window of `window` samples: the last rising zero crossing after a
// dip below -threshold that leaves a whole window, else the latest whole window (0 when the
// samples are fewer than the window).
std::size_t scope_trigger(std::span<const float> samples, std::size_t window, float threshold);

class MeterDisplay final : public Widget {
 public:
  explicit MeterDisplay(SharedCell<MeterValues> values = make_shared_cell<MeterValues>(), MeterStyle style = {})
      : values_(std::move(values)), style_(style) {}
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
             const DisplayState& state) override;
  const SharedCell<MeterValues>& values() const { return values_; }

 private:
  SharedCell<MeterValues> values_;
  MeterStyle style_;
};

struct CentreLine {
  raster::Color color;
  float width = 1.0f;
};

class ScopeDisplay final : public Widget {
 public:
  std::optional<CentreLine> centre_line;
  raster::Color trace = raster::Color::from_rgba8(226, 38, 46, 255);
  double refresh_interval_ms = 0.0;  // read by the editor's scope refresh, not the painter
  float amplitude = 1.0f;            // the sample value at full height; must be positive
  float trigger_threshold = 0.01f;   // read by the editor's scope refresh
  float trace_width = 1.0f;
  SharedCell<std::vector<float>> samples = make_shared_cell<std::vector<float>>();

  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
             const DisplayState& state) override;
};

// Two segmented bars, colour from the style's stops at each segment's middle dB.
void paint_meter(const MeterValues& values, const MeterStyle& style, raster::PixmapMut target,
                 const DesignRect& rect, const raster::Transform& transform);
// The samples as a polyline clamped to +-amplitude; no samples draw a flat centre line.
void paint_scope(const ScopeDisplay& scope, std::span<const float> samples, raster::PixmapMut target,
                 const DesignRect& rect, const raster::Transform& transform);

}  // namespace mosswork
