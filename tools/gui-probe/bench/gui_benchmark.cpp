// Frame costs of the GUI runtime: one knob's damage at zoom 1.25, a whole faceplate of a few
// hundred widgets at zoom 2 (repainted, and first painted after a zoom change), and an idle frame.

#include <benchmark/benchmark.h>

#include <string>

#include "description.h"
#include "probe_faceplate.h"
#include "probe_view.h"

namespace mosswork::probe {
namespace {

// Rows of knobs, faders, buttons, toggles and dropdowns: 320 controls over the whole faceplate.
std::string crowded_description() {
  std::string d = "faceplate 1060 586\n";
  int n = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 40; ++col, ++n) {
      const int x = 6 + col * 26, y = 8 + row * 72;
      static const char* kinds[] = {"knob", "fader", "button", "toggle", "knob", "selector", "knob", "dropdown"};
      const std::string kind = kinds[row];
      const std::string name = "c" + std::to_string(n);
      const std::string value = " value 0." + std::to_string((n * 7) % 10);
      if (kind == "fader" || kind == "selector")
        d += kind + " " + name + " " + std::to_string(x) + " " + std::to_string(y) + " 20 60" + value + " steps 4\n";
      else if (kind == "dropdown")
        d += kind + " " + name + " " + std::to_string(x) + " " + std::to_string(y) + " 24 18" + value + "\n";
      else
        d += kind + " " + name + " " + std::to_string(x) + " " + std::to_string(y) + " 24 24" + value +
             (row == 6 ? " skin knob9" : "") + "\n";
    }
  return d;
}

struct Bench {
  std::unique_ptr<ProbeFaceplate> faceplate;
  std::unique_ptr<ProbeView> view;
  std::optional<raster::Pixmap> frame;

  Bench(std::string_view description, float scale) {
    faceplate = std::move(*build_faceplate(*parse_description(description)));
    view = std::make_unique<ProbeView>(*faceplate);
    view->set_scale(scale);
    const auto [w, h] = view->frame_size();
    frame = *raster::Pixmap::create(w, h);
    view->paint(frame->as_mut());
  }
};

void OneKnobFrameAtZoom125(benchmark::State& state) {
  Bench b(every_widget_description(), 1.25f);
  float value = 0.0f;
  for (auto _ : state) {
    // A step that does not bring a value back soon: each frame draws a new value arc.
    value = value > 0.99f ? value - 0.99f : value + 0.00731f;
    b.view->set_value("k_bipolar", value);
    benchmark::DoNotOptimize(b.view->paint(b.frame->as_mut()));
  }
}
BENCHMARK(OneKnobFrameAtZoom125)->Unit(benchmark::kMicrosecond);

void WholeCrowdedFaceplateAtZoom2(benchmark::State& state) {
  Bench b(crowded_description(), 2.0f);
  state.counters["controls"] = static_cast<double>(b.faceplate->faceplate.controls.size());
  for (auto _ : state) {
    b.view->compositor().damage_all();
    benchmark::DoNotOptimize(b.view->paint(b.frame->as_mut()));
  }
}
BENCHMARK(WholeCrowdedFaceplateAtZoom2)->Unit(benchmark::kMillisecond);

// The same frame right after a zoom change: no shape of it has been drawn at this scale.
void WholeCrowdedFaceplateAtZoom2AfterZoomChange(benchmark::State& state) {
  Bench b(crowded_description(), 2.0f);
  for (auto _ : state) {
    b.view->set_scale(2.0f);
    benchmark::DoNotOptimize(b.view->paint(b.frame->as_mut()));
  }
}
BENCHMARK(WholeCrowdedFaceplateAtZoom2AfterZoomChange)->Unit(benchmark::kMillisecond);

// The same at a scale never used before (a hair from 2, same frame size): the background picture
// is resampled for it too, as the raster cache keeps only the last two scales.
void WholeCrowdedFaceplateAtANewScaleNearZoom2(benchmark::State& state) {
  Bench b(crowded_description(), 2.0f);
  int step = 0;
  for (auto _ : state) {
    b.view->set_scale(2.0f + static_cast<float>(++step % 4000 - 2000) * 1.0e-7f);
    benchmark::DoNotOptimize(b.view->paint(b.frame->as_mut()));
  }
}
BENCHMARK(WholeCrowdedFaceplateAtANewScaleNearZoom2)->Unit(benchmark::kMillisecond);

void IdleFrame(benchmark::State& state) {
  Bench b(every_widget_description(), 1.25f);
  std::size_t rendered = 0;
  for (auto _ : state) rendered += b.view->paint(b.frame->as_mut()).size();
  state.counters["rects_rendered"] = static_cast<double>(rendered);
}
BENCHMARK(IdleFrame)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace mosswork::probe

BENCHMARK_MAIN();
