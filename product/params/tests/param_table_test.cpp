/*
 * Checks the parameter table against its declared layout and against itself: size and id mapping,
 * the row helpers, the copy between layers, per-row well-formedness, host flags, matrix defaults,
 * text formatting and parsing, and the normalised tapers. Every test reads rows through
 * param_table(), which builds the table once, so the tests share one table and need no particular
 * order. Exact float checks go through bits(), so that -0.0, 0.0 and NaN patterns count as
 * different values.
 */
#include "product/params/param_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "support/utf8.h"

namespace korvo {
namespace {

using mosswork::ParamKind;
using mosswork::ParamSpec;
using mosswork::Taper;

// Indexes the shared table; the reference stays valid for the life of the process, so a test may
// hold it across calls.
const ParamSpec& row(std::uint32_t index) { return param_table()[index]; }

// Compares floats by bit pattern. EXPECT_EQ on floats treats -0.0 and 0.0 as equal, and this does
// not.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(ParamTable, IsValidWithIdsEqualToRows) {
  const auto table = param_table();
  ASSERT_EQ(table.size(), PARAM_TABLE_SIZE);
  // The validator returns either the id-to-index map or an error text, which is printed on
  // failure.
  const auto map = mosswork::validate_param_table(table);
  ASSERT_TRUE(map.has_value()) << map.error();
  ASSERT_EQ(map->size(), PARAM_TABLE_SIZE);
  for (std::uint32_t i = 0; i < PARAM_TABLE_SIZE; ++i) {
    // Ids equal row numbers, so entry i pairs id i with index i.
    EXPECT_EQ((*map)[i], (mosswork::ParamIdEntry{i, i}));
    EXPECT_EQ(mosswork::param_index_of(*map, i), i);
  }
  // 395 is one past the last row, so no index is found for it.
  EXPECT_EQ(mosswork::param_index_of(*map, 395), std::nullopt);
  EXPECT_EQ(table.front().name, "L1 Osc 1 Wave");
  EXPECT_EQ(table.back().name, "L2 Arp Swing");
}

// Worked rows: layer_row(1, 19) = 75 + 19 = 94, matrix_row(0, 2, 1) = 185 + 12 + 1 = 198,
// matrix_row(1, 15, 5) = 185 + 96 + 90 + 5 = 376 (the last matrix row), and arp_row(1, 4) = 381 +
// 7 + 4 = 392.
TEST(ParamTable, LayoutHelpersNameTheRightRows) {
  EXPECT_EQ(row(layer_row(1, 19)).name, "L2 Cutoff");
  EXPECT_EQ(row(layer_row(0, 74)).name, "L1 Slot 16 Depth");
  EXPECT_EQ(row(FIRST_GLOBAL_ROW).name, "Bend Range");
  EXPECT_EQ(row(FIRST_GLOBAL_ROW + GLOBAL_ROW_COUNT - 1).name, "Dyn Mix");
  EXPECT_EQ(row(matrix_row(0, 0, 0)).name, "L1 Slot 1 On");
  EXPECT_EQ(row(matrix_row(0, 2, 1)).name, "L1 Slot 3 Source");
  EXPECT_EQ(row(matrix_row(1, 15, 5)).name, "L2 Slot 16 Scale Curve");
  EXPECT_EQ(row(FIRST_SWITCH_ROW).name, "Layer 2");
  EXPECT_EQ(row(FIRST_SWITCH_ROW + 3).name, "LFO 2 Link");
  EXPECT_EQ(row(arp_row(0, 0)).name, "L1 Arp");
  EXPECT_EQ(row(arp_row(1, 4)).name, "L2 Arp Rate");
}

TEST(ParamTable, LayerTwoRepeatsLayerOneButForNameAndId) {
  for (std::uint32_t r = 0; r < LAYER_ROW_COUNT; ++r) {
    const ParamSpec& a = row(layer_row(0, r));
    const ParamSpec& b = row(layer_row(1, r));
    SCOPED_TRACE(a.name);
    // substr(3) drops the three-character prefix "L1 ", so the rest of the name must follow "L2 "
    // unchanged.
    EXPECT_EQ("L2 " + a.name.substr(3), b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.taper, b.taper);
    EXPECT_EQ(bits(a.mid), bits(b.mid));
    EXPECT_EQ(bits(a.min), bits(b.min));
    EXPECT_EQ(bits(a.max), bits(b.max));
    EXPECT_EQ(bits(a.default_value), bits(b.default_value));
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.decimals, b.decimals);
    EXPECT_EQ(a.automatable, b.automatable);
  }
  // Matrix rows are not among the 75 layer rows, so their defaults are compared across the layers
  // separately.
  for (std::uint32_t slot = 0; slot < MATRIX_SLOT_COUNT; ++slot) {
    for (std::uint32_t f = 0; f < MATRIX_FIELD_COUNT; ++f) {
      EXPECT_EQ(bits(row(matrix_row(0, slot, f)).default_value), bits(row(matrix_row(1, slot, f)).default_value));
    }
  }
}

