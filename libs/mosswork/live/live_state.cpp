/*
 * Keeps the GUI's copy of audio-side telemetry: a record per meter control with its source,
 * ballistics and shown values, plus the scope capture, meter words, frame values and peak pairs.
 * update reads each source once per tick and bumps a version only when what it holds changed, so
 * views can compare versions. drop_stale drains what gathered while no window read it.
 */
#include "mosswork/live/live_state.h"

#include <algorithm>
#include <cstring>

namespace mosswork {

LiveState::LiveState(const Faceplate& faceplate) {
  for (const Control& control : faceplate.controls) {
    // Only meter-kind controls get a record, in faceplate order, with a default source.
    if (control.kind.code == ControlKindCode::meter) meters.push_back(MeterRecord{control.id, {}, {}, {}, 0});
  }
}

bool LiveState::bind_meter(ControlId control, MeterSource source) {
  for (MeterRecord& record : meters) {
    if (record.control != control) continue;
    record.source = source;
    // Ballistics restart so levels from the old source do not decay into the new one.
    record.ballistics = MeterState{};
    return true;
  }
  return false;
}

void LiveState::drop_stale(TelemetryReader& telemetry) {
  // Peaks are taken and discarded, so the next update sees only fresh ones.
  telemetry.take_peaks();
  for (std::uint32_t k = 0; k < PEAK_PAIR_COUNT; ++k) telemetry.take_peak_pair(k);
  peak_pairs = {};
  for (MeterRecord& record : meters) {
    record.ballistics = MeterState{};
    record.shown = MeterValues{};
    // The version is bumped so views redraw the zeroed meter.
    ++record.version;
  }
  read_meter_words(telemetry);
}

const MeterRecord* LiveState::meter(ControlId control) const {
  for (const MeterRecord& record : meters)
    if (record.control == control) return &record;
  return nullptr;
}

void LiveState::read_scope(TelemetryReader& telemetry, double now_ms) {
  // After the first capture, a new one waits at least capture_interval_ms.
  if (captured && now_ms - last_capture_ms < scope_style.capture_interval_ms) return;
  // A still ring would copy back what the buffer holds: idle ticks skip the 4096 words.
  if (!telemetry.scope_moved()) return;
  if (!telemetry.read_scope(std::span<float, SCOPE_LEN>(capture.data(), SCOPE_LEN))) return;
  captured = true;
  last_capture_ms = now_ms;
  ++capture_count;
}

void LiveState::read_meter_words(const TelemetryReader& telemetry) {
  const std::array<float, METER_COUNT> words = telemetry.read_meters();
  // Compared bytewise, so a change in bit pattern alone, such as -0 versus +0, counts as new.
  if (std::memcmp(words.data(), meter_values.data(), sizeof words) != 0) {
    meter_values = words;
    ++meter_values_version;
  }
}

void LiveState::update(TelemetryReader& telemetry, double now_ms) {
  read_scope(telemetry, now_ms);
  read_meter_words(telemetry);
  if (telemetry.read_frame()) {
    const std::span<const float> frame = telemetry.frame();
    frame_values.assign(frame.begin(), frame.end());
    ++frame_values_version;
  }
  const Peaks output = telemetry.take_peaks();
  for (std::uint32_t k = 0; k < PEAK_PAIR_COUNT; ++k) {
    const auto pair = telemetry.take_peak_pair(k);
    // A pair with nothing new reads as zeros.
    peak_pairs[k] = pair ? std::array<float, 2>{pair->first, pair->second} : std::array<float, 2>{};
  }
  for (MeterRecord& record : meters) {
    std::size_t channels = output.count;
    std::array<float, 2> peaks = output.values;
    if (record.source.peak_pair) {
      channels = 2;
      const std::uint32_t k = *record.source.peak_pair;
      // A pair index out of range reads as two silent channels.
      peaks = k < PEAK_PAIR_COUNT ? peak_pairs[k] : std::array<float, 2>{};
    }
    if (record.ballistics.update(channels, peaks[0], peaks[1], now_ms, meter_style)) {
      record.shown = record.ballistics.values();
      ++record.version;
    }
  }
}

}  // namespace mosswork
