/*
 * Tests how a Preset becomes parameter values and how loading one reaches the host and the undo
 * history. preset_values is checked on a table of five parameters with ids 10 to 14. The apply
 * tests use the editor fixture to watch host gesture events, the modified flag and undo.
 */
#include "mosswork/preset_actions/apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.h"

namespace mosswork {
namespace {

using testing::EditorFixture;
using testing::HostEvent;

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(PresetValues, FirstPairWinsValuesAreLimitedAndRoundedAndNaNOrMissingTakeTheDefault) {
  const auto table = testing::preset_table();
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, float>> params;
    std::vector<float> expected;
  };
  // The table's defaults are 0.5, 40, 1, 0 and 0. Halves round away from zero, as 2.5 to 3 and
  // -0.5 to -1. Values out of range, infinities included, are limited to each parameter's range.
  const Case cases[] = {
      {"no lines: every default", {}, {0.5f, 40.0f, 1.0f, 0.0f, 0.0f}},
      {"over range, halves away from zero",
       {{10, 1e9f}, {11, -5.0f}, {12, 2.5f}, {13, 0.6f}, {14, -0.5f}},
       {1.0f, 0.0f, 3.0f, 1.0f, -1.0f}},
      {"the first of two lines counts", {{11, 70.0f}, {11, 20.0f}}, {0.5f, 70.0f, 1.0f, 0.0f, 0.0f}},
      {"NaN is absent, infinities are limited", {{10, QUIET_NAN}, {11, INF}, {14, -INF}}, {0.5f, 100.0f, 1.0f, 0.0f, -12.0f}},
      {"unknown ids are ignored", {{99, 1.0f}, {0, 1.0f}}, {0.5f, 40.0f, 1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preset_values(Preset{.name = "x", .params = c.params}, table), c.expected) << c.what;
  }
}

TEST(ApplyPreset, ChangedValuesReachTheHostAsGesturesAndOneUndoRestoresThemAll) {
  EditorFixture f;
  f.state().set_param_value(0, 0.25f);  // an edit before the load travels first
  f.state().last_random_category = "Bass";
  // Clears the waiting flag, so the check after the load sees the load's own edits set it again.
  f.state().take_edits_waiting();
  apply_preset(f.state(), Preset{.name = "Warm", .params = {{11, 80.0f}, {12, 3.0f}}, .comment = "soft"});
  EXPECT_TRUE(f.state().take_edits_waiting());
  // The host knows parameters by their ids (10, 11, 12 here).
  const std::vector<HostEvent> expected = {{'b', 10, 0}, {'v', 10, 0.25f}, {'e', 10, 0},  // the earlier edit
                                           {'b', 10, 0}, {'v', 10, 0.5f},  {'e', 10, 0},  // back to its default
                                           {'b', 11, 0}, {'v', 11, 80.0f}, {'e', 11, 0},
                                           {'b', 12, 0}, {'v', 12, 3.0f},  {'e', 12, 0}};
  // Id 10, absent from the preset, returns to its default. Indexes 3 and 4, already at their
  // defaults, send nothing.
  EXPECT_EQ(f.sync(), expected);
  EXPECT_EQ(f.values(), (std::vector<float>{0.5f, 80.0f, 3.0f, 0.0f, 0.0f}));
  const PresetStatus& status = f.state().preset_status();
  EXPECT_EQ(status.name, "Warm");
  EXPECT_EQ(status.comment, "soft");
  EXPECT_FALSE(status.modified);
  // Loading clears the random category.
  EXPECT_FALSE(f.state().last_random_category);

  // One undo takes back the whole load, and the earlier edit with it.
  ASSERT_TRUE(f.state().undo());
  EXPECT_EQ(f.values(), (std::vector<float>{0.25f, 40.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(f.state().preset_status().modified);  // replayed edits count as edits
  EXPECT_EQ(f.state().preset_status().name, "Warm");
}

TEST(ApplyPreset, LoadingTheLoadedPresetSendsNoValuesAndAddsNoUndoStep) {
  EditorFixture f;
  const Preset preset{.name = "Same", .params = {{10, 0.9f}}};
  apply_preset(f.state(), preset);
  f.sync();
  apply_preset(f.state(), preset);
  // Values equal to the current ones send no events.
  EXPECT_TRUE(f.sync().empty());
  ASSERT_TRUE(f.state().undo());  // the one step is still the first load
  EXPECT_EQ(f.values()[0], 0.5f);
  EXPECT_FALSE(f.state().undo());
}

TEST(ApplyPreset, InitRestoresEveryDefaultAndClearsNameCommentAndPlace) {
  EditorFixture f;
  apply_preset(f.state(), Preset{.name = "Loud", .params = {{10, 1.0f}, {13, 1.0f}, {14, 7.0f}}, .comment = "c"});
  f.state().preset_status().place = PresetPlace::user("Bass");
  init_preset(f.state());
  EXPECT_EQ(f.values(), Model::default_values(f.table));
  EXPECT_EQ(f.state().preset_status().name, std::nullopt);
  EXPECT_EQ(f.state().preset_status().comment, std::nullopt);
  EXPECT_EQ(f.state().preset_status().place, PresetPlace{});
  EXPECT_FALSE(f.state().preset_status().modified);
  // Any later edit marks the init sound modified.
  f.state().set_param_value(1, 3.0f);
  EXPECT_TRUE(f.state().preset_status().modified);
}

}  // namespace
}  // namespace mosswork
