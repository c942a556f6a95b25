// What opening korvo-7b's editor costs: build_editor (faceplate, 240 bindings, panels),
// the view over it, and the first full frame at zoom 2 (2120 x 1172, pictures decoded).

#include <benchmark/benchmark.h>

#include "mosswork/editor/editor_view.h"
#include "product/editor/build_editor.h"
#include "product/params/param_table.h"
#include "raster/pixmap.h"

namespace korvo {
namespace {

void BM_BuildEditorThroughTheFirstFrameAtZoom2(benchmark::State& bench) {
  const auto table = param_table();
  const auto defaults = mosswork::Model::default_values(table);
  auto frame = mosswork::raster::Pixmap::create(2120, 1172);
  for (auto _ : bench) {
    auto ends = mosswork::new_bridge(defaults, table.size(), 4096, 0);
    auto state = build_editor(std::move(ends.gui));
    auto view = mosswork::EditorView::open(state, nullptr);
    if (!view) return bench.SkipWithError(view.error().c_str());
    (*view)->set_scale(2.0f);
    benchmark::DoNotOptimize((*view)->paint(state, frame->as_mut()));
  }
}
BENCHMARK(BM_BuildEditorThroughTheFirstFrameAtZoom2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvo
