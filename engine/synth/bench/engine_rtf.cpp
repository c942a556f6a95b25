// The same figure as korvo_benchmark without Google Benchmark, so it also runs
// in the Windows build (under wine): renders 20 s of audio with the busy
// engine at each quality and prints seconds of audio per second of wall time.

#include "engine/synth/bench/bench_setup.h"

#include <chrono>
#include <cstdio>
#include <xmmintrin.h>

int main() {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040);
  for (bool high : {false, true}) {
    auto engine = korvo::bench::busy_engine(high);
    std::array<float, korvo::bench::BLOCK> l{}, r{};
    std::array<std::span<float>, 2> ch = {std::span<float>(l), std::span<float>(r)};
    const std::size_t blocks = static_cast<std::size_t>(20.0f * korvo::bench::RATE) / korvo::bench::BLOCK;
    float sink = 0.0f;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < blocks; ++i) {
      engine->render_block(ch);
      sink += l[0];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double audio = static_cast<double>(blocks * korvo::bench::BLOCK) / korvo::bench::RATE;
    std::printf("%s: %.2fx realtime (%zu + %zu voices, %.1f s of audio in %.2f s)%s\n", high ? "High" : "Standard",
                audio / seconds, engine->layer(0).active_count(), engine->layer(1).active_count(), audio, seconds,
                sink == 12345.0f ? " " : "");
  }
  _mm_setcsr(saved);
  return 0;
}
