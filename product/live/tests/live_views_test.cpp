// The live views as korvo-7b's editor registers them: the meters' look and
// sources, the gain-reduction bar, and both widgets fed from the editor's live
// state.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "mosswork-bridge/bridge.h"
#include "product/editor/build_editor.h"
#include "product/live/gain_reduction_meter.h"
#include "product/live/scope_view.h"
#include "product/params/param_table.h"
#include "raster/testing/fixtures.h"

namespace korvo {
namespace {

namespace raster = mosswork::raster;
using mosswork::ControlId;

// Test fixture that wires a bridge exactly as the product does: default parameter values, the
// table's row count, and the numbers 4096 and 0. The audio end is kept so tests can write
// telemetry, and the editor state is emplaced in the body once the GUI end exists.
struct Editor {
  std::unique_ptr<mosswork::AudioEndpoint> audio;
  std::optional<mosswork::EditorState> state;
  Editor() {
    const auto table = param_table();
    auto ends = mosswork::new_bridge(mosswork::Model::default_values(table), table.size(), 4096, 0);
    audio = std::move(ends.audio);
    state.emplace(build_editor(std::move(ends.gui)));
  }
  // Returns null when no factory is registered for the control; otherwise it builds a fresh widget
  // bound to this state.
  std::unique_ptr<mosswork::LiveWidget> widget(ControlId control) {
    const mosswork::WidgetFactory* factory = state->widget_factory(control);
    return factory ? (*factory)(*state) : nullptr;
  }
  // Sets the clock before update_live, so widgets that read now_ms during sync see the same time
  // the live state was advanced to.
  void tick(double now_ms) {
    state->now_ms = now_ms;
    state->update_live(now_ms);
  }
};

// Checks that each listed control has a meter record and the expected peak pair. The last listed
// control, 194, has a record but no peak pair.
TEST(LiveViews, TheEditorBindsEveryMeterAndRegistersTheProductWidgets) {
  Editor editor;
  struct Expected {
    ControlId control;
    std::optional<std::uint32_t> pair;
  };
  for (const Expected& e : {Expected{11, 0}, Expected{100, 1}, Expected{189, 0}, Expected{190, 1}, Expected{191, 2},
                            Expected{193, 3}, Expected{194, std::nullopt}}) {
    const mosswork::MeterRecord* record = editor.state->live().meter(e.control);
    ASSERT_NE(record, nullptr) << e.control;
    EXPECT_EQ(record->source.peak_pair, e.pair) << e.control;
  }
  // Controls 10 and 99 get the product's scope, and 192 gets its gain-reduction bar. Control 11
  // has a meter record but no factory, so widget() yields null.
  EXPECT_NE(dynamic_cast<ScopeView*>(editor.widget(10).get()), nullptr);
  EXPECT_NE(dynamic_cast<ScopeView*>(editor.widget(99).get()), nullptr);
  EXPECT_NE(dynamic_cast<GainReductionMeter*>(editor.widget(192).get()), nullptr);
  EXPECT_EQ(editor.widget(11), nullptr) << "level meters stay the framework's";
  const mosswork::MeterStyle& style = editor.state->live().meter_style;
  EXPECT_EQ(style.segments, 30);
  EXPECT_EQ(style.floor_db, -60.0f);
  EXPECT_EQ(style.top_db, 0.0f);
  EXPECT_EQ(style.hold_ms, 1000.0);
  EXPECT_EQ(style.fall_db_per_s, 20.0f);
  EXPECT_EQ(style.peak_fall_db_per_s, 40.0f);
}

// A 12 x 104 meter drawn 4 times larger, so a segment's middle is whole pixels.
struct MeterPicture {
  // The meter is painted at 4x so that each segment's middle lands inside a known pixel row.
  static constexpr float zoom = 4.0f;
  raster::Pixmap pixmap = raster::testing::blank(48, 416);
  MeterPicture(const mosswork::MeterStyle& style, float level_db) {
    mosswork::paint_meter(mosswork::MeterValues{2, {level_db, level_db}, {level_db, level_db}}, style, pixmap.as_mut(),
                          {0.0f, 0.0f, 12.0f, 104.0f}, raster::Transform::from_scale(zoom, zoom));
  }
  // The middle of segment `i` (0 at the bottom) of the left column.
  raster::PremultipliedColorU8 segment(int i) const {
    // Thirty segments share 104 design pixels with 29 gaps of 0.8 px: (104 - 23.2) / 30 ≈ 2.693 px
    // each. For i = 0 the middle is 104 - 1.347 ≈ 102.65, which is row 410 at zoom 4.
    const float height = (104.0f - 29 * 0.8f) / 30.0f;
    const float middle = 104.0f - static_cast<float>(i) * (height + 0.8f) - height / 2.0f;
    // Column 10 at zoom 4 is design x 2.5, inside the left channel's column.
    return pixmap.pixel(10, static_cast<std::uint32_t>(middle * zoom));
  }
};

// Linear interpolation per channel, rounded to the nearest byte and always opaque. With t = 0 it
// returns `a` unchanged.
raster::PremultipliedColorU8 blend(std::array<float, 3> a, std::array<float, 3> b, float t) {
  const auto byte = [&](int c) { return static_cast<std::uint8_t>(std::lround(a[c] + (b[c] - a[c]) * t)); };
  return {byte(0), byte(1), byte(2), 255};
}

// One step of tolerance per channel absorbs rounding differences between this blend and the
// painter's. Alpha must still be exactly opaque.
void expect_near(raster::PremultipliedColorU8 got, raster::PremultipliedColorU8 want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1) << what;
  EXPECT_NEAR(got.g, want.g, 1) << what;
  EXPECT_NEAR(got.b, want.b, 1) << what;
  EXPECT_EQ(got.a, 255) << what;
}

TEST(LiveViews, MeterSegmentsTakeTheColourOfTheProductStops) {
  Editor editor;
  const mosswork::MeterStyle& style = editor.state->live().meter_style;
  const std::array<float, 3> base{20, 18, 19}, stop1{53, 80, 126}, stop2{108, 177, 255}, stop3{226, 74, 58};
  // A level just under 0 dB lights every segment, including the top one.
  const MeterPicture full(style, -0.05f);
  // The top segment (-2 to 0 dB) at -1 dB: 85 % of the way from the second stop
  // to the third.
  expect_near(full.segment(29), blend(stop2, stop3, 5.0f / 5.9f), "top segment lit");
  // Blending a stop with itself at t = 0 is just the first stop's own colour.
  expect_near(full.segment(0), blend(stop1, stop1, 0.0f), "bottom segment lit");
  expect_near(full.segment(16), blend(stop1, stop2, 3.0f / 24.0f), "segment at -28..-26 dB lit");
  // At -61 dB nothing is lit: every segment is its colour at 18 % over the
  // base.
  const MeterPicture dark(style, -61.0f);
  // Unlit segments are expected at 18 % of their zone colour over the base colour.
  const auto over_base = [&](std::array<float, 3> zone) { return blend(base, zone, 0.18f); };
  expect_near(dark.segment(0), over_base(stop1), "bottom segment unlit");
  // The top segment's lit colour is computed first, then turned back into floats to blend it over
  // the base.
  const auto top = blend(stop2, stop3, 5.0f / 5.9f);
  expect_near(dark.segment(29),
              over_base({static_cast<float>(top.r), static_cast<float>(top.g), static_cast<float>(top.b)}),
              "top segment unlit");
}

// follow(gain, now) returns whether a repaint is due. reduction() is the positive size of the
// shown reduction.
TEST(GainReductionMeter, RisesAtOnceAndFallsAtSixtyDecibelsASecond) {
  GainReductionMeter meter;
  EXPECT_FALSE(meter.follow(0.0f, 0.0)) << "nothing to show at first";
  EXPECT_TRUE(meter.follow(-3.0f, 10.0));
  EXPECT_TRUE(meter.follow(-8.0f, 20.0));
  EXPECT_EQ(meter.reduction(), 8.0f);
  // Back to 3 dB: 5 dB at 60 dB/s is about 83 ms.
  double now = 20.0;
  while (meter.reduction() > 3.0f && now < 1000.0) meter.follow(-3.0f, now += 16.0);
  // 5 dB at 60 dB/s is 83.3 ms; the tolerance allows one 16 ms step either way.
  EXPECT_NEAR(now - 20.0, 83.3, 16.0);
  EXPECT_EQ(meter.reduction(), 3.0f) << "never below what the unit reduces";

  // 12 dB with the unit idle is gone in 0.2 s, and then asks for nothing.
  GainReductionMeter idle;
  idle.follow(-12.0f, 0.0);
  EXPECT_TRUE(idle.follow(0.0f, 100.0));
  // 100 ms at 60 dB/s removes 6 dB from 12 dB.
  EXPECT_NEAR(idle.reduction(), 6.0f, 1e-4f);
  EXPECT_TRUE(idle.follow(0.0f, 200.0));
  EXPECT_EQ(idle.reduction(), 0.0f);
  // Once the bar rests at 0 dB and the gain stays at 0, no repaint is requested.
  EXPECT_FALSE(idle.follow(0.0f, 300.0));
  EXPECT_FALSE(idle.follow(NAN, 400.0)) << "a gain that is not a number is no reduction";
  EXPECT_FALSE(idle.follow(-INFINITY, 450.0)) << "nor is an infinite one, which could never fall back";
  EXPECT_FALSE(idle.follow(-0.04f, 500.0)) << "less than a repaint's worth";
}

// The rect spans x 2..13 and y 4..139. Each case gives how many design rows the bar fills downward
// from the top edge.
TEST(GainReductionMeter, TheBarHangsFromTheTop) {
  const mosswork::DesignRect rect{2.0f, 4.0f, 12.0f, 136.0f};
  const raster::PremultipliedColorU8 orange{217, 112, 27, 255}, clear{0, 0, 0, 0};
  struct Case {
    float reduction_db;
    float filled;  // design pixels from the top
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{10.0f, 68.0f}, Case{25.0f, 136.0f}}) {
    GainReductionMeter meter;
    meter.follow(-c.reduction_db, 0.0);
    raster::Pixmap pixmap = raster::testing::blank(16, 144);
    meter.paint(pixmap.as_mut(), rect, raster::Transform::identity());
    for (std::uint32_t y = 4; y < 140; ++y) {
      // A row counts as filled when its bottom edge, y + 1, is at or above the fill line.
      const bool in_bar = static_cast<float>(y) + 1.0f <= 4.0f + c.filled;
      EXPECT_EQ(pixmap.pixel(8, y), in_bar ? orange : clear) << c.reduction_db << " dB, row " << y;
    }
    // The first and last columns of the rect stay clear even on the top row, so the bar is inset
    // by one pixel on each side.
    EXPECT_EQ(pixmap.pixel(2, 4), clear) << "1 px inside the left edge";
    EXPECT_EQ(pixmap.pixel(13, 4), clear) << "1 px inside the right edge";
  }
}

