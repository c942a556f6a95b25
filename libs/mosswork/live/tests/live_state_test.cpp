/*
 * Tests LiveState against a real bridge: the Rig writes through the audio end's telemetry writer
 * and each tick runs update on the gui end. The faceplate holds a scope and two meters. One test
 * checks that a capture arrives whole and that ticks with nothing new take no further capture. The
 * other binds the meters to peak pairs and checks their levels, the version counters, and that a
 * pair reads zero once it has been taken.
 */
#include "mosswork/live/live_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mosswork-bridge/bridge.h"

namespace mosswork {
namespace {

// Each control's id is its index: 0 is the scope, and 1 and 2 are meters, so only ids 1 and 2 get
// meter records.
Faceplate meters_and_scope() {
  Faceplate f;
  for (ControlKindCode kind : {ControlKindCode::scope, ControlKindCode::meter, ControlKindCode::meter}) {
    Control c;
    c.kind.code = kind;
    c.id = static_cast<ControlId>(f.controls.size());
    f.controls.push_back(c);
  }
  return f;
}

struct Rig {
  std::vector<float> defaults{0.0f};
  BridgeEndpoints ends = new_bridge(defaults, 1, 16, 0);
  LiveState live{meters_and_scope()};
  TelemetryWriter& writer() { return ends.audio->telemetry(); }
  void tick(double now) { live.update(ends.gui->telemetry(), now); }
};

TEST(LiveState, TheCaptureHoldsTheNewestSamplesLastAndAStillRingTakesNoNewOne) {
  Rig rig;
  std::vector<float> ramp(SCOPE_LEN);
  // The values rise from 0 towards 1 in write order, so equality with the capture shows that the
  // newest sample sits last.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / SCOPE_LEN;
  rig.writer().write_scope(ramp);
  rig.tick(0.0);
  EXPECT_TRUE(rig.live.captured);
  EXPECT_EQ(rig.live.capture_count, 1u);
  EXPECT_EQ(rig.live.capture, ramp);
  // Nothing is written between these ticks, so capture_count stays 1 and last_capture_ms keeps the
  // first tick's 0.
  rig.tick(16.0);
  rig.tick(32.0);
  EXPECT_EQ(rig.live.capture_count, 1u);
  EXPECT_EQ(rig.live.last_capture_ms, 0.0);
}

TEST(LiveState, MetersFollowTheirSourcesAndAPairBeyondTheFourIsSilence) {
  Rig rig;
  // Pair 2 is the one before the dynamics unit. Pair 5 lies beyond the four and must read as
  // silence.
  ASSERT_TRUE(rig.live.bind_meter(1, MeterSource::pair(2)));
  ASSERT_TRUE(rig.live.bind_meter(2, MeterSource::pair(5)));
  EXPECT_FALSE(rig.live.bind_meter(0, MeterSource::pair(0)));  // the scope has no meter record
  rig.writer().max_peak_pair(2, 0.5f, 0.25f);
  rig.writer().write_meter(0, -3.0f);
  rig.tick(0.0);
  const MeterRecord* pair = rig.live.meter(1);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->version, 1u);
  // Levels are in decibels: 0.5 on channel 0 becomes 20·log10(0.5), about -6.02 dB.
  EXPECT_NEAR(pair->shown.level[0], 20.0f * std::log10(0.5f), 1e-4f);
  EXPECT_EQ(rig.live.meter(2)->shown.level[0], -INFINITY);
  EXPECT_EQ(rig.live.meter_values[0], -3.0f);
  EXPECT_EQ(rig.live.meter_values_version, 1u);
  EXPECT_FLOAT_EQ(rig.live.peak_pair_max(2), 0.5f);
  rig.tick(16.0);  // the take reset the pair: the level falls, the pair reads 0
  EXPECT_EQ(rig.live.peak_pair_max(2), 0.0f);
  // The meter words were not written again, so their version stays at 1.
  EXPECT_EQ(rig.live.meter_values_version, 1u);
}

}  // namespace
}  // namespace mosswork
