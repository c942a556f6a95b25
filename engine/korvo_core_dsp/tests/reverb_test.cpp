/*
 * Tests the stereo reverb by feeding impulses, tones, noise and non-finite blocks through it one
 * frame at a time and measuring what comes out. The tests cover decay time via Schroeder
 * integration, arrival order per channel, frequency-dependent damping, clamping of settings,
 * recovery from NaN and infinity, and the fade-out when the wet part is switched off. A last test
 * checks that a reset at the top rate leaves the ring memory untouched yet plays exactly like a
 * new reverb. Most tests build their reverb through fresh_reverb.
 */
#include "engine/korvo_core_dsp/reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/korvo_core_dsp/tests/fx_test_util.h"

namespace korvo {
namespace {

using testing::Stereo;

constexpr float RATE = 48000.0f;

Reverb fresh_reverb(float size, float decay, float damp) {
  Reverb r(RATE);
  r.reset();  // the first size jumps instead of gliding
  r.set_params(size, decay, damp, 1.0f, true);
  return r;
}

// T60 from Schroeder backward integration, fitted between -5 and -25 dB.
double schroeder_t60(const Stereo& s) {
  std::vector<double> energy(s.size());
  double sum = 0.0;
  // Walking backward makes energy[i] the summed squares of both channels from i to the end, so
  // energy[0] is the total.
  for (std::size_t i = s.size(); i-- > 0;) {
    sum += static_cast<double>(s.left[i]) * s.left[i] + static_cast<double>(s.right[i]) * s.right[i];
    energy[i] = sum;
  }
  const double total = energy[0];
  std::size_t i5 = 0, i25 = 0;
  for (std::size_t i = 0; i < energy.size(); ++i) {
    // level is the energy still to come, in dB below the total. i5 == 0 can mean "not found yet"
    // because index 0 is always at 0 dB.
    const double level = 10.0 * std::log10(energy[i] / total);
    if (i5 == 0 && level <= -5.0) i5 = i;
    if (level <= -25.0) {
      i25 = i;
      break;
    }
  }
  EXPECT_GT(i25, i5);
  // The fit spans 20 dB, so three times the gap extrapolates to a 60 dB fall. For example, 28800
  // frames at 48 kHz is 0.6 s, which times 3 gives 1.8 s.
  return 3.0 * static_cast<double>(i25 - i5) / RATE;
}

TEST(Reverb, DecayTimeFollowsTheSetting) {
  for (float decay : {1.0f, 2.0f, 4.0f}) {
    Reverb r = fresh_reverb(0.5f, decay, 0.0f);
    // The buffer is 1.5 times the nominal decay so that the -25 dB mark falls inside it; for decay
    // 2 this is 144000 frames.
    Stereo s(static_cast<std::size_t>(RATE * decay * 1.5f));
    s.left[0] = 1.0f;
    s.right[0] = 1.0f;
    testing::run(r, s);
    const double t60 = schroeder_t60(s);
    EXPECT_GT(t60, 0.75 * decay) << decay;
    EXPECT_LT(t60, 0.95 * decay) << decay;
  }
}

TEST(Reverb, LeftImpulseReachesTheLeftFirstAndTheRightLater) {
  Reverb r = fresh_reverb(0.5f, 2.0f, 0.0f);
  const std::size_t n = 9600;
  Stereo s(n);
  s.left[0] = 1.0f;
  testing::run(r, s);
  auto first_above = [](const std::vector<float>& v, double threshold) {
    // The search starts at 1, so the input frame is skipped, and it returns v.size() when nothing
    // crosses the threshold.
    for (std::size_t i = 1; i < v.size(); ++i) {
      if (std::fabs(v[i]) > threshold) return i;
    }
    return v.size();
  };
  // This maps the size setting 0.5 to 1.1. The first left output is then expected near 0.0297 *
  // 1.1 * 48000, about 1568 frames.
  const double size = 0.2 + 1.8 * 0.5;
  const auto left_start = first_above(s.left, 1e-3);
  EXPECT_NEAR(static_cast<double>(left_start), 0.0297 * size * RATE, 4.0);
  const auto right_start = first_above(s.right, 1e-3);
  EXPECT_GT(right_start, left_start + static_cast<std::size_t>(0.0297 * size * RATE));
}

TEST(Reverb, DampingShortensTheHighsNotTheLows) {
  auto band_energy_late = [](float damp, double hz) {
    Reverb r = fresh_reverb(0.5f, 3.0f, damp);
    const std::size_t n = 48000;
    Stereo s(n);
    s.left = testing::sine(hz / RATE, 0.5, 4800);
    s.left.resize(n, 0.0f);
    testing::run(r, s);
    double e = 0.0;
    // Only 0.5 s to 1 s is summed, well after the 0.1 s tone has ended, so this measures the tail
    // alone.
    for (std::size_t i = 24000; i < n; ++i) e += static_cast<double>(s.left[i]) * s.left[i];
    return e;
  };
  // Damp 1 (500 Hz cutoff) takes far more out of an 8 kHz tail than of a 200 Hz one.
  const double high_loss = band_energy_late(0.0f, 8000.0) / band_energy_late(1.0f, 8000.0);
  const double low_loss = band_energy_late(0.0f, 200.0) / band_energy_late(1.0f, 200.0);
  EXPECT_GT(high_loss, 100.0 * low_loss);
}

TEST(Reverb, OutOfRangeSettingsAreLimited) {
  // Decay 0.05 and damp 1.5 lie out of range. Matching the gain and the impulse output of decay
  // 0.1 and damp 1 shows that both are limited to those values.
  Reverb a = fresh_reverb(0.5f, 0.05f, 1.5f);
  Reverb b = fresh_reverb(0.5f, 0.1f, 1.0f);
  EXPECT_EQ(a.feedback_gain(), b.feedback_gain());
  Reverb c = fresh_reverb(0.5f, 1e6f, 0.0f);
  EXPECT_LE(c.feedback_gain(), 0.999f);
  const std::size_t n = 4800;
  Stereo sa(n), sb(n);
  sa.left[0] = sb.left[0] = 1.0f;
  testing::run(a, sa);
  testing::run(b, sb);
  EXPECT_EQ(sa.left, sb.left);
  // Size 1 at 48 kHz: the longest line (about 7613 samples) fits in the 8192-frame ring.
  EXPECT_EQ(a.frames(), 8192u);
}

TEST(Reverb, RecoversAfterABlockOfNonFiniteInput) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Reverb r = fresh_reverb(0.5f, 2.0f, 0.4f);
    const std::size_t n = 48000;
    Stereo s(n);
    for (std::size_t i = 0; i < 256; ++i) s.left[i] = s.right[i] = bad;
    for (std::size_t i = 1000; i < 1100; ++i) s.left[i] = s.right[i] = 0.5f;
    testing::run(r, s);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    EXPECT_GT(testing::max_abs(s.left, 4000, 20000), 0.01);
    EXPECT_GT(testing::max_abs(s.right, 4000, 20000), 0.01);
  }
}

