// The built-in presets: the committed texts are exactly what their designs
// write, read back to the same bytes, carry the fixed names, comments and
// values, and keep every value inside its parameter's range.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mosswork/presets/preset_text.h"
#include "product/params/param_table.h"
#include "product/presets/design.h"
#include "product/presets/factory.h"

namespace korvo {
namespace {

// Gives one row per preset, in table order: the category and name the table must hold, and the
// comment its parsed text must carry.
struct Expected {
  std::string_view category, name, comment;
};

constexpr Expected EXPECTED[FACTORY_PRESET_COUNT] = {
    {"Bass", "Filter Envelope Bass",
     "Env 1 sweeps the cutoff down on every note; velocity opens it and sets the level."},
    {"Bass", "Ladder Bass", "Env 1 → cutoff. The plain matrix idiom."},
    {"Bass", "Wide Sub", "4-lane stack, 14 ct fan. Width is a voicing, not a mode."},
    {"Dual", "Dual Layer Pad",
     "A saw pad and a triangle an octave up on Layer 2, which pans with Layer 1's filter sweep."},
    {"Dual", "Dual Locked Sweep", "Two layers panned and detuned apart, LFO 2 phase-locked across both."},
    {"Keys", "Phase Mod Bell", "Osc 2 phase-modulates Osc 1 at an inharmonic ratio; the index falls with Env 1."},
    {"Lead", "Sync Lead", "Osc 1 synced to Osc 2; Env 1 and the mod wheel sweep the slave's pitch."},
    {"Lead", "Unlocked PWM", "LFO 1 → osc 1 width, LFO 2 → osc 2 width, different rates."},
    {"Lead", "Wheel Vibrato Lead", "Mod wheel scales the LFO 1 → pitch slot: no wheel, no vibrato."},
    {"Lead", "Wide Unison Lead",
     "Eight detuned saws per note across the stereo image; the mod wheel brings in delayed vibrato."},
    {"Pad", "Drifting Pad", "LFO 2 → pan for slow auto-pan, on top of the spread route."},
    {"Pad", "Pressure Pad", "Aftertouch → cutoff + amp. Per-note pressure on an MPE controller."},
    {"Pad", "PWM Strings", "Two pulse waves, their widths swept by different LFOs; chorus and reverb."},
    {"Split", "Split Arp and Pad",
     "Layer 2 arpeggiates the keys below C4 up and down two octaves; Layer 1 holds a pad above."},
    {"Split", "Split Bass and Lead", "Bass below C3, lead above. Two synths, one keyboard."},
};

// Checks each table row against EXPECTED and against the parsed text's own header fields. Product
// and version must be absent from every factory text.
TEST(FactoryPresets, TableHoldsTheFifteenPresetsWhoseTextsAgreeWithIt) {
  const auto table = factory_presets();
  ASSERT_EQ(table.size(), FACTORY_PRESET_COUNT);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(EXPECTED[i].name);
    EXPECT_EQ(table[i].category, EXPECTED[i].category);
    EXPECT_EQ(table[i].name, EXPECTED[i].name);
    const auto preset = mosswork::parse_preset(table[i].text);
    ASSERT_TRUE(preset.has_value()) << preset.error();
    EXPECT_EQ(preset->name, EXPECTED[i].name);
    EXPECT_EQ(preset->category, EXPECTED[i].category);
    EXPECT_EQ(preset->author, "Tarvik Labs");
    EXPECT_EQ(preset->comment, EXPECTED[i].comment);
    EXPECT_FALSE(preset->product.has_value());
    EXPECT_FALSE(preset->version.has_value());
    // Split Arp and Pad is the one preset expected to write 395 rows; every other preset writes
    // 381. Its text reaches the p388 to p394 arpeggiator lines checked below.
    const std::size_t count = EXPECTED[i].name == "Split Arp and Pad" ? 395 : 381;
    ASSERT_EQ(preset->params.size(), count);
    // Ids must run 0, 1, 2 and onward with no gap or reordering, so the writer has to emit a
    // dense, ordered list.
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(preset->params[k].first, k);
  }
}

// There are two checks. Writing each design again must give the committed text byte for byte, so a
// design edited without rerunning the writer fails here. Parsing the committed text and writing it
// back must also give it unchanged.
TEST(FactoryPresets, TextsAreTheWritersOutputOfTheirDesignsAndReadBackByteForByte) {
  const auto table = factory_presets();
  const auto designs = factory::factory_designs();
  // Designs and table rows are paired by index, so the designs list must come in table order.
  ASSERT_EQ(designs.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(mosswork::write_preset(designs[i].preset(), param_table()), table[i].text)
        << "rewrite the texts with korvo-factory-presets";
    const auto preset = mosswork::parse_preset(table[i].text);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(mosswork::write_preset(*preset, param_table()), table[i].text);
    // Every text has to open with the fixed header lines followed by the name key.
    EXPECT_TRUE(table[i].text.starts_with("# mosswork preset\nformat = 1\nname = "));
  }
}

// Returns true only when the line appears whole, with a newline on each side. For example, the
// needle for "p1 = 0" cannot match inside a "p11 = 0" line. A line at the very start of the text,
// or a last line with no trailing newline, is not found.
bool has_line(std::string_view text, std::string_view line) {
  std::string needle(1, '\n');
  needle.append(line);
  needle.push_back('\n');
  return text.find(needle) != std::string_view::npos;
}

// Values the presets are known by, as lines of their texts.
TEST(FactoryPresets, FixedValuesStandAsGiven) {
  struct Line {
    std::string_view preset, line;
  };
  // Each entry pairs a preset name with one exact line, comment included, as the writer prints it.
  const Line lines[] = {
      {"Filter Envelope Bass", "p0 = 2  # L1 Osc 1 Wave: Saw"},
      {"Filter Envelope Bass", "p19 = 180  # L1 Cutoff"},
      {"Filter Envelope Bass", "p20 = 0.45  # L1 Resonance"},
      {"Filter Envelope Bass", "p21 = 1.5  # L1 Drive"},
      {"Filter Envelope Bass", "p27 = 0.001  # L1 Env 1 Attack"},
      {"Filter Envelope Bass", "p52 = 1  # L1 Voice: Solo"},
      {"Filter Envelope Bass", "p377 = 0  # Layer 2: Off"},
      {"Split Arp and Pad", "p377 = 1  # Layer 2: On"},
      {"Split Arp and Pad", "p378 = 1  # Split: On"},
      {"Split Arp and Pad", "p379 = 60  # Split Point: C4"},
      {"Split Arp and Pad", "p388 = 1  # L2 Arp: On"},
      {"Split Arp and Pad", "p390 = 2  # L2 Arp Mode: Up/Down"},
      {"Split Arp and Pad", "p391 = 1  # L2 Arp Octaves: 2"},
      {"Split Arp and Pad", "p392 = 3  # L2 Arp Rate: 1/16"},
      {"Split Arp and Pad", "p393 = 60  # L2 Arp Gate"},
      {"Split Arp and Pad", "p394 = 15  # L2 Arp Swing"},
      {"Split Bass and Lead", "p377 = 1  # Layer 2: On"},
      {"Split Bass and Lead", "p378 = 1  # Split: On"},
      {"Split Bass and Lead", "p379 = 48  # Split Point: C3"},
  };
  // An unknown name gives an empty view, in which has_line finds nothing. A misspelt preset name
  // therefore fails instead of being skipped.
  const auto text_of = [](std::string_view name) {
    for (const auto& preset : factory_presets()) {
      if (preset.name == name) return preset.text;
    }
    return std::string_view();
  };
  for (const Line& line : lines) {
    EXPECT_TRUE(has_line(text_of(line.preset), line.line)) << line.preset << ": " << line.line;
  }
  // Only the two Dual presets play both layers in full with a linked LFO 2.
  for (const auto& preset : factory_presets()) {
    const bool dual = preset.category == "Dual";
    const bool split = preset.category == "Split";
    // Split presets count with Dual for the Layer 2 switch, while the LFO 2 link check just below
    // applies to Dual presets alone.
    EXPECT_TRUE(has_line(preset.text, dual || split ? "p377 = 1  # Layer 2: On" : "p377 = 0  # Layer 2: Off"))
        << preset.name;
    EXPECT_TRUE(has_line(preset.text, dual ? "p380 = 1  # LFO 2 Link: On" : "p380 = 0  # LFO 2 Link: Off"))
        << preset.name;
  }
}

// Applying clamps to the range and rounds stepped values: a factory value must
// come through unchanged, or the preset would not sound as designed.
TEST(FactoryPresets, EveryValueIsInsideItsRangeAndOnItsSteps) {
  const auto specs = param_table();
  for (const auto& entry : factory_presets()) {
    const auto preset = mosswork::parse_preset(entry.text);
    ASSERT_TRUE(preset.has_value());
    for (const auto& [id, value] : preset->params) {
      // The id is bounded before specs is indexed, so the test stops at the first id the parameter
      // table does not know.
      ASSERT_LT(id, specs.size());
      // clamp_value must hand the value back unchanged. An out-of-range value, or a stepped value
      // off its steps, would come back different and fail.
      EXPECT_EQ(specs[id].clamp_value(value), value) << entry.name << ": p" << id << " = " << value;
    }
  }
}

}  // namespace
}  // namespace korvo
