// What opening korvo-7b's editor costs: build_editor (faceplate, 240 bindings, panels),
// the view over it, and the first full frame at zoom 2 (2120 x 1172, pictures decoded);
// the first whole frame after a zoom change to 2 in an open editor (no shape of it drawn at
// that scale yet); and what one tick of an open, idle editor costs (the window runs one every 16 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mosswork/editor/editor_view.h"
#include "product/editor/build_editor.h"
#include "product/params/param_table.h"
#include "raster/pixmap.h"

namespace korvo {
namespace {

// The product editor built over a fresh bridge (both ends kept), with its view open (none when
// opening failed).
struct OpenEditor {
  mosswork::BridgeEndpoints ends = new_bridge();
  mosswork::EditorState state = build_editor(std::move(ends.gui));
  std::unique_ptr<mosswork::EditorView> view;
  std::string error;

  OpenEditor() {
    auto opened = mosswork::EditorView::open(state, nullptr);
    if (opened) {
      view = std::move(*opened);
    } else {
      error = opened.error();
    }
  }

  static mosswork::BridgeEndpoints new_bridge() {
    const auto table = param_table();
    return mosswork::new_bridge(mosswork::Model::default_values(table), table.size(), 4096, 0);
  }
};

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

void BM_WholeFrameAtZoom2AfterZoomChange(benchmark::State& bench) {
  OpenEditor editor;
  if (!editor.view) return bench.SkipWithError(editor.error.c_str());
  auto frame = mosswork::raster::Pixmap::create(2120, 1172);
  editor.view->set_scale(2.0f);
  editor.view->paint(editor.state, frame->as_mut());
  for (auto _ : bench) {
    editor.view->set_scale(2.0f);
    benchmark::DoNotOptimize(editor.view->paint(editor.state, frame->as_mut()));
  }
}
BENCHMARK(BM_WholeFrameAtZoom2AfterZoomChange)->Unit(benchmark::kMillisecond);

void BM_IdleEditorTick(benchmark::State& bench) {
  OpenEditor editor;
  if (!editor.view) return bench.SkipWithError(editor.error.c_str());
  auto frame = mosswork::raster::Pixmap::create(1060, 586);
  double now = 0.0;
  editor.view->tick(editor.state, now);
  editor.view->paint(editor.state, frame->as_mut());
  for (auto _ : bench) {
    now += 16.0;
    editor.state.pull_host_changes();
    editor.view->tick(editor.state, now);
  }
  if (editor.view->compositor().has_damage()) bench.SkipWithError("an idle tick damaged the frame");
}
BENCHMARK(BM_IdleEditorTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvo
