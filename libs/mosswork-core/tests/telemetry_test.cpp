/*
 * Tests MeterState::update, which takes a channel count, one linear reading per channel, a time in
 * ms and a MeterStyle. It keeps level and peak in dB and returns whether the display changed, and
 * paint_meter then draws those values as segmented bars. The scope tests check scope_trigger,
 * which picks where a display window starts in a sample buffer. They also check paint_scope, which
 * draws the samples as a trace clamped to the amplitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mosswork-core/telemetry.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {

using C8 = raster::PremultipliedColorU8;

TEST(Meter, RisesAtOnceThenFallsAfterTheHold) {
  const MeterStyle style;
  MeterState m;
  // The two floats are channels 0 and 1: 1.0 gives 0 dB, and 0.5 gives 20·log10(0.5) = −6.02 dB. A
  // first reading counts as a change.
  EXPECT_TRUE(m.update(2, 1.0f, 0.5f, 0.0, style));
  EXPECT_FLOAT_EQ(m.level[0], 0.0f);
  EXPECT_NEAR(m.peak[1], -6.0206f, 1e-3);
  // Silence fed every 16 ms: the level falls 24 dB/s at once; the peak holds 1.5 s, then falls.
  std::optional<double> level_gone, peak_gone;
  double t = 0.0;
  float peak_at_1400 = 0, level_at_500 = 0;
  while (t < 4000.0) {
    // t steps in 16 ms frames, so it hits 496 and 1392 exactly.
    t += 16.0;
    m.update(2, 0.0f, 0.0f, t, style);
    // At 496 ms the level has fallen 24 dB/s × 0.496 s = 11.904 dB.
    if (t == 496.0) level_at_500 = m.level[0];
    // At 1392 ms, still inside the 1.5 s hold, channel 0's peak is 0 dB.
    if (t == 1392.0) peak_at_1400 = m.peak[0];
    if (!level_gone && std::isinf(m.level[0])) level_gone = t;
    if (!peak_gone && std::isinf(m.peak[0])) peak_gone = t;
  }
  EXPECT_NEAR(level_at_500, -24.0f * 0.496f, 1e-3);
  EXPECT_FLOAT_EQ(peak_at_1400, 0.0f);
  ASSERT_TRUE(level_gone && peak_gone);
  // Both reach −infinity once they have fallen about 49 dB: the level after 49/24 s ≈ 2042 ms, and
  // the peak 1.5 s later. The 16 ms tolerance is one feed step.
  EXPECT_NEAR(*level_gone, 49.0 / 24.0 * 1000.0, 16.0);
  EXPECT_NEAR(*peak_gone, 1500.0 + 49.0 / 24.0 * 1000.0, 16.0);
  EXPECT_FALSE(m.update(2, 0.0f, 0.0f, t + 16, style));  // silence stays silence: no change
}

TEST(Meter, SmallMovesAreNoChangeAndChannelsNeverShrink) {
  const MeterStyle style;
  MeterState m;
  m.update(2, 0.5f, 0.5f, 0.0, style);
  // A 0.5 % rise is 20·log10(1.005) ≈ 0.043 dB and counts as no change; a 2 % rise (≈ 0.17 dB)
  // does count.
  EXPECT_FALSE(m.update(2, 0.5f * 1.005f, 0.5f, 10.0, style));  // +0.043 dB
  EXPECT_TRUE(m.update(2, 0.5f * 1.02f, 0.5f, 20.0, style));
  m.update(1, 0.5f, 0.5f, 30.0, style);
  // A call with fewer channels leaves the count at 2.
  EXPECT_EQ(m.channels, 2u);
  MeterState bad;
  // NaN, negative and infinite readings must not turn the level into NaN.
  bad.update(2, NAN, -1.0f, 0.0, style);
  bad.update(2, INFINITY, 0.5f, 5.0, style);
  EXPECT_FALSE(std::isnan(bad.level[0]));
}

TEST(Meter, AnInfinitePeakIsNoReadingAndNeverHoldsTheMeterUp) {
  const MeterStyle style;
  MeterState m;
  m.update(2, 0.5f, 0.5f, 0.0, style);
  m.update(2, INFINITY, INFINITY, 16.0, style);
  // The infinite reading is skipped: the level decays by 24 × 0.016 = 0.384 dB as if nothing came,
  // and the peak stays.
  EXPECT_NEAR(m.level[0], -6.0206f - 24.0f * 0.016f, 1e-3);  // fell as with no reading
  EXPECT_NEAR(m.peak[1], -6.0206f, 1e-3);
  // An infinite peak was never stored, so the hold ends on time and everything reaches −infinity
  // by 4000 ms.
  for (double t = 32.0; t <= 4000.0; t += 16.0) m.update(2, 0.0f, 0.0f, t, style);
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(m.level[c], -INFINITY) << c;
    EXPECT_EQ(m.peak[c], -INFINITY) << c;
  }
}

// Counts the lit segments of one bar by sampling the centre row of each of 27 segments from the
// bottom. Segment height is (110 − 26) / 27 px, and a pixel counts as lit when r + g + b passes
// 150.
int lit_segments(const raster::Pixmap& p, std::uint32_t x, const MeterStyle& style) {
  const C8 dark_green = raster::Color{0, 0, 0, 1}.premultiply();
  (void)dark_green;
  int lit = 0;
  const float sh = (110.0f - 26.0f) / 27.0f;
  for (int i = 0; i < 27; ++i) {
    const float y = 110.0f - (i + 1) * sh - i * style.gap + sh / 2;
    const C8 c = p.pixel(x, static_cast<std::uint32_t>(y));
    lit += (c.r + c.g + c.b) > 150;
  }
  return lit;
}

TEST(Meter, HalfScalePeaksLightTwentyOneSegmentsPerBar) {
  const MeterStyle style;
  MeterState m;
  m.update(2, 0.5f, 0.5f, 0.0, style);
  raster::Pixmap p = raster::testing::blank(21, 110);
  paint_meter(m.values(), style, p.as_mut(), {0, 0, 21, 110}, {});
  // Both channels read −6.02 dB, and each bar lights 21 of its 27 segments.
  EXPECT_EQ(lit_segments(p, 5, style), 21);
  EXPECT_EQ(lit_segments(p, 15, style), 21);
  // Top segment (+4..+6) is red dimmed over the background; the bottom lit one is green.
  const C8 top = p.pixel(5, 1), bottom = p.pixel(5, 108);
  EXPECT_EQ(top, (C8{57, 22, 24, 255}));
  EXPECT_EQ(bottom, (C8{47, 196, 75, 255}));
  MeterValues mono;
  mono.channels = 1;
  mono.level = {-7.0f, -INFINITY};
  raster::Pixmap q = raster::testing::blank(21, 110);
  paint_meter(mono, style, q.as_mut(), {0, 0, 21, 110}, {});
  EXPECT_EQ(lit_segments(q, 15, style), 21);  // both bars show channel 0
}

TEST(Scope, TriggerIsTheLastRisingCrossingAfterADipThatLeavesAWholeWindow) {
  std::vector<float> sine(4096);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::sin(2.0 * std::numbers::pi * double(i) / 100.0 + 0.3);
  // The buffer is a sine with a 100-sample period. The last rising zero crossing that still leaves
  // a full 1024-sample window therefore lies within 100 samples below 4096 − 1024 = 3072.
  const std::size_t start = scope_trigger(sine, 1024, 0.01f);
  EXPECT_LE(start, 4096u - 1024u);
  EXPECT_GT(start, 4096u - 1024u - 100u);
  EXPECT_LT(sine[start - 1], 0.0f);
  EXPECT_GE(sine[start], 0.0f);
  // The same ring content gives the same window start; no dip gives the latest window.
  EXPECT_EQ(scope_trigger(sine, 1024, 0.01f), start);
  std::vector<float> positive(4096, 0.5f);
  // With no dip below the threshold, the start is the latest full window, 4096 − 1024 = 3072. A
  // window as long as the buffer, or longer, starts at 0.
  EXPECT_EQ(scope_trigger(positive, 1024, 0.01f), 3072u);
  EXPECT_EQ(scope_trigger(positive, 4096, 0.01f), 0u);
  EXPECT_EQ(scope_trigger(positive, 9000, 0.01f), 0u);
  std::vector<float> shallow(4096);
  for (std::size_t i = 0; i < shallow.size(); ++i) shallow[i] = 0.005f * std::sin(double(i));
  EXPECT_EQ(scope_trigger(shallow, 1024, 0.01f), 3072u);  // dips never pass the threshold
}

TEST(Scope, TraceIsClampedAndAnEmptyBufferDrawsTheCentreLine) {
  ScopeDisplay scope;
  scope.trace = raster::Color::white();
  raster::Pixmap flat = raster::testing::blank(40, 20);
  paint_scope(scope, {}, flat.as_mut(), {0, 0, 40, 20}, {});
  // With no samples the trace lies on the middle rows, 9 and 10 of 20, and row 2 stays empty.
  EXPECT_GT(flat.pixel(20, 9).a + flat.pixel(20, 10).a, 200);
  EXPECT_EQ(flat.pixel(20, 2).a, 0);
  const float loud[] = {5.0f, 5.0f, 5.0f, 5.0f};
  raster::Pixmap top = raster::testing::blank(40, 20);
  paint_scope(scope, loud, top.as_mut(), {0, 0, 40, 20}, {});
  EXPECT_GT(top.pixel(20, 1).a, 100);  // clamped to the amplitude, a trace width from the top
  EXPECT_EQ(top.pixel(20, 5).a, 0);
  scope.amplitude = 0.0f;  // no path forms: nothing drawn, nothing fatal
  raster::Pixmap none = raster::testing::blank(40, 20);
  paint_scope(scope, loud, none.as_mut(), {0, 0, 40, 20}, {});
  for (std::uint8_t b : none.bytes()) ASSERT_EQ(b, 0);
}

TEST(Scope, ANaNSampleDrawsAsSilenceAndTheRestOfTheTraceStays) {
  ScopeDisplay scope;
  scope.trace = raster::Color::white();
  std::vector<float> samples(40, 0.8f);
  samples[30] = NAN;
  raster::Pixmap p = raster::testing::blank(40, 20);
  paint_scope(scope, samples, p.as_mut(), {0, 0, 40, 20}, {});
  const auto alpha = [&](std::uint32_t x, std::uint32_t from, std::uint32_t to) {
    int sum = 0;
    for (std::uint32_t y = from; y < to; ++y) sum += p.pixel(x, y).a;
    return sum;
  };
  EXPECT_GT(alpha(10, 2, 4), 200);   // 0.8 of the way up: y = 10 - 0.8 x 9
  EXPECT_EQ(alpha(10, 4, 20), 0);
  EXPECT_GT(alpha(30, 9, 11), 100);  // the NaN dips to the centre line
}

}  // namespace
}  // namespace mosswork
