// Value texts and tooltips in the product's words: pan, tuned cutoff notes, stacked
// glide, synced rates, split point and matrix slot counts.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/params/params.h"
#include "mosswork-model/model.h"
#include "product/editor/binding_types.h"
#include "product/editor/value_text.h"
#include "product/params/param_table.h"

namespace korvo {
namespace {

// A fresh copy of the parameter table's defaults for each case.
std::vector<float> defaults() { return mosswork::Model::default_values(param_table()); }

struct Case {
  const char* what;
  std::vector<std::pair<ParamId, float>> layer1;  // layer-1 or global values set first
  ParamId shown;
  const char* text;
};

// Pan is |x| * 100 rounded, so -0.004 gives 0.4, hence C; tuned cutoff rounds to the nearest note
// held to 12..60, so 200 Hz (note 55.35) is G3 and 440 Hz (note 69) clamps to C4; glide 0.5 under
// stack width 3 is 0.5 * 0.15 * 1000 = 75 ms.
TEST(ValueText, EngineWordsPerRow) {
  using P = ParamId;
  const Case cases[] = {
      {"pan left", {{P::layer_pan, -0.35f}}, P::layer_pan, "L35"},
      {"pan full right", {{P::layer_pan, 1.0f}}, P::layer_pan, "R100"},
      {"pan centre", {{P::layer_pan, 0.0f}}, P::layer_pan, "C"},
      {"pan nearly centre", {{P::layer_pan, -0.004f}}, P::layer_pan, "C"},
      {"cutoff untuned", {{P::cutoff, 1000.0f}}, P::cutoff, "1000.00 Hz"},
      {"cutoff tuned, clamped to C4", {{P::cutoff, 1000.0f}, {P::cutoff_tuned, 1.0f}}, P::cutoff, "C4"},
      {"cutoff tuned A4 clamped", {{P::cutoff, 440.0f}, {P::cutoff_tuned, 1.0f}}, P::cutoff, "C4"},
      {"cutoff tuned lowest", {{P::cutoff, 16.3516f}, {P::cutoff_tuned, 1.0f}}, P::cutoff, "C0"},
      {"cutoff tuned rounds", {{P::cutoff, 200.0f}, {P::cutoff_tuned, 1.0f}}, P::cutoff, "G3"},
      {"glide stacked", {{P::portamento_time, 0.5f}, {P::stack_width, 3.0f}}, P::portamento_time, "75 ms (stack)"},
      {"lfo rate synced", {{P::lfo1_rate, 5.0f}, {P::lfo1_sync, 1.0f}}, P::lfo1_rate, "1/8"},
      {"lfo rate synced slowest", {{P::lfo1_rate, 0.01f}, {P::lfo1_sync, 1.0f}}, P::lfo1_rate, "1/1"},
      {"lfo rate synced fastest", {{P::lfo1_rate, 40.0f}, {P::lfo1_sync, 1.0f}}, P::lfo1_rate, "1/32T"},
      {"delay synced", {{P::delay_time, 0.35f}, {P::delay_sync, 1.0f}}, P::delay_time, "1/2"},
  };
  for (const Case& c : cases) {
    auto values = defaults();
    // param_row(0, id) is the layer-1 row of each id.
    for (const auto& [id, v] : c.layer1) values[param_row(0, id)] = v;
    EXPECT_EQ(value_text(values, static_cast<std::uint32_t>(param_row(0, c.shown))), c.text) << c.what;
  }
}

// Layer 2 rows follow the same rules: stack width 0 lies outside 1..5, so glide falls back to
// format_value, as does an LFO rate whose sync switch is off.
TEST(ValueText, ConditionsFallBackToTheEngineText) {
  auto values = defaults();
  const auto glide = static_cast<std::uint32_t>(param_row(1, ParamId::portamento_time));
  values[glide] = 0.5f;
  values[param_row(1, ParamId::stack_width)] = 0.0f;
  EXPECT_EQ(value_text(values, glide), format_value(param_def(ParamId::portamento_time), 0.5f));
  const auto rate = static_cast<std::uint32_t>(param_row(1, ParamId::lfo2_rate));
  values[rate] = 5.0f;
  EXPECT_EQ(value_text(values, rate), format_value(param_def(ParamId::lfo2_rate), 5.0f));
  EXPECT_EQ(synced_value_text(values, 185, 1.0f), "");
}

TEST(ValueText, NotesAndHostNaNs) {
  // Octaves start at -1, so note 60 is C4 and 127 is G9.
  EXPECT_EQ(note_name(0), "C-1");
  EXPECT_EQ(note_name(60), "C4");
  EXPECT_EQ(note_name(69), "A4");
  EXPECT_EQ(note_name(127), "G9");
  auto values = defaults();
  const auto pan = static_cast<std::uint32_t>(param_row(0, ParamId::layer_pan));
  // A NaN reaching rounded_in becomes its low bound: 0 for pan, hence C, and note 12 for the tuned
  // cutoff, hence C0.
  values[pan] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(value_text(values, pan), "C");
  const auto cutoff = static_cast<std::uint32_t>(param_row(0, ParamId::cutoff));
  values[cutoff] = std::numeric_limits<float>::quiet_NaN();
  values[param_row(0, ParamId::cutoff_tuned)] = 1.0f;
  EXPECT_EQ(value_text(values, cutoff), "C0");
}

TEST(MatrixTooltip, CountsSlotsWithOnSourceAndDest) {
  auto values = defaults();
  // Every slot is switched off first, so only slot 4 can count.
  for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s) values[matrix_row(0, s, 0)] = 0.0f;
  EXPECT_EQ(matrix_tooltip(values, 0), "Mod Matrix, Layer 1  0 slots active");
  values[matrix_row(0, 4, 0)] = 1.0f;  // on, but no source or destination
  EXPECT_EQ(matrix_tooltip(values, 0), "Mod Matrix, Layer 1  0 slots active");
  // A nonzero source and destination on top of the switch make slot 4 count, written in the
  // singular.
  values[matrix_row(0, 4, 1)] = 2.0f;
  values[matrix_row(0, 4, 2)] = 1.0f;
  EXPECT_EQ(matrix_tooltip(values, 0), "Mod Matrix, Layer 1  1 slot active");
  // Layer 2's defaults have three active slots.
  EXPECT_EQ(matrix_tooltip(defaults(), 1), "Mod Matrix, Layer 2  3 slots active");
}

}  // namespace
}  // namespace korvo
