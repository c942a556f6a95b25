// Realtime factor of the whole engine: both layers layered, 32 voices each
// (eight held four-note chords), every effect and the limiter on, 48 kHz,
// 128-frame host blocks, at Standard and at High quality. The "realtime"
// counter is seconds of audio rendered per second of CPU on one thread.

#include "engine/synth/engine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>
#include <xmmintrin.h>

namespace {

using korvo::Engine;
using korvo::ParamId;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 128;

void set_global(Engine& e, ParamId id, float v) { e.apply_param(static_cast<std::uint32_t>(korvo::param_row(0, id)), v); }

void engine_render(benchmark::State& state) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040);
  const bool high = state.range(0) != 0;
  auto engine = korvo::init_engine(kRate);
  engine->reset();
  engine->apply_param(377, 1.0f);  // Layer 2 on, layered with layer 1
  for (ParamId id : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                     ParamId::dynamics_on, ParamId::limiter_on}) {
    set_global(*engine, id, 1.0f);
  }
  set_global(*engine, ParamId::quality, high ? 1.0f : 0.0f);
  // Eight four-note chords held: 32 keys, one voice each, in both layers.
  const int roots[8] = {36, 40, 43, 47, 48, 52, 55, 59};
  for (int root : roots) {
    for (int step : {0, 9, 16, 21}) {
      engine->handle_event(korvo::EngineEvent::note_on(0, static_cast<std::uint8_t>(root + step), 0.8f));
    }
  }
  std::array<float, kBlock> l{}, r{};
  std::array<std::span<float>, 2> ch = {std::span<float>(l), std::span<float>(r)};
  for (int i = 0; i < 200; ++i) engine->render_block(ch);  // past the attacks
  if (engine->layer(0).active_count() != 32 || engine->layer(1).active_count() != 32) {
    state.SkipWithError("expected 32 voices in each layer");
  }
  std::size_t frames = 0;
  for (auto _ : state) {
    engine->render_block(ch);
    benchmark::DoNotOptimize(l.data());
    frames += kBlock;
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
  state.SetLabel(high ? "High" : "Standard");
  _mm_setcsr(saved);
}

BENCHMARK(engine_render)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