TEST(ParamTable, EveryRowIsWellFormed) {
  for (const ParamSpec& p : param_table()) {
    SCOPED_TRACE(p.name);
    EXPECT_LE(p.min, p.max);
    EXPECT_EQ(p.clamp_value(p.default_value), p.default_value);  // defaults lie on a step inside the range
    EXPECT_TRUE(mosswork::utf8::is_valid(p.name));
    EXPECT_FALSE(p.display_map.has_value());
    // Stepped rows count from 0 with one step per label, so a row with four labels spans 0 to 3.
    if (p.kind == ParamKind::stepped) {
      EXPECT_EQ(p.min, 0.0f);
      EXPECT_EQ(p.max, static_cast<float>(p.labels.size() - 1));
    }
    if (p.kind == ParamKind::toggle) {
      EXPECT_TRUE(p.labels.empty());
      EXPECT_EQ(p.max, 1.0f);
    }
  }
}

// Each case pairs a row with the whole flag word param_flags must return for it. The cases cover
// layer, global, matrix, switch and arpeggiator rows.
TEST(ParamTable, HostFlags) {
  struct Case {
    std::uint32_t row;
    std::uint32_t flags;
  };
  const Case cases[] = {{0, 0x10021}, {2, 0x20},     {6, 0x10021},   {19, 0x20},    {154, 0x10021},
                        {185, 0x10005}, {186, 0x10005}, {377, 0x10005}, {379, 0x10005}, {380, 0x10005},
                        {381, 0x10021}, {386, 0x20},   {394, 0x20}};
  for (const Case& c : cases) EXPECT_EQ(mosswork::param_flags(row(c.row)), c.flags) << row(c.row).name;
}

TEST(ParamTable, MatrixSlotDefaultsRouteTheFirstThreeSlots) {
  // (On, Source, Dest) per slot; the depths sit in the layer rows.
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    for (std::uint32_t slot = 0; slot < MATRIX_SLOT_COUNT; ++slot) {
      // Source and Dest are rendered through format_value, so the expectation is written as label
      // text rather than as indices.
      const float on = row(matrix_row(layer, slot, 0)).default_value;
      const std::string source = row(matrix_row(layer, slot, 1)).format_value(row(matrix_row(layer, slot, 1)).default_value);
      const std::string dest = row(matrix_row(layer, slot, 2)).format_value(row(matrix_row(layer, slot, 2)).default_value);
      const std::string text = std::to_string(static_cast<int>(on)) + " " + source + " " + dest;
      // Only slots 1 to 3 are routed by default. Every other slot is off and shows the dash label
      // for both source and destination.
      const char* expected = slot == 0 ? "1 Env 2 Amp" : slot == 1 ? "1 LFO 1 Pitch" : slot == 2 ? "1 Spread Pan" : "0 \u2014 \u2014";
      EXPECT_EQ(text, expected) << "layer " << layer << " slot " << slot;
    }
  }
  // The depths sit in layer rows, so this default is read from layer 1's row 60 and compared
  // exactly.
  EXPECT_EQ(row(layer_row(0, 60)).default_value, 0.160918f);
}

struct FormatCase {
  std::uint32_t row;
  float value;
  const char* text;
};

