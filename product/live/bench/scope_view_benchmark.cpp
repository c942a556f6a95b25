// What one scope frame costs: guides, centre line and the glowing trace of a full-height
// sine over the 320 x 50 screen, at zoom 1, 1.5 and 2 (zoom x 10 in the argument).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "product/live/scope_view.h"
#include "raster/pixmap.h"

namespace korvo {
namespace {

void BM_ScopeFrame(benchmark::State& bench) {
  const float zoom = static_cast<float>(bench.range(0)) / 10.0f;
  std::vector<float> snapshot(4096);
  for (std::size_t i = 0; i < snapshot.size(); ++i)
    snapshot[i] = 1.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 218.0));
  ScopeView view;
  view.take(snapshot);
  auto frame = mosswork::raster::Pixmap::create(static_cast<std::uint32_t>(std::ceil(330 * zoom)),
                                                static_cast<std::uint32_t>(std::ceil(60 * zoom)));
  const auto transform = mosswork::raster::Transform::from_scale(zoom, zoom);
  for (auto _ : bench) {
    view.paint(frame->as_mut(), {5.0f, 5.0f, 320.0f, 50.0f}, transform);
    benchmark::DoNotOptimize(frame->bytes().data());
  }
}
BENCHMARK(BM_ScopeFrame)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvo
