// The open editor left alone: its window ticks it every 16 ms, and those ticks must stay
// cheap (no allocation, nothing damaged) until something changes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mosswork/editor/editor_view.h"
#include "product/editor/build_editor.h"
#include "product/params/param_table.h"
#include "raster/pixmap.h"
#include "support/testing/alloc_guard.h"

namespace korvo {
namespace {

TEST(IdleEditor, TicksAllocateAndDamageNothingUntilTheAudioSideMovesTheScope) {
  const auto table = param_table();
  auto ends = mosswork::new_bridge(mosswork::Model::default_values(table), table.size(), 4096, 0);
  mosswork::EditorState state = build_editor(std::move(ends.gui));
  auto view = mosswork::EditorView::open(state, nullptr);
  ASSERT_TRUE(view.has_value()) << view.error();
  auto frame = mosswork::raster::Pixmap::create(1060, 586);
  double now = 0.0;
  (*view)->tick(state, now);
  (*view)->paint(state, frame->as_mut());
  ASSERT_FALSE((*view)->compositor().has_damage());

  {
    mosswork::testing::AllocationGuard guard;
    for (int i = 0; i < 250; ++i) {  // four seconds of window and host ticks
      now += 16.0;
      state.pull_host_changes();
      (*view)->tick(state, now);
    }
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_TRUE(mosswork::testing::allocation_counting_active());
  }
  EXPECT_FALSE((*view)->compositor().has_damage());
  EXPECT_EQ(state.live().capture_count, 0u);

  // Skipping a still ring must not miss a moving one.
  std::vector<float> wave(mosswork::SCOPE_LEN);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  ends.audio->telemetry().write_scope(wave);
  (*view)->tick(state, now + 16.0);
  EXPECT_EQ(state.live().capture_count, 1u);
  EXPECT_TRUE((*view)->compositor().has_damage());
}

}  // namespace
}  // namespace korvo