TEST(Reverb, SwitchedOffTheWetPartFadesOut) {
  Reverb r = fresh_reverb(0.5f, 4.0f, 0.2f);
  Stereo s(4800);
  s.left = testing::noise(4800, 0.5f);
  testing::run(r, s);
  // Switching off does not cut the tail. The mix falls to 0 within the following second, after
  // which the output is exactly silent and the reverb reports inactive.
  r.set_params(0.5f, 4.0f, 0.2f, 1.0f, false);
  Stereo quiet(48000);
  testing::run(r, quiet);
  EXPECT_EQ(r.mix(), 0.0f);
  EXPECT_FALSE(r.active());
  EXPECT_GT(testing::max_abs(quiet.left, 0, 100), 0.01);     // the tail is heard at first
  EXPECT_EQ(testing::max_abs(quiet.left, 40000, 48000), 0.0);  // and gone once the mix is 0
}

// At 768 kHz the ring holds 131072 frames (4 MiB), too much to sweep in one
// sample call: a reset forgets the frames and leaves the memory as it was, and
// what plays afterwards matches a freshly built reverb bit for bit, through reads
// reaching the whole ring back.
TEST(Reverb, AResetAtTheHighestRateForgetsTheRingWithoutSweepingIt) {
  constexpr float TOP = 768000.0f;
  const auto start = [](Reverb& r) {
    r.reset();
    r.set_params(1.0f, 10.0f, 0.2f, 1.0f, true);  // the largest size reads furthest back
  };
  Reverb used(TOP);
  ASSERT_EQ(used.frames(), 131072u);
  start(used);
  // One ring length plus 4800 frames of noise fills the whole ring with nonzero frames, so any
  // frame a reset cleared would show up as zero below.
  Stereo filling(used.frames() + 4800);
  filling.left = testing::noise(filling.size(), 0.5f);
  filling.right = testing::noise(filling.size(), 0.5f, 777);
  testing::run(used, filling);

  start(used);
  const std::vector<Reverb::Frame>& memory = used.ring_memory();
  const auto untouched =
      std::count_if(memory.begin(), memory.end(), [](const Reverb::Frame& f) { return f != Reverb::Frame{}; });
  // untouched counts nonzero frames. It must equal the ring size, meaning every frame still holds
  // data from before the reset.
  EXPECT_EQ(static_cast<std::size_t>(untouched), memory.size()) << "the reset wrote nothing into the ring";

  Reverb fresh(TOP);
  start(fresh);
  Stereo after_reset(140000), after_build(140000);
  for (Stereo* s : {&after_reset, &after_build}) {
    s->left = testing::noise(s->size(), 0.5f, 99);
    s->right = testing::noise(s->size(), 0.5f, 98);
    // Only 2000 frames of input are followed by silence, so the rest is pure tail; any stale ring
    // frame read back would make the two runs differ.
    for (std::size_t i = 2000; i < s->size(); ++i) s->left[i] = s->right[i] = 0.0f;
  }
  testing::run(used, after_reset);
  testing::run(fresh, after_build);
  EXPECT_EQ(after_reset.left, after_build.left);
  EXPECT_EQ(after_reset.right, after_build.right);
  // By 130000 frames the reads reach back nearly the whole ring, which is where a leftover frame
  // would show.
  EXPECT_GT(testing::max_abs(after_build.left, 130000, 140000), 1e-4) << "the tail is still sounding";
}

}  // namespace
}  // namespace korvo