// Values here are raw, not normalised. The cases fix two rounding rules. Row 387 has 0 decimals
// and prints 12.5 as "12 %" (ties to even). Stepped row 0 prints 2.5 as "Pulse" (index 3), and
// prints NaN or -3.0 as its first label.
TEST(ParamTableText, ValueToText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FormatCase cases[] = {
      // continuous rows: fixed decimals and a unit after one blank
      {19, 1000.0f, "1000.0 Hz"},
      {19, 16.3516f, "16.4 Hz"},
      {19, 20000.0f, "20000.0 Hz"},  // the value itself, not limited
      {2, -0.04f, "-0.0 ct"},
      {41, 20.0f, "20.0 ct"},
      {4, 0.8f, "0.80"},
      {27, 0.005f, "0.005 s"},
      {150, 2.0f, "2.00 st"},
      {165, 180.0f, "180 \u00B0"},
      {178, -12.0f, "-12.0 dB"},
      {180, 10.0f, "10.0 ms"},
      {386, 50.0f, "50 %"},
      {387, 12.5f, "12 %"},  // 0 decimals, exact tie to even
      {152, nan, "nan"},
      // stepped rows: the label of the limited, rounded value
      {0, 2.4f, "Saw"},
      {0, 2.5f, "Pulse"},
      {0, -3.0f, "Sine"},
      {0, nan, "Sine"},
      {1, 7.0f, "0 st"},
      {3, 0.0f, "-4 oct"},
      {15, 4.0f, "Ring 2"},
      {51, 7.0f, "32"},
      {155, 1.0f, "High"},
      {186, 0.0f, "\u2014"},
      {187, 15.0f, "Env 2 Sustain"},
      {188, 11.0f, "Unipolar Log"},
      {379, 0.0f, "C-1"},
      {379, 60.0f, "C4"},
      {379, 61.0f, "C#4"},
      {379, 127.0f, "G9"},
      {383, 2.0f, "Up/Down"},
      {385, 3.0f, "1/16"},
      // toggles: "Off" / "On"
      {6, 1.0f, "On"},
      {6, 0.4f, "Off"},
      {6, 0.5f, "On"},
      {377, 3.0f, "On"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(row(c.row).format_value(c.value), c.text) << row(c.row).name << " at " << c.value;
  }
}

struct ParseCase {
  std::uint32_t row;
  const char* text;
  std::optional<float> value;
};

// Labels are tried before numbers. On row 51 the text "4" is the label at index 2, while "7",
// which is not a label, is read as a number and limited to the top index 5. On continuous rows
// only the leading number counts: "12.5 dB" on row 178 gives 0.0 after limiting, and "-3.5e2"
// gives -3.5 because exponents are not read.
TEST(ParamTableText, TextToValue) {
  const ParseCase cases[] = {
      // labels first, trimmed, ASCII letter case folded
      {0, " saw ", 2.0f},
      {0, "PULSE", 3.0f},
      {0, "sawtooth", std::nullopt},
      {0, "3", 3.0f},
      {0, "7", 3.0f},    // no such label: a number, limited
      {0, "2.6", 3.0f},  // rounded
      {1, "0 st", 7.0f},
      {1, "-7 ST", 0.0f},
      {51, "4", 2.0f},  // the label "4", not the number 4
      {51, "32", 5.0f},
      {51, "7", 5.0f},
      {186, "\u2014", 0.0f},
      {186, "  \u2014 ", 0.0f},
      {186, "env 2", 2.0f},
      {187, "pwm (both)", 3.0f},
      {188, "bipolar exp", 4.0f},
      {379, "c#4", 61.0f},
      {379, "C-1", 0.0f},
      {379, "g9", 127.0f},
      {385, "1/8T", 2.0f},
      {385, "1/8", 1.0f},
      // toggles
      {6, "ON", 1.0f},
      {6, "off", 0.0f},
      {6, "1", 1.0f},
      {6, "0.4", 0.0f},
      {6, "yes", std::nullopt},
      // numbers: the leading number, then limited
      {178, "12.5 dB", 0.0f},
      {178, "-70", -60.0f},
      {178, "  -12.5dB", -12.5f},
      {178, "+5", 0.0f},
      {178, "-3.5e2", -3.5f},  // no exponents: "e2" is text after the number
      {178, "dB", std::nullopt},
      {178, "1.2.3", std::nullopt},
      {178, ".", std::nullopt},
      {178, "-", std::nullopt},
      {178, "+-5", std::nullopt},
      {178, "", std::nullopt},
      {178, "   ", std::nullopt},
      {178, "inf", std::nullopt},
      {178, "nan", std::nullopt},
      {19, "1e5", 16.3516f},
      {19, "100 Hz", 100.0f},
      {19, "99999 Hz", 16000.0f},
      {19, "100000000000000000000000000000000000000000000", std::nullopt},  // not a float
      {165, "90 \u00B0", 90.0f},
      {386, "75%", 75.0f},
      {2, "12.34 ct", 12.34f},
  };
  for (const ParseCase& c : cases) {
    const auto got = row(c.row).parse_value(c.text);
    SCOPED_TRACE(row(c.row).name + " <- \"" + c.text + "\"");
    // The ASSERT ends the test on a presence mismatch, so *got and *c.value are read only when
    // both hold values.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(bits(*got), bits(*c.value));
    }
  }
  // Negative zero survives on a continuous row.
  EXPECT_EQ(bits(row(2).parse_value("-0.0 ct").value_or(1.0f)), bits(-0.0f));
}

// Each row is tried at min, max, default and 51 evenly spaced normalised points. Continuous rows
// lose precision in text, so for them only the text must survive format, parse, format. Stepped
// and toggle rows must also parse back to the limited value.
TEST(ParamTableText, FormatParseFormatRoundTripsOnEveryRow) {
  for (const ParamSpec& p : param_table()) {
    std::vector<float> values{p.min, p.max, p.default_value};
    for (int i = 0; i <= 50; ++i) values.push_back(p.from_normalized(static_cast<float>(i) / 50.0f));
    for (float v : values) {
      const std::string text = p.format_value(v);
      const auto parsed = p.parse_value(text);
      ASSERT_TRUE(parsed.has_value()) << p.name << ": \"" << text << '"';
      EXPECT_EQ(p.format_value(*parsed), text) << p.name << " at " << v;
      if (p.kind != ParamKind::continuous) {
        EXPECT_EQ(*parsed, p.clamp_value(v)) << p.name << ": \"" << text << '"';
      }
    }
  }
}

// Worked example for row 19: t = 0.25 gives sqrt(16.3516 * 800) = 114.37 and t = 0.75 gives
// sqrt(800 * 16000) = 3577.7, so each half is interpolated geometrically between its end and the
// mid. Row 41 maps -20 to a quarter of the way up from -50 and mirrors this about 0.
TEST(ParamTableTapers, SkewedRowsPutMidAtTheCentre) {
  struct Case {
    std::uint32_t row;
    float t;
    float value;
    float tolerance;
  };
  const Case cases[] = {
      {19, 0.0f, 16.3516f, 0},      {19, 0.25f, 114.3734f, 1e-3f}, {19, 0.5f, 800.0f, 0},
      {19, 0.75f, 3577.709f, 1e-2f}, {19, 1.0f, 16000.0f, 0},      // cutoff, logarithmic about 800
      {55, 0.0f, 0.0f, 0},          {55, 0.25f, 0.0333333f, 1e-6f}, {55, 0.5f, 0.1f, 1e-7f},
      {55, 0.75f, 0.2333333f, 1e-6f}, {55, 1.0f, 0.5f, 1e-7f},     // glide, exponential from 0
      {41, 0.0f, -50.0f, 0},        {41, 0.25f, -20.0f, 1e-5f},    {41, 0.5f, 0.0f, 0},
      {41, 0.75f, 20.0f, 1e-5f},    {41, 1.0f, 50.0f, 0},          // layer detune, bipolar about +-20
      {2, 0.25f, -25.0f, 0},        {40, 0.75f, 0.5f, 0},          // bipolar linear maps like linear
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(row(c.row).from_normalized(c.t), c.value, c.tolerance) << row(c.row).name << " at " << c.t;
  }
  EXPECT_EQ(row(19).to_normalized(800.0f), 0.5f);
  EXPECT_NEAR(row(19).to_normalized(1000.0f), 0.537244f, 1e-6f);
  EXPECT_NEAR(row(27).to_normalized(0.005f), 0.116495f, 1e-6f);
  EXPECT_NEAR(row(55).to_normalized(0.1f), 0.5f, 1e-6f);
  EXPECT_NEAR(row(41).to_normalized(-20.0f), 0.25f, 1e-6f);
  // Both zeros, positive and negative, must map to exactly the centre on the bipolar row.
  EXPECT_EQ(row(41).to_normalized(0.0f), 0.5f);
  EXPECT_EQ(row(41).to_normalized(-0.0f), 0.5f);
}

// Samples 201 points per row. Values must never fall as t rises and must stay inside the range.
// Continuous rows must map back to t within 1e-5, and other rows must land on the same step again.
TEST(ParamTableTapers, NormalisedRoundTripIsMonotonicOnEveryRow) {
  for (const ParamSpec& p : param_table()) {
    float previous = -std::numeric_limits<float>::infinity();
    for (int i = 0; i <= 200; ++i) {
      const float t = static_cast<float>(i) / 200.0f;
      const float v = p.from_normalized(t);
      ASSERT_GE(v, previous) << p.name << " at " << t;
      ASSERT_GE(v, p.min);
      ASSERT_LE(v, p.max);
      previous = v;
      if (p.kind == ParamKind::continuous) {
        EXPECT_NEAR(p.to_normalized(v), t, 1e-5f) << p.name << " at " << t;
      } else {
        EXPECT_EQ(p.from_normalized(p.to_normalized(v)), v) << p.name << " at " << t;
      }
    }
  }
}

}  // namespace
}  // namespace korvo
