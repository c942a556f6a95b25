// The cost of routing one pointer move through the editor during a knob drag: the
// pointer state machine's hit test, the knob binding, the model's gesture and the
// bridge message, on a faceplate of 240 knobs over as many parameters.

#include <benchmark/benchmark.h>

#include "../tests/editor_fixture.h"
#include "mosswork/bindings/param_bindings.h"

namespace mosswork {
namespace {

void BM_PointerMoveDuringADrag(benchmark::State& bench) {
  testing::EditorRig rig;
  rig.table.resize(240);
  for (std::uint32_t i = 0; i < rig.table.size(); ++i) {
    rig.table[i] = ParamSpec{};
    rig.table[i].name = "P" + std::to_string(i);
    rig.table[i].id = i;
  }
  rig.faceplate.design_width = 1060;
  rig.faceplate.design_height = 586;
  for (std::uint32_t i = 0; i < 240; ++i) {
    const float x = 10.0f + 40.0f * static_cast<float>(i % 24), y = 20.0f + 50.0f * static_cast<float>(i / 24);
    rig.add(testing::make_control(ControlKindCode::knob, "k" + std::to_string(i), {x, y, 36, 36}),
            std::make_unique<ParamKnob>(i));
  }
  if (!rig.build() || !rig.open()) return bench.SkipWithError("editor did not build");
  // Knob 130 sits at (250, 270); drag it up and down by one pixel per move.
  rig.move(268, 288);
  rig.press(268, 288);
  rig.move(268, 280);
  float y = 280.0f;
  std::size_t moves = 0;
  for (auto _ : bench) {
    y = (moves & 64) ? y + 1.0f : y - 1.0f;
    rig.view->on_input(*rig.state, input::PointerMove{{}, {268.0f, y}}, rig.now += 1.0);
    if (++moves % 512 == 0) {
      bench.PauseTiming();
      rig.host_lines();  // the audio side empties the ring as it would each block
      bench.ResumeTiming();
    }
  }
  rig.release(268, y);
}
BENCHMARK(BM_PointerMoveDuringADrag);

}  // namespace
}  // namespace mosswork
