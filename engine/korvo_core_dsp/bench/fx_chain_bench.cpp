// Cost of the whole effects chain with every unit on, per stereo frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/korvo_core_dsp/fx_chain.h"

namespace {

// Fills v with repeatable noise in [-0.5, 0.5). Each step advances a 32-bit linear congruential
// state, keeps its top 24 bits, scales them by 2^-23 into [0, 2), subtracts 1 and halves.
void fill_noise(std::vector<float>& v, std::uint32_t seed) {
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = 0.5f * (static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
  }
}

void chain_all_on(benchmark::State& state) {
  // Argument 0 runs at the host rate; argument 1 sets High quality so the dynamics and phaser take
  // their double-rate path.
  const bool high = state.range(0) != 0;
  constexpr std::size_t BLOCK = 32;  // the engine's sub-block
  korvo::FxChain chain(48000.0f);
  chain.set_meters(std::make_shared<korvo::MeterWords>());
  korvo::FxParamValues v;
  v.chorus_on = v.phaser_on = v.delay_on = v.reverb_on = v.dynamics_on = 1.0f;
  v.dynamics_drive = 6.0f;  // so the dynamics also runs at the double rate in High quality
  v.quality = high ? 1.0f : 0.0f;
  const auto settings = korvo::FxSettings::from_values(v, 120.0f);

  std::vector<float> source_l(48000), source_r(48000);
  fill_noise(source_l, 1);
  fill_noise(source_r, 2);
  std::vector<float> l(BLOCK), r(BLOCK);
  // Let the switch fades settle so the steady state is measured.
  std::size_t pos = 0;
  auto one_block = [&] {
    for (std::size_t i = 0; i < BLOCK; ++i) {
      l[i] = source_l[pos + i];
      r[i] = source_r[pos + i];
    }
    // Wraps before a block could run past the source: with 48000 samples the start stays below
    // 47968, so the last index read is at most 47999.
    pos = (pos + BLOCK) % (source_l.size() - BLOCK);
    // Settings are pushed before every block; after the first push, identical settings return
    // early inside apply_settings.
    chain.apply_settings(settings);
    chain.process(l, r);
  };
  // 3000 blocks of 32 frames are 96000 frames, two seconds at 48 kHz.
  for (int i = 0; i < 3000; ++i) one_block();

  for (auto _ : state) {
    one_block();
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK));
  // Frames per second, inverted, so the counter reads as time per stereo frame.
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * BLOCK, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(high ? "2x quality" : "1x quality");
}

BENCHMARK(chain_all_on)->Arg(0)->Arg(1);

}  // namespace

namespace {

// Each unit on its own at 48 kHz, per stereo frame.
template <typename Setup>
void unit_bench(benchmark::State& state, Setup setup) {
  korvo::FxParamValues v;
  setup(v);
  korvo::FxChain chain(48000.0f);
  const auto settings = korvo::FxSettings::from_values(v, 120.0f);
  std::vector<float> l(32), r(32), src_l(32), src_r(32);
  fill_noise(src_l, 5);
  fill_noise(src_r, 6);
  for (auto _ : state) {
    // Restores the same 32 input frames every iteration so each one processes identical audio; no
    // meter block is set, so nothing is published.
    l = src_l;
    r = src_r;
    chain.apply_settings(settings);
    chain.process(l, r);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 32, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void dynamics_only(benchmark::State& s) { unit_bench(s, [](auto& v) { v.dynamics_on = 1.0f; v.dynamics_drive = 6.0f; }); }
void chorus_only(benchmark::State& s) { unit_bench(s, [](auto& v) { v.chorus_on = 1.0f; }); }
void phaser_only(benchmark::State& s) { unit_bench(s, [](auto& v) { v.phaser_on = 1.0f; }); }
void delay_only(benchmark::State& s) { unit_bench(s, [](auto& v) { v.delay_on = 1.0f; }); }
void reverb_only(benchmark::State& s) { unit_bench(s, [](auto& v) { v.reverb_on = 1.0f; }); }
// Baseline: the chain's fixed cost with every unit off.
void all_off(benchmark::State& s) { unit_bench(s, [](auto&) {}); }

BENCHMARK(dynamics_only);
BENCHMARK(chorus_only);
BENCHMARK(phaser_only);
BENCHMARK(delay_only);
BENCHMARK(reverb_only);
BENCHMARK(all_off);

}  // namespace
