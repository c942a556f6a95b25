// Realtime factor of the whole engine (see bench_setup.h) at Standard and at
// High quality, 128-frame host blocks. The "realtime" counter is seconds of
// audio rendered per second on one thread.

#include "engine/synth/bench/bench_setup.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

namespace {

void engine_render(benchmark::State& state) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040);
  const bool high = state.range(0) != 0;
  auto engine = korvo::bench::busy_engine(high);
  if (engine->layer(0).active_count() != 32 || engine->layer(1).active_count() != 32) {
    state.SkipWithError("expected 32 voices in each layer");
  }
  std::array<float, korvo::bench::BLOCK> l{}, r{};
  std::array<std::span<float>, 2> ch = {std::span<float>(l), std::span<float>(r)};
  std::size_t frames = 0;
  for (auto _ : state) {
    engine->render_block(ch);
    benchmark::DoNotOptimize(l.data());
    frames += korvo::bench::BLOCK;
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / korvo::bench::RATE, benchmark::Counter::kIsRate);
  state.SetLabel(high ? "High" : "Standard");
  _mm_setcsr(saved);
}

BENCHMARK(engine_render)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
