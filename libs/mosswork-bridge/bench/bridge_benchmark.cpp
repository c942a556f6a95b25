// Cost of the audio side's per-block bridge work: draining edits, the
// resync pass, and publishing telemetry.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/fixtures.h"
#include "mosswork-bridge/link.h"
#include "mosswork-bridge/telemetry.h"

namespace mosswork {
namespace {

using namespace bridge_testing;

// Each override passes its arguments to DoNotOptimize, so the compiler keeps the calls and the
// measured time stays the bridge's own.
class NullOutput : public EditSink {
 public:
  void param_value(std::uint32_t id, float value) noexcept override {
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(value);
  }
  void gesture_begin(std::uint32_t id) noexcept override { benchmark::DoNotOptimize(id); }
  void gesture_end(std::uint32_t id) noexcept override { benchmark::DoNotOptimize(id); }
};

class NullEngine : public EngineSink {
 public:
  void apply_param(std::uint32_t index, float value) noexcept override {
    benchmark::DoNotOptimize(index);
    benchmark::DoNotOptimize(value);
  }
  // Does nothing, since none of these benchmarks sends a setting.
  void apply_setting(std::uint16_t, std::uint16_t) noexcept override {}
};

// A sync that drains `range(0)` value messages (no overflow).
void BM_SyncDrain(benchmark::State& state) {
  const auto table = make_table();
  // Ring capacity 1024 and no telemetry frame words. The Link takes the audio endpoint, while
  // ep.gui stays here to produce edits.
  BridgeEndpoints ep = new_bridge(defaults_of(table), PARAMS, 1024, 0);
  Link link = new_link(std::move(ep.audio));
  NullEngine engine;
  NullOutput out;
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    // Filling the ring is not timed, so each iteration measures only sync_link. With count at most
    // 1024 the ring never overflows.
    state.PauseTiming();
    // k % PARAMS keeps every index a valid parameter, wrapping around once count exceeds PARAMS.
    for (std::uint32_t k = 0; k < count; ++k) ep.gui->send(EditMessage::value_edit(k % PARAMS, 0.5f));
    state.ResumeTiming();
    sync_link(link, table, out, engine);
  }
  // Items are the messages drained, count per iteration.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SyncDrain)->Arg(0)->Arg(16)->Arg(1024);

// A sync after an overflow: the whole ring plus every value resent.
void BM_SyncResync(benchmark::State& state) {
  const auto table = make_table();
  BridgeEndpoints ep = new_bridge(defaults_of(table), PARAMS, 1024, 0);
  Link link = new_link(std::move(ep.audio));
  NullEngine engine;
  NullOutput out;
  for (auto _ : state) {
    state.PauseTiming();
    // 1025 sends into a 1024-slot ring: the last one overflows and raises resync, so the timed
    // sync drains 1024 messages and then resends every value.
    for (std::uint32_t k = 0; k < 1025; ++k) ep.gui->send(EditMessage::value_edit(k % PARAMS, 0.5f));
    state.ResumeTiming();
    sync_link(link, table, out, engine);
  }
}
BENCHMARK(BM_SyncResync);

class SilentSource : public TelemetrySource {
 public:
  void drain_scope(TelemetryWriter&) noexcept override {}
  void take_meters(TelemetryWriter& w) noexcept override {
    // Four meter pairs per block, stored on top of the scope work.
    for (std::uint32_t k = 0; k < 4; ++k) w.max_peak_pair(k, 0.5f, 0.25f);
  }
  void take_meter_word(TelemetryWriter& w) noexcept override { w.write_meter(0, -3.0f); }
};

// End-of-block telemetry for a stereo block of range(0) frames (mono-mix scope).
void BM_PublishTelemetry(benchmark::State& state) {
  Telemetry t = new_telemetry(0);
  SilentSource source;
  const auto frames = static_cast<std::uint32_t>(state.range(0));
  std::vector<float> left(frames, 0.25f), right(frames, -0.5f);
  // Two channel pointers, matching the channel count of 2 passed below.
  const float* channels[2] = {left.data(), right.data()};
  for (auto _ : state) publish_telemetry(t.writer, source, channels, 2, frames);
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PublishTelemetry)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
}  // namespace mosswork