TEST(LiveViews, WidgetsFollowTheTelemetryThroughTheLiveState) {
  Editor editor;
  auto scope = editor.widget(10);
  auto reduction = editor.widget(192);
  editor.tick(0.0);
  // The first sync shows the flat line. The second has nothing new, so it returns false.
  EXPECT_TRUE(scope->sync(*editor.state)) << "the first look shows the flat line";
  EXPECT_FALSE(scope->sync(*editor.state));
  EXPECT_FALSE(reduction->sync(*editor.state));

  // A 0.7 sine with a period of 109 samples across the whole snapshot, so the oldest quarter holds
  // a rising zero crossing.
  std::vector<float> wave(mosswork::SCOPE_LEN);
  for (std::size_t i = 0; i < wave.size(); ++i)
    wave[i] = 0.7f * static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 109.0));
  editor.audio->telemetry().write_scope(wave);
  editor.audio->telemetry().write_meter(0, -9.0f);
  editor.tick(16.0);
  EXPECT_TRUE(scope->sync(*editor.state));
  EXPECT_TRUE(reduction->sync(*editor.state));
  // A meter write of -9 dB reads back as a 9 dB reduction.
  EXPECT_EQ(dynamic_cast<GainReductionMeter&>(*reduction).reduction(), 9.0f);
  const auto& shown = dynamic_cast<ScopeView&>(*scope).shown();
  // More than 288 samples means a trigger was found in the oldest quarter. 288 is the last three
  // quarters of the 384 points, which is the fallback when there is no crossing.
  ASSERT_GT(shown.size(), 288u);
  EXPECT_GT(shown.front(), 0.0f);

  // Nothing new from the audio side: the scope keeps its trace and asks for
  // nothing.
  editor.tick(32.0);
  // The snapshot counter has not moved, so the scope keeps its trace and requests no repaint.
  EXPECT_FALSE(scope->sync(*editor.state));
}

}  // namespace
}  // namespace korvo
