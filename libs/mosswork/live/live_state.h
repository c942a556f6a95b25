#pragma once

// What the editor holds of the audio side's telemetry between ticks: the scope's
// capture, the meter words, the extra frame words, the four peak pairs, and one
// ballistics record per meter control. Each tick reads the telemetry once (update);
// live widgets compare versions and copy only what changed. A scope view finds its
// own trigger in the capture, and only when it takes a new one. UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mosswork-bridge/telemetry.h"
#include "mosswork-core/faceplate.h"
#include "mosswork-core/telemetry.h"
#include "raster/color.h"

namespace mosswork {

struct ScopeStyle {
  std::optional<raster::Color> background;
  raster::Color trace = raster::Color::from_rgba8(226, 38, 46, 255);
  double capture_interval_ms = 0.0;
  float amplitude = 1.0f;  // the sample value at full height
  float trigger_threshold = 0.01f;
  float margin = 1.0f;  // design pixels above and below the trace
};

// Where a meter's input comes from: the plug-in's output, or peak pair k (0 layer 1,
// 1 layer 2, 2 before the dynamics unit, 3 after it; a larger k is silence).
struct MeterSource {
  std::optional<std::uint32_t> peak_pair;
  static MeterSource output() { return {}; }
  static MeterSource pair(std::uint32_t k) { return {k}; }
};

struct MeterRecord {
  ControlId control = 0;
  MeterSource source;
  MeterState ballistics;
  MeterValues shown;
  std::uint64_t version = 0;  // rises whenever `shown` changes
};

class LiveState {
 public:
  // One meter record per meter control, in faceplate order.
  explicit LiveState(const Faceplate& faceplate);

  // One tick's read of the telemetry at `now_ms`.
  void update(TelemetryReader& telemetry, double now_ms);

  // A window opening: the peaks the telemetry gathered while none was open are old news
  // and are dropped, every meter starts again from silence, and the meter words are read
  // afresh, so the first frame shows nothing from before.
  void drop_stale(TelemetryReader& telemetry);

  // Sets a meter's source and resets its ballistics; false when the control has no record.
  bool bind_meter(ControlId control, MeterSource source);
  const MeterRecord* meter(ControlId control) const;
  // The larger channel maximum of peak pair k (k < 4).
  float peak_pair_max(std::size_t k) const { return std::max(peak_pairs[k][0], peak_pairs[k][1]); }

  std::vector<float> capture = std::vector<float>(SCOPE_LEN, 0.0f);  // newest sample last
  bool captured = false;
  double last_capture_ms = 0.0;
  std::uint64_t capture_count = 0;  // rises with every capture
  std::array<float, METER_COUNT> meter_values{};
  std::uint64_t meter_values_version = 0;
  std::vector<float> frame_values;
  std::uint64_t frame_values_version = 0;
  std::array<std::array<float, 2>, PEAK_PAIR_COUNT> peak_pairs{};
  std::vector<MeterRecord> meters;
  ScopeStyle scope_style;
  MeterStyle meter_style;

 private:
  void read_scope(TelemetryReader& telemetry, double now_ms);
  void read_meter_words(const TelemetryReader& telemetry);
};

}  // namespace mosswork
