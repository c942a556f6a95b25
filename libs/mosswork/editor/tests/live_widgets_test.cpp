/*
 * Checks ScopeWidget against captures written to the audio telemetry. Each capture is a
 * SCOPE_LEN-sample sine. After update_live, sync reports whether the widget needs a repaint. The
 * shown samples must equal the window that scope_trigger picks from the capture.
 */
#include "mosswork/editor/live_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editor_fixture.h"
#include "mosswork/bindings/command_bindings.h"

namespace mosswork {
namespace {

// The sine has a period of 256 samples; phase shifts it left by that many samples, fractions
// included.
std::vector<float> sine(float phase) {
  std::vector<float> s(SCOPE_LEN);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + phase) / 256.0f);
  return s;
}

TEST(ScopeWidget, ShowsTheWindowFromTheLastRisingCrossingAndRepaintsOnlyWhenItChanges) {
  testing::EditorRig rig;
  rig.add(testing::make_control(ControlKindCode::scope, "scope", {20, 20, 200, 50}), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  ScopeWidget scope(rig.state->live().scope_style);
  // Borrows the widget's sample cell and returns a copy of its contents.
  const auto shown = [&] { return **scope.samples()->try_borrow(); };

  EXPECT_TRUE(scope.sync(*rig.state));  // nothing captured yet: the empty trace, painted once
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(scope.sync(*rig.state));

  const std::vector<float> wave = sine(37.0f);
  rig.link->audio().telemetry().write_scope(wave);
  rig.state->update_live(0.0);
  ASSERT_TRUE(scope.sync(*rig.state));
  const std::vector<float> window = shown();
  ASSERT_EQ(window.size(), SCOPE_WINDOW_LEN);
  const std::size_t start = scope_trigger(wave, SCOPE_WINDOW_LEN, 0.01f);
  // 256 is the sine's period. A rising crossing recurs every period, so the last one that leaves
  // room for a whole window lies within one period of the latest possible start.
  EXPECT_GT(start, SCOPE_LEN - SCOPE_WINDOW_LEN - 256) << "the last crossing within the window's reach";
  EXPECT_EQ(window, std::vector<float>(wave.begin() + start, wave.begin() + start + SCOPE_WINDOW_LEN));
  EXPECT_LE(window[0], 0.0f + 1e-6f);
  EXPECT_GT(window[1], 0.0f);  // rising through zero

  // A new capture whose window is the same asks for no repaint; a moved one does.
  rig.link->audio().telemetry().write_scope(wave);
  rig.state->update_live(16.0);
  EXPECT_FALSE(scope.sync(*rig.state));
  // A phase of 101.5 shifts the wave by a non-integer number of samples, so no window of it
  // matches the earlier one exactly.
  rig.link->audio().telemetry().write_scope(sine(101.5f));
  rig.state->update_live(32.0);
  EXPECT_TRUE(scope.sync(*rig.state));
  EXPECT_NE(shown(), window);
}

}  // namespace
}  // namespace mosswork
