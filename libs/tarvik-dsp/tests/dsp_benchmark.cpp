// Cost per sample of the resamplers and the limiter (items are samples or frames).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tarvik-dsp/delay_line.h"
#include "tarvik-dsp/limiter.h"
#include "tarvik-dsp/steep.h"

namespace {

// A slow sine of 0.8 plus a faster one of 0.1, so samples stay within ±0.9; every benchmark feeds
// on the same 4096 samples.
std::vector<float> test_signal(std::size_t n) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = 0.8f * std::sin(0.01f * static_cast<float>(i)) + 0.1f * std::sin(0.37f * static_cast<float>(i));
  return s;
}

void BM_SteepDownsampler(benchmark::State& state) {
  const auto in = test_signal(4096);
  tarvik::dsp::SteepDownsampler down;
  for (auto _ : state) {
    // Consecutive pairs; 4096 is even, so in[i + 1] stays in range. Each call gives one output,
    // 2048 per pass.
    for (std::size_t i = 0; i < in.size(); i += 2) benchmark::DoNotOptimize(down.process(in[i], in[i + 1]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size() / 2));  // output samples
}
BENCHMARK(BM_SteepDownsampler);

void BM_SteepUpsampler(benchmark::State& state) {
  const auto in = test_signal(4096);
  tarvik::dsp::SteepUpsampler up;
  for (auto _ : state) {
    for (float x : in) benchmark::DoNotOptimize(up.process(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));  // input samples
}
BENCHMARK(BM_SteepUpsampler);

void BM_Limiter(benchmark::State& state) {
  const auto in = test_signal(4096);
  tarvik::dsp::Limiter limiter(48000.0f);
  for (auto _ : state) {
    // Scaled by 1.7 and -1.3, peaks reach about 1.53 and 1.17, above full scale, so the gain path
    // has real work.
    for (float x : in) benchmark::DoNotOptimize(limiter.process(1.7f * x, -1.3f * x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));  // stereo frames
}
BENCHMARK(BM_Limiter);

void BM_DelayLine(benchmark::State& state) {
  const auto in = test_signal(4096);
  tarvik::dsp::DelayLine line(0.008f, 48000.0f);
  for (auto _ : state) {
    // (i·7) & 4095 wraps into 0..4095. The delay then ranges over 3.5 ± 1.62 ms, within the 8 ms
    // line, and jumps from sample to sample.
    for (std::size_t i = 0; i < in.size(); ++i)
      benchmark::DoNotOptimize(line.process(in[i], 0.0035f + 0.0018f * in[(i * 7) & 4095]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}
BENCHMARK(BM_DelayLine);

}  // namespace
