// Cost of the oscillator kernels in nanoseconds per lane-sample (one call
// renders one sample of eight lanes; pairs render both oscillators).

#include <benchmark/benchmark.h>

#include <array>

#include "engine/korvo_dsp/poly/oscillator.h"

namespace korvo {
namespace {

using Lanes = std::array<float, OSCILLATOR_LANES>;

// Each iteration makes this many render calls. finish() multiplies it by the iteration count and
// OSCILLATOR_LANES to count lane-samples.
constexpr int SAMPLES_PER_ITERATION = 256;

PolyOscillator make(float base) {
  PolyOscillator osc = PolyOscillator::make_default();
  // Each lane's increment is 7 percent higher than the one before it, so lane 3 at base 0.0137
  // gets 0.0137 * 1.21 = 0.016577 and the lanes do not run in step.
  for (int l = 0; l < OSCILLATOR_LANES; ++l) osc.increment[l] = base * (1.0f + 0.07f * static_cast<float>(l));
  return osc;
}

// kIsRate divides by elapsed time and kInvert takes the reciprocal, giving seconds per
// lane-sample, while the 1e-9 factor turns this into nanoseconds. For example, 1000 iterations of
// 256 × 8 lane-samples in 2 ms gives 2e-3 / 2.048e-3, about 0.98 ns.
void finish(benchmark::State& state) {
  // Seconds per lane-sample, reported in nanoseconds.
  state.counters["ns_per_lane_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * SAMPLES_PER_ITERATION * OSCILLATOR_LANES * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Plain(benchmark::State& state) {
  const auto wave = static_cast<Waveform>(state.range(0));
  PolyOscillator osc = make(0.0137f);
  Lanes widths{}, out{};
  widths.fill(0.37f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      osc.render(wave, widths, out);
      benchmark::DoNotOptimize(out);
    }
  }
  finish(state);
}
// state.range(0) is read as a Waveform, and DenseRange(0, 3) registers one run for each value from
// 0 to 3.
BENCHMARK(BM_Plain)->ArgName("wave")->DenseRange(0, 3);

void BM_PlainWithFundamental(benchmark::State& state) {
  const auto wave = static_cast<Waveform>(state.range(0));
  PolyOscillator osc = make(0.0137f);
  Lanes widths{}, out{};
  widths.fill(0.37f);
  FundamentalBlend blend{};
  blend.coef.fill(0.3f);
  blend.gain.fill(0.9f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      // The fundamental pass writes into the same out array after the plain render, so the time
      // covers both passes.
      osc.render(wave, widths, out);
      osc.render_fundamental(wave, widths, blend, out);
      benchmark::DoNotOptimize(out);
    }
  }
  finish(state);
}
// This starts at 1, so wave 0 is not measured with the fundamental blend.
BENCHMARK(BM_PlainWithFundamental)->ArgName("wave")->DenseRange(1, 3);

void BM_Fm(benchmark::State& state) {
  const auto carrier_wave = static_cast<Waveform>(state.range(0));
  const auto modulator_wave = static_cast<Waveform>(state.range(1));
  PolyOscillator car = make(0.0137f), mod = make(0.0051f);
  Lanes widths{}, a{}, b{};
  widths.fill(0.37f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      // 0.3 sits where the per-lane variant takes its amounts array. Both outputs are passed to
      // DoNotOptimize so that neither render is dropped.
      PolyOscillator::render_fm(car, mod, 0.3f, carrier_wave, modulator_wave, widths, widths, a, b);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  finish(state);
}
// ArgsProduct registers all 16 carrier and modulator pairs.
BENCHMARK(BM_Fm)->ArgNames({"carrier", "modulator"})->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}});

void BM_FmPerLane(benchmark::State& state) {
  const auto carrier_wave = static_cast<Waveform>(state.range(0));
  const auto modulator_wave = static_cast<Waveform>(state.range(1));
  PolyOscillator car = make(0.0137f), mod = make(0.0051f);
  Lanes widths{}, amounts{}, a{}, b{};
  widths.fill(0.37f);
  // Amounts rise by 0.05 per lane from 0 on lane 0, so each lane gets a different depth.
  for (int l = 0; l < OSCILLATOR_LANES; ++l) amounts[l] = 0.05f * static_cast<float>(l);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      PolyOscillator::render_fm_per_lane(car, mod, amounts, carrier_wave, modulator_wave, widths, widths, a, b);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  finish(state);
}
// Only the 2 × 3 = 6 listed pairs are registered.
BENCHMARK(BM_FmPerLane)->ArgNames({"carrier", "modulator"})->ArgsProduct({{0, 2}, {0, 2, 3}});

// The bank's high-pitch fade in FM mode reads the modulated phase of each lane.
void BM_FmLanePhase(benchmark::State& state) {
  const auto modulator_wave = static_cast<Waveform>(state.range(0));
  PolyOscillator car = make(0.0137f), mod = make(0.0051f);
  Lanes widths{};
  widths.fill(0.37f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      for (int l = 0; l < OSCILLATOR_LANES; ++l) {
        // One call per lane per sample keeps the count in step with what finish() reports per
        // lane-sample.
        benchmark::DoNotOptimize(fm_lane_phase(mod, modulator_wave, widths, car, 0.3f, l));
      }
    }
  }
  finish(state);
}
BENCHMARK(BM_FmLanePhase)->ArgName("modulator")->DenseRange(0, 3);

void BM_Sync(benchmark::State& state) {
  const auto slave_wave = static_cast<Waveform>(state.range(0));
  const auto master_wave = static_cast<Waveform>(state.range(1));
  // The slave's increment is about three times the master's (0.0337 against 0.0113).
  PolyOscillator slave = make(0.0337f), master = make(0.0113f);
  Lanes widths{}, a{}, b{};
  widths.fill(0.37f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      PolyOscillator::render_sync(slave, master, slave_wave, master_wave, widths, widths, a, b);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  finish(state);
}
BENCHMARK(BM_Sync)->ArgNames({"slave", "master"})->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}});

void BM_Drift(benchmark::State& state) {
  PolyOscillator osc = make(0.01f);
  for (auto _ : state) {
    for (int i = 0; i < SAMPLES_PER_ITERATION; ++i) {
      // With an amount above 0, advance_drift moves the walks only on every second call, so this
      // figure averages a cheap call with a full one.
      osc.advance_drift(0.4f);
      benchmark::DoNotOptimize(osc.drift);
    }
  }
  finish(state);
}
BENCHMARK(BM_Drift);

}  // namespace
}  // namespace korvo
