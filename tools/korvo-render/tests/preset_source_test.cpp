// The presets korvo-render plays: built-in ones by name, preset files as loading
// them would set the parameters, and a phrase for each built-in preset.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../note_script.h"
#include "../preset_source.h"
#include "product/params/param_table.h"
#include "product/presets/factory.h"
#include "test_files.h"

namespace korvo::render::testing {
namespace {

using ::testing::HasSubstr;

TEST(PresetSource, ABuiltInPresetGivesAValueForEveryParameter) {
  const auto preset = find_preset("Sync Lead");
  ASSERT_TRUE(preset.has_value()) << preset.error();
  EXPECT_EQ(preset->category, "Lead");
  ASSERT_EQ(preset->values.size(), param_table().size());
  for (std::size_t i = 0; i < preset->values.size(); ++i) EXPECT_EQ(preset->values[i].first, param_table()[i].id);
  EXPECT_EQ(preset->values[15].second, 1.0);   // Cross Mod: Sync
  EXPECT_EQ(preset->values[381].second, 0.0);  // no arpeggiator line: its default
}

TEST(PresetSource, AFileIsClampedRoundedAndDefaultedLikeALoad) {
  ScratchFolder folder;
  const std::string path = folder.write("odd.preset", "name = Odd\np19 = 1e9\np0 = nan\np15 = 2.4\np15 = 4\n");
  const auto preset = find_preset(path);
  ASSERT_TRUE(preset.has_value()) << preset.error();
  EXPECT_EQ(preset->name, "Odd");
  EXPECT_EQ(preset->category, "");
  EXPECT_EQ(preset->values[19].second, 16000.0);  // clamped to the cutoff's top
  EXPECT_EQ(preset->values[0].second, 2.0);       // NaN: the default wave
  EXPECT_EQ(preset->values[15].second, 2.0);      // the first line counts, rounded
  EXPECT_EQ(preset->values[20].second, param_table()[20].default_value);

  EXPECT_THAT(find_preset(folder.file("missing.preset")).error(), HasSubstr("no built-in preset is called"));
  const std::string broken = folder.write("broken.preset", "p1 = 2\n");
  EXPECT_THAT(find_preset(broken).error(), HasSubstr("no `name = ...` line"));
}

TEST(PresetSource, EveryBuiltInPresetHasAPhraseThatPlays) {
  for (const auto& entry : factory_presets()) {
    const auto preset = find_preset(std::string(entry.name));
    ASSERT_TRUE(preset.has_value());
    const auto script = parse_script(phrase_for(*preset));
    ASSERT_TRUE(script.has_value()) << entry.name << ": line " << script.error().line << ": " << script.error().message;
    EXPECT_FALSE(script->notes.empty());
    if (entry.category == "Split") {
      const int split = static_cast<int>(preset->values[379].second);
      bool below = false, above = false;
      for (const ScriptNote& note : script->notes) (note.key < split ? below : above) = true;
      EXPECT_TRUE(below && above) << entry.name;
    }
  }
}

}  // namespace
}  // namespace korvo::render::testing
