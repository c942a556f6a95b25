/*
 * Checks the table checks and per-row value rules of ParamSpec. validate_param_table either builds
 * an id-to-index map or returns an error message, and param_index_of looks ids up in that map.
 * Each row clamps values, maps to and from a normalized 0..1 position, formats and parses text,
 * and yields a flag mask through param_flags. Rows are built with named and continuous_row and
 * tested on their own, without a model.
 */
#include "mosswork-model/param.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mosswork {
namespace {

ParamSpec named(std::string name, std::uint32_t id) {
  ParamSpec spec;
  spec.name = std::move(name);
  spec.id = id;
  return spec;
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(ParamTableValidation, SortsIdsAndMapsThemBack) {
  const std::vector<ParamSpec> rows{named("a", 30), named("b", 10), named("c", 20), named("d", 0)};
  const auto map = validate_param_table(rows);
  ASSERT_TRUE(map.has_value()) << map.error();
  // The map is ordered by id, each id paired with its row index, whatever order the rows come in.
  const ParamIdMap expected{{0, 3}, {10, 1}, {20, 2}, {30, 0}};
  EXPECT_EQ(*map, expected);
  EXPECT_EQ(param_index_of(*map, 20), 2u);
  EXPECT_EQ(param_index_of(*map, 0), 3u);
  EXPECT_EQ(param_index_of(*map, 30), 0u);
  // 15 falls between ids and 31 above the largest; neither finds a row, and an empty map finds
  // nothing.
  EXPECT_EQ(param_index_of(*map, 15), std::nullopt);
  EXPECT_EQ(param_index_of(*map, 31), std::nullopt);
  EXPECT_EQ(param_index_of(*map, INVALID_PARAM_ID), std::nullopt);
  EXPECT_EQ(param_index_of(ParamIdMap{}, 0), std::nullopt);
}

TEST(ParamTableValidation, ReportsTheFirstRowWithoutAnId) {
  const std::vector<ParamSpec> rows{named("Volume", 0), named("L1 Cutoff", 1), named("Pan", INVALID_PARAM_ID),
                                    named("Tune", INVALID_PARAM_ID)};
  // Both Pan and Tune lack ids, but only the first, row 2, is reported.
  const auto map = validate_param_table(rows);
  ASSERT_FALSE(map.has_value());
  EXPECT_EQ(map.error(),
            "param 2 (\"Pan\") has no id. Give every ParamSpec a stable `.id(n)`; hosts save automation and projects "
            "against it");
}

TEST(ParamTableValidation, ReportsSharedIdsLowerRowFirst) {
  // Rows 1 and 3 share id 7; the report names the lower row first.
  const std::vector<ParamSpec> rows{named("Zero", 0), named("Drive", 7), named("Mix", 9), named("Bend", 7)};
  const auto map = validate_param_table(rows);
  ASSERT_FALSE(map.has_value());
  EXPECT_EQ(map.error(), "params \"Drive\" and \"Bend\" share id 7. Param ids must be unique");

  // A missing id is reported before any duplicate.
  std::vector<ParamSpec> both = rows;
  both.push_back(named("Late", INVALID_PARAM_ID));
  // rfind at position 0 tests for a prefix: the missing id at row 4 is reported even though rows 1
  // and 3 already clash.
  EXPECT_EQ(validate_param_table(both).error().rfind("param 4 (\"Late\") has no id", 0), 0u);
}

ParamSpec continuous_row(float min, float max) {
  ParamSpec spec = named("c", 0);
  spec.min = min;
  spec.max = max;
  return spec;
}

TEST(ParamSpecClamp, LimitsRoundsSteppedAndKeepsNanAndNegativeZero) {
  ParamSpec stepped = named("s", 0);
  stepped.kind = ParamKind::stepped;
  stepped.labels = {"a", "b", "c", "d"};
  stepped.max = 3;
  EXPECT_EQ(stepped.clamp_value(0.5f), 1.0f);  // halves away from zero
  EXPECT_EQ(stepped.clamp_value(2.5f), 3.0f);
  EXPECT_EQ(stepped.clamp_value(1.49f), 1.0f);
  EXPECT_EQ(stepped.clamp_value(9.0f), 3.0f);
  EXPECT_EQ(stepped.clamp_value(-4.0f), 0.0f);
  // NaN passes through clamp_value unchanged rather than being limited.
  EXPECT_TRUE(std::isnan(stepped.clamp_value(NAN)));

  const ParamSpec c = continuous_row(0, 1);
  EXPECT_EQ(c.clamp_value(0.25f), 0.25f);
  EXPECT_EQ(c.clamp_value(2.0f), 1.0f);
  // -0.0 lies inside 0..1 and keeps its sign bit.
  EXPECT_EQ(bits(c.clamp_value(-0.0f)), bits(-0.0f));
  EXPECT_TRUE(std::isnan(c.clamp_value(NAN)));
  EXPECT_EQ(c.clamp_value(-INFINITY), 0.0f);
}

TEST(ParamSpecNormalized, EmptyRangeAndLinearEnds) {
  const ParamSpec flat = continuous_row(3, 3);
  // With min equal to max there is no span to divide by: to_normalized gives 0 and from_normalized
  // gives the single value.
  EXPECT_EQ(flat.to_normalized(3), 0.0f);
  EXPECT_EQ(flat.from_normalized(0.7f), 3.0f);

  const ParamSpec c = continuous_row(-12, 12);
  EXPECT_EQ(c.from_normalized(0), -12.0f);
  EXPECT_EQ(c.from_normalized(0.5f), 0.0f);
  EXPECT_EQ(c.from_normalized(1), 12.0f);
  EXPECT_EQ(c.from_normalized(-1), -12.0f);  // t is limited to [0, 1]
  EXPECT_EQ(c.from_normalized(5), 12.0f);
  // (6 - (-12)) / 24 = 0.75.
  EXPECT_EQ(c.to_normalized(6), 0.75f);
  EXPECT_EQ(c.to_normalized(100), 1.0f);
  EXPECT_TRUE(std::isnan(c.from_normalized(NAN)));
}

// A row shown in percent: plain 0..1, shown 0..100.
float times_100(float v) { return v * 100.0f; }
// Inverse of times_100, applied when typed text is read back to a plain value.
float over_100(float v) { return v / 100.0f; }
// A row whose typed number is a period: infinity means "stopped", plain 0.
float reciprocal(float v) { return 1.0f / v; }

TEST(ParamSpecDisplayMap, FormatsThroughForwardAndParsesThroughInverse) {
  ParamSpec percent = continuous_row(0, 1);
  percent.display_map = DisplayMap{times_100, over_100};
  percent.unit = "%";
  percent.decimals = 1;
  // The forward map turns 0.25 into 25, printed with one decimal and a space before the unit.
  EXPECT_EQ(percent.format_value(0.25f), "25.0 %");
  EXPECT_EQ(percent.format_value(3.0f), "100.0 %");  // the forward map sees the limited value
  EXPECT_EQ(percent.parse_value("50 %"), 0.5f);
  // 250 percent maps to 2.5, then is clamped to the row's max 1.
  EXPECT_EQ(percent.parse_value("250"), 1.0f);
  EXPECT_EQ(percent.parse_value("inf"), std::nullopt);  // inverse gives infinity: not finite

  ParamSpec rate = continuous_row(0, 10);
  rate.display_map = DisplayMap{reciprocal, reciprocal};
  // 1 / infinity = 0, so "inf" in any case, with a sign or a unit after it, reads as 0; "-Inf"
  // gives -0.0, which clamping keeps.
  EXPECT_EQ(rate.parse_value("INF"), 0.0f);
  EXPECT_EQ(rate.parse_value("+inf s"), 0.0f);
  EXPECT_EQ(bits(rate.parse_value("-Inf").value_or(1)), bits(-0.0f));
  EXPECT_EQ(rate.parse_value("4"), 0.25f);
  EXPECT_EQ(rate.parse_value("5inf"), 0.2f);  // a number first: what follows it is ignored
  // A leading dot, a doubled sign or a partial word is refused.
  EXPECT_EQ(rate.parse_value(".inf"), std::nullopt);
  EXPECT_EQ(rate.parse_value("-+inf"), std::nullopt);
  EXPECT_EQ(rate.parse_value("in"), std::nullopt);
  EXPECT_EQ(rate.parse_value("x"), std::nullopt);

  // Without a display map "inf" is never read.
  EXPECT_EQ(continuous_row(0, 10).parse_value("inf"), std::nullopt);
}

TEST(ParamSpecLabels, ToggleLabelsAndSteppedRowsWithoutLabels) {
  ParamSpec toggle = named("t", 0);
  toggle.kind = ParamKind::toggle;
  EXPECT_EQ(toggle.format_value(0), "Off");
  EXPECT_EQ(toggle.format_value(1), "On");
  toggle.labels = {"Mono", "Stereo"};
  EXPECT_EQ(toggle.format_value(1), "Stereo");
  EXPECT_EQ(toggle.parse_value(" stereo "), 1.0f);
  EXPECT_EQ(toggle.parse_value("on"), std::nullopt);  // its own labels replace "Off"/"On"
  EXPECT_EQ(toggle.parse_value("0"), 0.0f);

  // A stepped row without labels shows and reads numbers.
  ParamSpec steps = named("n", 0);
  steps.kind = ParamKind::stepped;
  steps.max = 16;
  steps.unit = "x";
  steps.decimals = 1;
  EXPECT_EQ(steps.format_value(3.4f), "3.4 x");  // the value itself, not the rounded one
  steps.decimals = 0;
  EXPECT_EQ(steps.format_value(12), "12 x");
  // 7.6 rounds to 8 because the row is stepped.
  EXPECT_EQ(steps.parse_value("7.6 x"), 8.0f);
}

TEST(ParamSpecFlags, AutomatableHiddenSteppedEnum) {
  ParamSpec c = continuous_row(0, 1);
  // The exact mask is pinned for each of the four combinations of kind and automatable.
  EXPECT_EQ(param_flags(c), 0x20u);
  c.automatable = false;
  EXPECT_EQ(param_flags(c), 0x4u);
  ParamSpec t = named("t", 0);
  t.kind = ParamKind::toggle;
  EXPECT_EQ(param_flags(t), 0x10021u);
  t.automatable = false;
  EXPECT_EQ(param_flags(t), 0x10005u);
}

}  // namespace
}  // namespace mosswork
