// The layer output stage: halfband response, decimation at each factor (level,
// latency, rejection above the host band), the fade on a factor change and the
// silence gate.

#include "engine/synth/output.h"

#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace korvo {
namespace {

using mosswork::testing::peak;
using mosswork::testing::sine;
using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;

constexpr float RATE = 48000.0f;

// Level in dB of a halfband stage's output for a sine at `f` (cycles per input sample).
double halfband_gain_db(double f) {
  Halfband h;
  const std::vector<float> x = sine(f, 1.0, 16384);
  std::vector<float> y(x.size() / 2);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = h.process(x[2 * i], x[2 * i + 1]);
  const std::vector<float> tail(y.begin() + 256, y.end());
  // The output frequency folds about the output rate's Nyquist.
  double fo = std::fmod(2.0 * f, 1.0);
  if (fo > 0.5) fo = 1.0 - fo;
  return to_db(tone_amplitude(tail, fo));
}

TEST(Halfband, PassesTheLowBandAndRejectsTheUpperQuarter) {
  for (double f : {0.01, 0.05, 0.1, 0.15, 0.2}) EXPECT_NEAR(halfband_gain_db(f), 0.0, 0.03) << f;
  EXPECT_LT(halfband_gain_db(0.3), -47.0);
  for (double f : {0.32, 0.36, 0.4, 0.45, 0.49}) EXPECT_LT(halfband_gain_db(f), -56.0) << f;
}

TEST(Halfband, DcGainIsOne) {
  Halfband h;
  float y = 0.0f;
  for (int i = 0; i < 100; ++i) y = h.process(1.0f, 1.0f);
  EXPECT_NEAR(y, 1.0f, 1e-6f);
}

struct Rendered {
  std::vector<float> left, right;
};

// Runs `host_frames` frames of a sine at `hz` (oversampled at factor) through a
// fresh stage in blocks of `block` host frames.
Rendered run(std::uint64_t factor, double hz, std::size_t host_frames, std::size_t block = 32) {
  Output out(RATE);
  const std::vector<float> src = sine(hz / (RATE * factor), 0.5, host_frames * factor);
  Rendered r{std::vector<float>(host_frames), std::vector<float>(host_frames)};
  for (std::size_t at = 0; at < host_frames; at += block) {
    const std::size_t n = std::min(block, host_frames - at);
    out.set_factor(factor);
    const std::span<const float> in(src.data() + at * factor, n * factor);
    out.render(in, in, std::span<float>(r.left.data() + at, n), std::span<float>(r.right.data() + at, n), factor,
               false);
  }
  return r;
}

TEST(Output, FactorOneCopies) {
  const Rendered r = run(1, 1000.0, 256);
  const std::vector<float> src = sine(1000.0 / RATE, 0.5, 256);
  EXPECT_EQ(r.left, src);
}

TEST(Output, EachFactorKeepsTheHostBandAtUnityWithItsLatency) {
  // Low-frequency delay in host frames, counted from the host frame whose oversampled samples
  // enter: the stages' delays (steep 2, the factor-2 delay 4, halfband 17 input samples)
  // less the place of the frame's newest input sample within the frame ((F - 1) / F).
  const struct {
    std::uint64_t factor;
    double latency;
  } cases[] = {{2, 2.0 + 4.0 - 0.5}, {4, 4.25 + 2.0 - 0.75}, {8, 2.125 + 4.25 + 2.0 - 0.875}};
  for (const auto& c : cases) {
    const double hz = 300.0;
    const Rendered r = run(c.factor, hz, 8192);
    const std::vector<float> tail(r.left.begin() + 2048, r.left.end());
    EXPECT_NEAR(to_db(tone_amplitude(tail, hz / RATE)), to_db(0.5), 0.05) << c.factor;
    // Compare the phase of the output with the input sine delayed by the latency.
    double best = 1e9;
    double best_delay = 0.0;
    for (double d = 0.0; d < 20.0; d += 0.125) {
      double err = 0.0;
      for (std::size_t i = 2048; i < 4096; ++i) {
        const double want = 0.5 * std::sin(2.0 * std::numbers::pi * hz / RATE * (static_cast<double>(i) - d));
        err += (r.left[i] - want) * (r.left[i] - want);
      }
      if (err < best) {
        best = err;
        best_delay = d;
      }
    }
    EXPECT_NEAR(best_delay, c.latency, 0.26) << c.factor;
  }
}

TEST(Output, RejectsWhatLiesAboveTheHostBand) {
  // Tones between 0.55 and 0.95 of the host rate at each factor come out far below their level.
  for (std::uint64_t factor : {2u, 4u, 8u}) {
    for (double rel : {0.56, 0.7, 0.95}) {
      const double hz = rel * RATE;
      if (hz >= 0.5 * RATE * factor) continue;
      const Rendered r = run(factor, hz, 8192);
      const std::vector<float> tail(r.left.begin() + 2048, r.left.end());
      EXPECT_LT(to_db(peak(tail) / 0.5), -45.0) << factor << " " << rel;
    }
  }
}

TEST(Output, FactorChangeFadesFromTheLastSampleOverFiveMilliseconds) {
  Output out(RATE);
  EXPECT_EQ(out.fade_length(), 240u);
  EXPECT_EQ(Output(44100.0f).fade_length(), 220u);
  // A steady DC level at factor 2, then factor 8 with a different level.
  std::vector<float> a(64 * 2, 0.25f), b(64 * 8, -0.5f);
  std::vector<float> l(64), r(64);
  for (int i = 0; i < 20; ++i) {
    out.set_factor(2);
    out.render(a, a, l, r, 2, false);
  }
  const float last = l.back();
  EXPECT_NEAR(last, 0.25f, 1e-4f);
  out.set_factor(8);
  EXPECT_EQ(out.fade_remaining(), 240u);
  // The fade runs across blocks of 64, 1 and 100 frames and never jumps.
  std::vector<float> y;
  for (std::size_t n : {64u, 1u, 100u, 100u, 100u}) {
    std::vector<float> src(n * 8, -0.5f), ol(n), orr(n);
    out.set_factor(8);
    out.render(src, src, ol, orr, 8, false);
    y.insert(y.end(), ol.begin(), ol.end());
  }
  EXPECT_NEAR(y[0], last, 1e-6f);  // weight 0 at the first faded frame
  float biggest_step = 0.0f;
  for (std::size_t i = 1; i < y.size(); ++i) biggest_step = std::max(biggest_step, std::fabs(y[i] - y[i - 1]));
  // A raised cosine over 240 frames from 0.25 toward the new output: steps stay small.
  const float raised_cosine_slope = 0.75f * std::numbers::pi_v<float> / 2.0f / 239.0f;
  EXPECT_LT(biggest_step, 2.0f * raised_cosine_slope);
  EXPECT_EQ(out.fade_remaining(), 0u);
  EXPECT_NEAR(y.back(), -0.5f, 1e-3f);
}

TEST(Output, SameFactorLeavesTheStageAlone) {
  Output out(RATE);
  out.set_factor(4);
  out.set_factor(4);
  EXPECT_EQ(out.fade_remaining(), 0u);
  EXPECT_EQ(out.factor(), 4u);
}

TEST(Output, SilenceLetsTailsDecayThenGatesToExactZero) {
  Output out(RATE);
  std::vector<float> loud(32 * 2, 0.8f), quiet(32 * 2, 0.0f), l(32), r(32);
  out.set_factor(2);
  for (int i = 0; i < 10; ++i) out.render(loud, loud, l, r, 2, false);
  // First silent blocks: the filters still run, so the tail is heard.
  out.render(quiet, quiet, l, r, 2, true);
  EXPECT_GT(peak(l), 0.1);
  for (int i = 0; i < 3; ++i) out.render(quiet, quiet, l, r, 2, true);
  EXPECT_EQ(out.silent_frames(), 128u);
  // 128 silent frames counted before this block: exact zeros, filters untouched.
  std::fill(l.begin(), l.end(), 1.0f);
  out.render(loud, loud, l, r, 2, true);
  for (float x : l) EXPECT_EQ(x, 0.0f);
  // Sound again: the counter restarts.
  out.render(loud, loud, l, r, 2, false);
  EXPECT_EQ(out.silent_frames(), 0u);
  // An empty block changes nothing (the counter adds 0 frames).
  out.render(quiet, quiet, l, r, 2, true);
  EXPECT_EQ(out.silent_frames(), 32u);
  out.render({}, {}, std::span<float>(), std::span<float>(), 2, true);
  EXPECT_EQ(out.silent_frames(), 32u);
}

}  // namespace
}  // namespace korvo
