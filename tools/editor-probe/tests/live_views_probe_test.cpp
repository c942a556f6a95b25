// korvo-7b's editor with the synthesizer playing behind it: the committed live-views
// script through the real window, and what its snapshots show where the scope, the
// master meter and the gain-reduction bar sit.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "editor_run.h"
#include "product_editor.h"

namespace mosswork::probe {
namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Shots {
  std::map<std::string, raster::Pixmap> by_name;
  std::vector<std::string> trace;
  const raster::Pixmap& operator[](const std::string& name) const { return by_name.at(name); }
};

Shots play_live_views() {
  auto editor = build_product_probe_editor(true);
  auto steps = parse_editor_script(read("scripts/live-views.script"));
  EXPECT_TRUE(steps) << steps.error();
  auto result = run_editor_script(*editor, steps.value_or(std::vector<Step>{}), 1.0f);
  EXPECT_TRUE(result) << result.error();
  Shots shots;
  if (!result) return shots;
  shots.trace = result->trace;
  for (auto& [name, pixmap] : result->snapshots) shots.by_name.emplace(name, std::move(pixmap));
  return shots;
}

bool trace_blue(raster::PremultipliedColorU8 p) { return p.b > 180 && p.b > p.r + 60; }

// Rows of column x within [top, bottom) that show the trace's core.
std::vector<std::uint32_t> trace_rows(const raster::Pixmap& shot, std::uint32_t x, std::uint32_t top,
                                      std::uint32_t bottom) {
  std::vector<std::uint32_t> rows;
  for (std::uint32_t y = top; y < bottom; ++y)
    if (trace_blue(shot.pixel(x, y))) rows.push_back(y);
  return rows;
}

TEST(LiveViewsProbe, TheSynthesizerDrivesTheScopeTheMetersAndTheGainReductionBar) {
  const Shots shots = play_live_views();
  ASSERT_EQ(shots.by_name.size(), 6u);
  // The scope screen: (584.7, 417.9, 320, 50). Silence is one flat line at its centre.
  for (const std::uint32_t x : {600u, 744u, 890u}) {
    const auto rows = trace_rows(shots["silence"], x, 418, 468);
    ASSERT_FALSE(rows.empty()) << x;
    EXPECT_LE(rows.back() - rows.front(), 2u) << x;
    EXPECT_NEAR((rows.front() + rows.back()) / 2.0, 442.9, 1.5) << x;
  }
  // The tone swings above and below the centre and starts rising at the left edge.
  std::uint32_t highest = 468, lowest = 418;
  for (std::uint32_t x = 586; x < 904; ++x) {
    for (const std::uint32_t y : trace_rows(shots["tone"], x, 418, 468)) {
      highest = std::min(highest, y);
      lowest = std::max(lowest, y);
    }
  }
  EXPECT_LT(highest, 437u);
  EXPECT_GT(lowest, 448u);
  const auto start = trace_rows(shots["tone"], 587, 418, 468);
  ASSERT_FALSE(start.empty());
  EXPECT_NEAR((start.front() + start.back()) / 2.0, 442.9, 3.0) << "the trace starts at a crossing";
  const auto soon = trace_rows(shots["tone"], 593, 418, 468);
  ASSERT_FALSE(soon.empty());
  EXPECT_LT(soon.front(), start.front()) << "rising";

  // The master meter (995.1, 151, 18, 136): its top segment lit by the loud chord, dark
  // again once the sound has long gone (segments 136/30 px apart less the gap).
  const auto top_segment = [](const raster::Pixmap& shot) { return shot.pixel(999, 152); };
  EXPECT_GT(top_segment(shots["loud"]).r, 180) << "lit: the third stop's red";
  EXPECT_LT(top_segment(shots["compressor-released"]).r, 90);

  // The gain-reduction bar (675.9, 151, 12, 136) hangs from the top while the unit works.
  const auto orange = [](raster::PremultipliedColorU8 p) { return p.r > 200 && p.g > 90 && p.g < 130 && p.b < 50; };
  EXPECT_FALSE(orange(shots["loud"].pixel(681, 153))) << "the dynamics unit is off";
  EXPECT_TRUE(orange(shots["compressing"].pixel(681, 153)));
  EXPECT_FALSE(orange(shots["compressor-released"].pixel(681, 153))) << "gone after the release";

  // On the Mixer/FX page neither scope is repainted.
  for (const std::string& line : shots.trace) {
    if (std::stod(line.substr(0, line.find(' '))) < 800.0) continue;
    EXPECT_EQ(line.find("584,417"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace mosswork::probe
