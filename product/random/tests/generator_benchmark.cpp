/*
 * Measures random_patch on seeds that count up, with the table defaults as both current and
 * default values and the target layer taken from the seed's parity.
 */
#include <benchmark/benchmark.h>

#include "product/random/generator.h"
#include "product/random/tests/fixture.h"

namespace {

// One whole random patch (category, recipe, limits, name) per iteration.
void BM_RandomPatch(benchmark::State& state) {
  const std::vector<float> defaults = korvo::testing::default_values();
  std::uint32_t seed = 0;
  for (auto _ : state) {
    std::uint64_t rng = mosswork::seed_hash(seed++ & (mosswork::RANDOM_SEED_BOUND - 1));
    // seed has already been incremented here, so the layer alternates between iterations.
    mosswork::RandomPatch patch = korvo::random_patch(seed & 1, rng, defaults, defaults);
    benchmark::DoNotOptimize(patch);
  }
}
BENCHMARK(BM_RandomPatch);

}  // namespace
