/*
 * Tests FxChain, which processes stereo spans through chorus, phaser, delay, reverb and dynamics
 * units switched by the *_on values. Each test builds settings with FxSettings::from_values from
 * raw parameter values and a tempo. render() applies the settings before every block, as a host
 * would, and the tests compare the output with the untouched input, with stand-alone units fed
 * frame by frame, or with expected echo frames. The tests cover metering into a shared MeterWords,
 * and tempo-synced delay times. They also cover the switch of the phaser and dynamics between the
 * single-rate path and the double-rate High path, with its hold and 10 ms cross-fade. The
 * remaining tests cover silent-block skipping, non-finite input and settings, processing without
 * allocation, reset, the shorter of two buffers, and extreme sample rates.
 */
#include "engine/korvo_core_dsp/fx_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/korvo_core_dsp/tests/fx_test_util.h"
#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

namespace korvo {
namespace {

using testing::Stereo;

constexpr float RATE = 48000.0f;

// Relies on a default FxParamValues having every unit off, which the bit-exact pass-through test
// confirms.
FxParamValues all_off() { return FxParamValues{}; }

// Turns all five units on. Drive 6 dB makes the dynamics use its drive path, and phaser feedback
// is 0.5; every other value keeps its default.
FxParamValues all_on() {
  FxParamValues v;
  v.chorus_on = v.phaser_on = v.delay_on = v.reverb_on = v.dynamics_on = 1.0f;
  v.dynamics_drive = 6.0f;
  v.phaser_fb = 0.5f;
  return v;
}

// Processes a buffer in blocks of `block` frames, applying the settings before each.
void render(FxChain& chain, const FxSettings& settings, Stereo& s, std::size_t block = 64,
            std::size_t begin = 0, std::size_t end = static_cast<std::size_t>(-1)) {
  // The default end of size_t(-1) means the whole buffer.
  if (end > s.size()) end = s.size();
  for (std::size_t i = begin; i < end; i += block) {
    // The last block may be short: 48000 frames in blocks of 61 gives 786 full blocks and one
    // block of 54.
    const std::size_t n = std::min(block, end - i);
    chain.apply_settings(settings);
    chain.process(std::span(s.left).subspan(i, n), std::span(s.right).subspan(i, n));
  }
}

TEST(FxChain, EveryUnitOffPassesAudioBitExactlyAndMetersTheInput) {
  FxChain chain(RATE);
  auto meters = std::make_shared<MeterWords>();
  chain.set_meters(meters);
  const auto settings = FxSettings::from_values(all_off(), 120.0f);
  // Both qualities must pass the audio bit-exactly when every unit is off.
  for (bool high : {false, true}) {
    auto s2 = settings;
    s2.high_quality = high;
    Stereo s(48000);
    s.left = testing::noise(s.size(), 0.8f, 1);
    s.right = testing::noise(s.size(), 0.6f, 2);
    const Stereo original = s;
    // A block size of 61 keeps block edges off powers of two.
    render(chain, s2, s, 61);
    EXPECT_EQ(s.left, original.left);
    EXPECT_EQ(s.right, original.right);
    // take() returns the peak absolute value since the last read and clears it. With dynamics off,
    // its output meters equal the input peaks and its gain word reads 0.
    EXPECT_EQ(meters->take(MeterWords::FX_IN_LEFT), static_cast<float>(testing::max_abs(original.left, 0, s.size())));
    EXPECT_EQ(meters->take(MeterWords::FX_IN_RIGHT), static_cast<float>(testing::max_abs(original.right, 0, s.size())));
    EXPECT_EQ(meters->take(MeterWords::DYN_OUT_LEFT), static_cast<float>(testing::max_abs(original.left, 0, s.size())));
    EXPECT_EQ(meters->take(MeterWords::DYN_OUT_RIGHT), static_cast<float>(testing::max_abs(original.right, 0, s.size())));
    EXPECT_EQ(meters->take(MeterWords::DYN_GAIN), 0.0f);
  }
  // A silent block after a long silence stays silent and publishes nothing.
  Stereo silence(4096);
  render(chain, settings, silence, 512);
  EXPECT_EQ(testing::max_abs(silence.left, 0, silence.size()), 0.0);
  // Checks words 4 to 8 by index, the same range the non-finite test reads.
  for (std::size_t w = 4; w <= 8; ++w) EXPECT_EQ(meters->take(w), 0.0f);
}

TEST(FxChain, CompressorMetersItsGainReduction) {
  FxChain chain(RATE);
  auto meters = std::make_shared<MeterWords>();
  chain.set_meters(meters);
  FxParamValues v = all_off();
  v.dynamics_on = 1.0f;
  v.dynamics_threshold = -12.0f;
  v.dynamics_ratio = 4.0f;
  v.dynamics_attack = 0.1f;
  v.dynamics_release = 5.0f;
  v.dynamics_mix = 1.0f;
  const auto settings = FxSettings::from_values(v, 120.0f);
  Stereo s(9600);
  std::fill(s.left.begin(), s.left.end(), 1.0f);
  std::fill(s.right.begin(), s.right.end(), -1.0f);
  // The first 4800 frames settle the detector. The meters are then cleared, so only the second
  // half is measured.
  render(chain, settings, s, 4800, 0, 4800);
  meters->clear();
  render(chain, settings, s, 4800, 4800, 9600);
  EXPECT_NEAR(meters->take(MeterWords::DYN_GAIN), -9.0f, 0.02f);
  EXPECT_EQ(meters->take(MeterWords::FX_IN_LEFT), 1.0f);
  // −9 dB of gain on a level of 1.0 gives 10^(−9/20) ≈ 0.3548 on both channels.
  EXPECT_NEAR(meters->take(MeterWords::DYN_OUT_LEFT), 0.3548f, 0.001f);
  EXPECT_NEAR(meters->take(MeterWords::DYN_OUT_RIGHT), 0.3548f, 0.001f);
  EXPECT_NEAR(s.left.back(), 0.3548f, 0.001f);
  EXPECT_NEAR(s.right.back(), -0.3548f, 0.001f);
  // Below the knee: no reduction is published.
  std::fill(s.left.begin(), s.left.end(), 0.1f);
  std::fill(s.right.begin(), s.right.end(), 0.1f);
  render(chain, settings, s, 4800, 0, 4800);
  // Clears the reading left from the change to quiet input.
  meters->take(MeterWords::DYN_GAIN);
  render(chain, settings, s, 4800, 4800, 9600);
  EXPECT_EQ(meters->take(MeterWords::DYN_GAIN), 0.0f);
  EXPECT_FLOAT_EQ(s.left.back(), 0.1f);
}

TEST(FxChain, SyncedDelayTimeFollowsTheTempoDivisions) {
  struct Case {
    float knob, tempo, seconds;
  };
  // The cases put division index k at knob 0.01 + k/17 × 1.99, so the range 0.01 to 2.0 spans
  // indices 0 to 17. At 120 BPM a beat lasts 0.5 s, so "1/1" is 4 beats = 2 s and "1/32T" is 1/12
  // beat ≈ 0.0417 s.
  const Case cases[] = {
      {0.01f, 120.0f, 2.0f},                       // "1/1": 4 beats
      {2.0f, 120.0f, 0.5f / 12.0f},                // "1/32T": 1/12 beat
      {0.01f + 6.0f / 17.0f * 1.99f, 120.0f, 0.5f},  // "1/4"
      {0.01f + 1.0f / 17.0f * 1.99f, 60.0f, 4.0f},   // "1/1." at 60 BPM is 6 s, limited to 4 s
  };
  for (const auto& c : cases) {
    FxParamValues v = all_off();
    v.delay_sync = 1.0f;
    v.delay_time = c.knob;
    EXPECT_NEAR(FxSettings::from_values(v, c.tempo).delay_time, c.seconds, 1e-6f) << c.knob << " at " << c.tempo;
  }
  FxParamValues free = all_off();
  free.delay_time = 0.73f;
  // Unsynced, the value passes through unchanged as seconds.
  EXPECT_EQ(FxSettings::from_values(free, 90.0f).delay_time, 0.73f);
  // Negative and NaN knobs map to index 0, and values past the range map to index 17.
  EXPECT_EQ(delay_sync_index(-5.0f), 0u);
  EXPECT_EQ(delay_sync_index(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(delay_sync_index(50.0f), 17u);
}

// Frame at which the first echo of a left click at frame 0 peaks on the right.
std::size_t first_echo(const FxParamValues& v, float tempo) {
  FxChain chain(RATE);
  chain.reset();  // the first time jumps instead of gliding
  const auto settings = FxSettings::from_values(v, tempo);
  Stereo s(static_cast<std::size_t>(RATE * 2.5f));
  s.left[0] = 1.0f;
  render(chain, settings, s, 256);
  // With ping-pong on, the first echo of a left click peaks on the right.
  return testing::peak_index(s.right, 0, s.size());
}

TEST(FxChain, DelayEchoesAtSyncedAndFreeTimesAndAlternates) {
  FxParamValues v = all_off();
  v.delay_on = 1.0f;
  v.delay_mix = 1.0f;
  v.delay_feedback = 0.5f;
  v.delay_pingpong = 1.0f;
  v.delay_time = 0.3f;
  // 0.3 s × 48000 = 14400 frames, plus one for the read before the write. At 100 BPM a quarter
  // note lasts 60/100 = 0.6 s = 28800 frames.
  EXPECT_EQ(first_echo(v, 120.0f), 14401u);  // free: 0.3 s
  v.delay_sync = 1.0f;
  v.delay_time = 0.01f + 6.0f / 17.0f * 1.99f;  // "1/4"
  EXPECT_EQ(first_echo(v, 120.0f), 24001u);     // 0.5 s at 120 BPM
  EXPECT_EQ(first_echo(v, 100.0f), 28801u);     // 0.6 s at 100 BPM

  // Ping-pong: left click, echoes right, left, right.
  FxChain chain(RATE);
  chain.reset();
  const auto settings = FxSettings::from_values(v, 120.0f);
  Stereo s(24000 * 3 + 100);
  s.left[0] = 1.0f;
  render(chain, settings, s, 128);
  // Each pass through the line adds a frame: 24001, 48002, 72003.
  EXPECT_EQ(testing::peak_index(s.left, 1, 48100), 48002u);
  EXPECT_LT(testing::max_abs(s.left, 1, 47990), 1e-6);
  EXPECT_EQ(testing::peak_index(s.right, 24010, s.size()), 72003u);
}

TEST(FxChain, ReverbTailContinuesThroughSilentBlocks) {
  FxChain chain(RATE);
  FxParamValues v = all_off();
  v.reverb_on = 1.0f;
  v.reverb_mix = 0.5f;
  const auto settings = FxSettings::from_values(v, 120.0f);
  Stereo s(48000);
  // A 10 ms burst at the start. The tail must still exceed 1e-3 in the second half second, so
  // silent blocks do not cut the reverb off.
  for (std::size_t i = 0; i < 480; ++i) s.left[i] = s.right[i] = 0.5f;
  render(chain, settings, s, 480);
  EXPECT_GT(testing::max_abs(s.left, 24000, 48000), 1e-3);
  EXPECT_GT(testing::max_abs(s.right, 24000, 48000), 1e-3);
}

// Renders a phaser-on sine with the quality switched to High at `switch_at`.
Stereo phaser_render(bool switch_to_high, std::size_t switch_at, std::size_t n, FxChain& chain) {
  FxParamValues v = all_off();
  v.phaser_on = 1.0f;
  v.phaser_mix = 1.0f;
  v.phaser_depth = 1.0f;
  v.phaser_rate = 3.0f;
  v.phaser_fb = 0.6f;
  auto standard = FxSettings::from_values(v, 120.0f);
  v.quality = 1.0f;
  auto high = FxSettings::from_values(v, 120.0f);
  Stereo s(n);
  s.left = testing::sine(3000.0 / RATE, 0.5, n);
  s.right = testing::sine(5000.0 / RATE, 0.5, n);
  // Standard quality in 32-frame blocks up to switch_at, then a single frame per block.
  render(chain, standard, s, 32, 0, switch_at);
  render(chain, switch_to_high ? high : standard, s, 1, switch_at, n);  // frame by frame to watch the fade
  return s;
}

TEST(FxChain, SwitchingToHighQualityHoldsThenFadesOverTenMilliseconds) {
  const std::size_t at = 4800;
  const std::size_t n = at + 2000;
  FxChain standard_chain(RATE);
  FxChain high_chain(RATE);
  const Stereo a = phaser_render(false, at, n, standard_chain);
  const Stereo b = phaser_render(true, at, n, high_chain);
  // 43 frames still come from the single-rate path alone.
  for (std::size_t i = 0; i < at + 43; ++i) {
    ASSERT_EQ(a.left[i], b.left[i]) << i;
    ASSERT_EQ(a.right[i], b.right[i]) << i;
  }
  // Five frames after the hold, the High render must differ.
  EXPECT_NE(a.left[at + 43 + 5], b.left[at + 43 + 5]);
  EXPECT_TRUE(high_chain.phaser_stage().engaged);
  EXPECT_EQ(high_chain.phaser_stage().blend, 1.0f);
  // The fade took 10 ms (480 frames) after the hold: replay and watch the position.
  FxChain watch(RATE);
  // Replays up to exactly the end of the hold, where the blend has not started.
  phaser_render(true, at, at + 43, watch);
  EXPECT_EQ(watch.phaser_stage().blend, 0.0f);
  Stereo dummy(1);
  FxParamValues v = all_off();
  v.phaser_on = 1.0f;
  v.phaser_mix = 1.0f;
  v.quality = 1.0f;
  const auto high = FxSettings::from_values(v, 120.0f);
  std::size_t frames = 0;
  // Counts single frames until the blend reaches 1; 10 ms at 48 kHz is 480 frames. The cap of 1000
  // stops the loop if the blend never gets there.
  while (watch.phaser_stage().blend < 1.0f && frames < 1000) {
    dummy.left[0] = 0.1f;
    render(watch, high, dummy, 1);
    ++frames;
  }
  EXPECT_NEAR(static_cast<double>(frames), 480.0, 1.0);

  // Back to Standard: no hold, a 10 ms fade, and the double-rate path stops only at the end.
  v.quality = 0.0f;
  const auto standard = FxSettings::from_values(v, 120.0f);
  frames = 0;
  while (watch.phaser_stage().engaged && frames < 1000) {
    dummy.left[0] = 0.1f;
    render(watch, standard, dummy, 1);
    ++frames;
    // The blend drops on the first frame back, so there is no hold in this direction.
    if (frames == 1) {
      EXPECT_LT(watch.phaser_stage().blend, 1.0f);
    }
  }
  // 481 ± 2 frames: the 480-frame fade plus the frame on which the double-rate path disengages.
  EXPECT_NEAR(static_cast<double>(frames), 481.0, 2.0);
  EXPECT_EQ(watch.phaser_stage().blend, 0.0f);
}

TEST(FxChain, HighQualityKeepsTheLevelAndAddsOnlyTheFilterDelay) {
  // The double-rate path sounds like the single-rate one: same level for a 1 kHz tone.
  FxParamValues v = all_off();
  v.phaser_on = 1.0f;
  v.phaser_mix = 1.0f;
  v.phaser_depth = 0.0f;
  for (float quality : {0.0f, 1.0f}) {
    v.quality = quality;
    FxChain chain(RATE);
    Stereo s(19200);
    s.left = testing::sine(1000.0 / RATE, 0.5, s.size());
    s.right = s.left;
    render(chain, FxSettings::from_values(v, 120.0f), s, 128);
    // Starts at 9600 so the filter delay and start-up have passed. The 3 kHz check shows that
    // neither path adds a third harmonic.
    const std::vector<float> tail(s.left.begin() + 9600, s.left.end());
    EXPECT_NEAR(mosswork::testing::tone_amplitude(tail, 1000.0 / RATE), 0.5, 0.005) << quality;
    EXPECT_LT(mosswork::testing::tone_amplitude(tail, 3000.0 / RATE), 1e-3) << quality;
  }
}

TEST(FxChain, DynamicsUsesTheDoubleRateOnlyWithDrive) {
  FxParamValues v = all_off();
  v.dynamics_on = 1.0f;
  v.quality = 1.0f;
  v.dynamics_drive = 0.0f;
  FxChain chain(RATE);
  Stereo s(4800);
  s.left = testing::sine(440.0 / RATE, 0.5, s.size());
  s.right = s.left;
  render(chain, FxSettings::from_values(v, 120.0f), s, 64, 0, 2400);
  // In High quality with drive 0 the double-rate path stays off. Drive 6 engages it, and its blend
  // reaches 1 within 2400 frames.
  EXPECT_FALSE(chain.dynamics_stage().engaged);
  v.dynamics_drive = 6.0f;
  render(chain, FxSettings::from_values(v, 120.0f), s, 64, 2400, 4800);
  EXPECT_TRUE(chain.dynamics_stage().engaged);
  EXPECT_EQ(chain.dynamics_stage().blend, 1.0f);
}

TEST(FxChain, HighQualityDriveAliasesLess) {
  // A 7 kHz tone driven hard: its 5th harmonic (35 kHz) folds to 13 kHz at the host rate.
  // At twice the rate the steep filters take it out before it can fold.
  auto alias_level = [](float quality) {
    FxParamValues v = all_off();
    v.dynamics_on = 1.0f;
    v.dynamics_ratio = 1.0f;
    v.dynamics_drive = 30.0f;
    v.quality = quality;
    FxChain chain(RATE);
    Stereo s(32768);
    s.left = testing::sine(7000.0 / RATE, 0.5, s.size());
    s.right = s.left;
    render(chain, FxSettings::from_values(v, 120.0f), s, 256);
    const std::vector<float> tail(s.left.begin() + 8192, s.left.end());
    const double fundamental = mosswork::testing::tone_amplitude(tail, 7000.0 / RATE);
    // 5 × 7 kHz = 35 kHz, which folds to 48 − 35 = 13 kHz. The result is the 13 kHz level relative
    // to the fundamental, in dB.
    return mosswork::testing::to_db(mosswork::testing::tone_amplitude(tail, 13000.0 / RATE) / fundamental);
  };
  const double standard = alias_level(0.0f);
  const double high = alias_level(1.0f);
  EXPECT_GT(standard, -40.0);  // audible fold-back at the single rate (about -25 dB)
  EXPECT_LT(high, standard - 40.0);  // about -78 dB
}

TEST(FxChain, SwitchingQualityWhileCompressingKeepsTheGainSteady) {
  // The double-rate unit takes over the single-rate unit's detector, so the level
  // does not jump while the paths cross-fade, in either direction.
  FxParamValues v = all_off();
  v.dynamics_on = 1.0f;
  v.dynamics_threshold = -24.0f;
  v.dynamics_ratio = 6.0f;
  v.dynamics_drive = 1.0f;
  v.dynamics_release = 300.0f;
  FxChain chain(RATE);
  const std::size_t n = 4 * 9600;
  Stereo s(n);
  s.left = testing::sine(220.0 / RATE, 0.8, n);
  s.right = s.left;
  // Three stretches of 9600 frames each: Standard, High, Standard again.
  render(chain, FxSettings::from_values(v, 120.0f), s, 32, 0, 9600);
  v.quality = 1.0f;
  render(chain, FxSettings::from_values(v, 120.0f), s, 32, 9600, 2 * 9600);
  EXPECT_EQ(chain.dynamics_stage().blend, 1.0f);
  v.quality = 0.0f;
  render(chain, FxSettings::from_values(v, 120.0f), s, 32, 2 * 9600, n);
  EXPECT_FALSE(chain.dynamics_stage().engaged);
  // Peak level per 10 ms window (about two cycles) stays within 0.5 dB of the first settled one.
  const double reference = testing::max_abs(s.left, 9600 - 480, 9600);
  for (std::size_t w = 9600; w + 480 <= n; w += 480) {
    EXPECT_NEAR(mosswork::testing::to_db(testing::max_abs(s.left, w, w + 480) / reference), 0.0, 0.5) << w;
  }
}

TEST(FxChain, OneBlockOfNonFiniteInputNeverSilencesTheBlocksAfterIt) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    for (float quality : {0.0f, 1.0f}) {
      FxChain chain(RATE);
      auto meters = std::make_shared<MeterWords>();
      chain.set_meters(meters);
      FxParamValues v = all_on();
      v.quality = quality;
      const auto settings = FxSettings::from_values(v, 120.0f);
      const std::size_t n = 48000;
      Stereo s(n);
      s.left = testing::sine(440.0 / RATE, 0.5, n);
      s.right = testing::sine(660.0 / RATE, 0.5, n);
      // 4800 / 64 = 75, so the 64 bad frames fill exactly one render block.
      for (std::size_t i = 4800; i < 4864; ++i) s.left[i] = s.right[i] = bad;
      render(chain, settings, s, 64);
      EXPECT_TRUE(testing::all_finite(s.left));
      EXPECT_TRUE(testing::all_finite(s.right));
      // RMS over the last 0.1 s; 0.05 is far below a healthy 0.5 sine.
      EXPECT_GT(mosswork::testing::rms(std::vector<float>(s.left.end() - 4800, s.left.end())), 0.05);
      EXPECT_GT(mosswork::testing::rms(std::vector<float>(s.right.end() - 4800, s.right.end())), 0.05);
      for (std::size_t w = 4; w <= 8; ++w) EXPECT_TRUE(std::isfinite(meters->take(w)));
    }
  }
}

// Sound, then a long silence in blocks, then sound again.
Stereo burst_silence_burst() {
  // A 0.1 s tone at frame 0, 0.4 s of silence, then the same tone again from frame 24000.
  Stereo s(4800 + 19200 + 4800);
  const auto tone_l = testing::sine(440.0 / RATE, 0.8, 4800);
  const auto tone_r = testing::sine(550.0 / RATE, 0.8, 4800);
  for (std::size_t i = 0; i < 4800; ++i) {
    s.left[i] = s.left[i + 24000] = tone_l[i];
    s.right[i] = s.right[i + 24000] = tone_r[i];
  }
  return s;
}

TEST(FxChain, SilentBlocksSkipIdleUnitsWithoutChangingTheSound) {
  // Dynamics alone: the skipped silent blocks only decay the detector, exactly as
  // running the unit frame by frame would.
  FxParamValues v = all_off();
  v.dynamics_on = 1.0f;
  v.dynamics_threshold = -20.0f;
  v.dynamics_ratio = 8.0f;
  v.dynamics_release = 1000.0f;  // the detector is still high when the sound returns
  const auto settings = FxSettings::from_values(v, 120.0f);
  FxChain chain(RATE);
  Stereo s = burst_silence_burst();
  render(chain, settings, s, 256);

  Dynamics unit(RATE);
  // A stand-alone unit with the same values, run frame by frame. The chain output must match it
  // bit-exactly.
  unit.set_params(DynamicsParams{v.dynamics_threshold, v.dynamics_ratio, v.dynamics_attack, v.dynamics_release,
                                 v.dynamics_makeup, v.dynamics_drive, v.dynamics_mix, true});
  Stereo reference = burst_silence_burst();
  testing::run(unit, reference);
  EXPECT_EQ(s.left, reference.left);
  EXPECT_EQ(s.right, reference.right);

  // Phaser alone: the skipped blocks only move the LFO, so the returning sound is
  // swept from where a frame-by-frame phaser would be.
  FxParamValues pv = all_off();
  pv.phaser_on = 1.0f;
  pv.phaser_mix = 1.0f;
  pv.phaser_rate = 2.0f;
  pv.phaser_depth = 1.0f;
  FxChain phaser_chain(RATE);
  Stereo p = burst_silence_burst();
  render(phaser_chain, FxSettings::from_values(pv, 120.0f), p, 256);
  Phaser phaser(RATE);
  phaser.set_params(2.0f, 1.0f, 0.0f, 1.0f, 1.0f, true);
  Stereo pref = burst_silence_burst();
  testing::run(phaser, pref);
  // The LFO phases must agree within 1e-4 after the skipped blocks.
  EXPECT_NEAR(phaser_chain.phaser_stage().unit_1x.lfo_phase(), phaser.lfo_phase(), 1e-4f);
  double worst = 0.0;
  // Compares from 64 frames after the tone returns, with a tolerance of 0.01.
  for (std::size_t i = 24000 + 64; i < p.size(); ++i) worst = std::fmax(worst, std::fabs(p.left[i] - pref.left[i]));
  EXPECT_LT(worst, 0.01);
}

TEST(FxChain, NonNumberSettingsNeverReachTheSound) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FxParamValues v;
  for (float* f : {&v.quality, &v.chorus_rate, &v.chorus_depth, &v.chorus_mix, &v.phaser_rate, &v.phaser_depth,
                   &v.phaser_fb, &v.phaser_mix, &v.phaser_stereo, &v.delay_time, &v.delay_feedback, &v.delay_mix,
                   &v.reverb_size, &v.reverb_decay, &v.reverb_damp, &v.reverb_mix, &v.dynamics_threshold,
                   &v.dynamics_ratio, &v.dynamics_attack, &v.dynamics_release, &v.dynamics_makeup,
                   &v.dynamics_drive, &v.dynamics_mix}) {
    *f = nan;
  }
  v.chorus_on = v.phaser_on = v.delay_on = v.reverb_on = v.dynamics_on = 1.0f;
  for (float sync : {0.0f, 1.0f}) {
    v.delay_sync = sync;
    FxChain chain(RATE);
    Stereo s(9600);
    s.left = testing::sine(440.0 / RATE, 0.5, s.size());
    s.right = s.left;
    render(chain, FxSettings::from_values(v, nan), s, 64);
    EXPECT_TRUE(testing::all_finite(s.left));
    EXPECT_TRUE(testing::all_finite(s.right));
    EXPECT_GT(testing::max_abs(s.left, 4800, 9600), 0.05);
  }
}

TEST(FxChain, ProcessingAllocatesNothing) {
  FxChain chain(RATE);
  chain.set_meters(std::make_shared<MeterWords>());
  Stereo s(4096);
  s.left = testing::noise(s.size(), 0.5f, 3);
  s.right = testing::noise(s.size(), 0.5f, 4);
  Stereo silence(4096);
  FxParamValues v = all_on();
  // The guard counts heap allocations while it exists. That covers quality switches both ways, a
  // silent render and a reset.
  mosswork::testing::AllocationGuard guard;
  for (float quality : {0.0f, 1.0f, 0.0f}) {
    v.quality = quality;
    render(chain, FxSettings::from_values(v, 120.0f), s, 256);
  }
  render(chain, FxSettings::from_values(v, 120.0f), silence, 256);
  chain.reset();
  render(chain, FxSettings::from_values(v, 120.0f), s, 256);
  EXPECT_EQ(guard.allocations(), 0u);
  // Confirms that counting was actually active, so the zero count means something.
  EXPECT_TRUE(mosswork::testing::allocation_counting_active());
}

TEST(FxChain, ProcessesOnlyTheShorterOfTwoBuffers) {
  FxChain chain(RATE);
  FxParamValues v = all_off();
  v.reverb_on = 1.0f;
  v.reverb_mix = 1.0f;
  chain.apply_settings(FxSettings::from_values(v, 120.0f));
  std::vector<float> left(100, 0.5f);
  std::vector<float> right(60, 0.5f);
  // Only the first 60 frames are processed; left frames 60 to 99 must stay exactly 0.5.
  chain.process(left, right);
  for (std::size_t i = 60; i < 100; ++i) EXPECT_EQ(left[i], 0.5f);
}

TEST(FxChain, ResetSilencesEveryUnitAndTheNextSettingsJump) {
  FxChain chain(RATE);
  const auto settings = FxSettings::from_values(all_on(), 120.0f);
  Stereo s(9600);
  s.left = testing::noise(s.size(), 0.5f);
  s.right = s.left;
  render(chain, settings, s);
  // After reset, and before any apply_settings, the chain must pass audio bit-exactly with no tail
  // coming back.
  chain.reset();
  // Before new settings every mix is 0: audio passes untouched and no tail comes back.
  Stereo after(9600);
  after.left = testing::noise(after.size(), 0.3f, 7);
  after.right = testing::noise(after.size(), 0.3f, 8);
  const Stereo original = after;
  chain.process(after.left, after.right);
  EXPECT_EQ(after.left, original.left);
  EXPECT_EQ(after.right, original.right);
  // The next settings set the mixes straight to their targets.
  chain.apply_settings(settings);
  EXPECT_EQ(chain.reverb().mix(), settings.reverb_mix);
  EXPECT_EQ(chain.delay().mix(), settings.delay_mix);
  EXPECT_EQ(chain.chorus().mix(), settings.chorus_mix);
  EXPECT_EQ(chain.phaser_stage().unit_1x.mix(), settings.phaser_mix);
  EXPECT_EQ(chain.dynamics_stage().unit_1x.mix(), settings.dyn_mix);
  // The delay time jumps to settings.delay_time seconds × RATE samples.
  EXPECT_NEAR(chain.delay().time_samples(), settings.delay_time * RATE, 0.01f);
}

TEST(FxChain, RunsAtTheExtremeSampleRates) {
  // From 8 kHz to 768 kHz in High quality. Every sample must stay finite, and the second half must
  // still carry the 220 Hz sine above 0.05.
  for (float rate : {8000.0f, 44100.0f, 768000.0f}) {
    FxChain chain(rate);
    auto v = all_on();
    v.quality = 1.0f;
    Stereo s(4096);
    s.left = testing::sine(220.0 / rate, 0.5, s.size());
    s.right = s.left;
    render(chain, FxSettings::from_values(v, 120.0f), s, 512);
    EXPECT_TRUE(testing::all_finite(s.left)) << rate;
    EXPECT_GT(testing::max_abs(s.left, 2048, 4096), 0.05) << rate;
  }
}

}  // namespace
}  // namespace korvo
