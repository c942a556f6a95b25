// A voice's life in a bank: envelope times heard in the output, the end of a
// voice, modulation routes, bad values and the render's allocation-free path.

#include "engine/voice/tests/bank_harness.h"
#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace korvo::testing {
namespace {

using mosswork::testing::AllocationGuard;
using mosswork::testing::peak;
using mosswork::testing::rms;

// Peak level of the output in consecutive 1 ms windows (host frames of 48).
std::vector<double> envelope_of(const std::vector<float>& v, std::uint64_t factor) {
  const std::size_t w = 48 * factor;
  std::vector<double> out;
  for (std::size_t at = 0; at + w <= v.size(); at += w) {
    out.push_back(peak(std::span<const float>(v).subspan(at, w)));
  }
  return out;
}

std::size_t argmax(const std::vector<double>& v) {
  return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// A sine voice (1 kHz) whose amplitude follows Env 2 linearly.
std::unique_ptr<BankHarness> sine_voice(std::uint64_t factor, Adsr env2, std::uint8_t shape) {
  auto h = std::make_unique<BankHarness>(factor);
  h->settings.osc1_wave = Waveform::Sine;
  h->settings.osc1_level = 0.05f;
  h->env2 = env2;
  h->env2_shape = shape;
  h->apply_envelopes();
  h->start(0, 84);  // 1046.5 Hz
  return h;
}

TEST(BankEnvelope, AttackDecaySustainReleaseThenTheLaneIsFree) {
  for (const std::uint64_t factor : {2u, 4u, 8u}) {
    for (const std::uint8_t shape : {0, 1}) {
      SCOPED_TRACE(std::to_string(factor) + " shape " + std::to_string(shape));
      const Adsr env{0.020f, 0.100f, 0.5f, 0.050f};
      auto h = sine_voice(factor, env, shape);
      h->render(48 * 400);  // 400 ms held
      h->release(0);
      std::size_t release_ms = 0;
      while (h->active[0] != 0 && release_ms < 2000) {
        h->render(48);
        ++release_ms;
      }
      const std::size_t held_ms = 400;
      const auto e = envelope_of(h->left, factor);
      const double top = e[argmax(e)];
      // Attack: the peak lands at the attack time (Exp reaches 1 after the same time).
      EXPECT_NEAR(static_cast<double>(argmax(e)), 20.0, 2.0);
      // Sustain level after the decay.
      EXPECT_NEAR(e[held_ms - 5] / top, 0.5, 0.02);
      if (shape == 0) {
        // Linear decay: halfway down after half the decay time.
        EXPECT_NEAR(e[20 + 50] / top, 0.75, 0.03);
        // Linear release from 0.5: silent after 50 ms, then an 8 ms fade ends the lane.
        EXPECT_NEAR(e[held_ms + 25] / top, 0.25, 0.03);
        EXPECT_NEAR(static_cast<double>(release_ms), 50.0 + 8.0, 2.0);
      } else {
        // Exponential decay: time constant D / 5, so 1 - e^-1 of the way after 20 ms.
        EXPECT_NEAR(e[20 + 20] / top, 0.5 + 0.5 * std::exp(-1.0), 0.03);
        // Exponential release: e^-1 after R / 5, done at 1e-4 (about 8.5 time constants), then 8 ms.
        EXPECT_NEAR(e[held_ms + 10] / top, 0.5 * std::exp(-1.0), 0.03);
        EXPECT_NEAR(static_cast<double>(release_ms), 10.0 * std::log(0.5 / 1e-4) + 8.0, 3.0);
      }
      EXPECT_EQ(h->active[0], 0);
      EXPECT_EQ(h->bank.env2(0).stage, EnvelopeStage::Idle);
      // Once the lane is free the bank is silent, exactly.
      const std::size_t before = h->left.size();
      h->render(4800);
      const auto after = std::span<const float>(h->left).subspan(before);
      EXPECT_EQ(peak(after), 0.0);
    }
  }
}

TEST(BankEnvelope, AmpGateFollowsTheKeyAlone) {
  auto h = sine_voice(2, {0.2f, 0.2f, 0.3f, 2.0f}, 0);
  h->settings.amp_gate = 1;
  h->slots[0] = {};  // no envelope on the amplitude: the lane ends 8 ms after the key
  h->render(4800);
  const auto e = envelope_of(h->left, 2);
  EXPECT_NEAR(e[2] / e[90], 1.0, 0.02);  // full level at once, not after the 200 ms attack
  h->release(0);
  const std::size_t before = h->left.size();
  h->render(48 * 20);
  EXPECT_EQ(peak(std::span<const float>(h->left).subspan(before)), 0.0);  // 0 from the frame the gate closes
  EXPECT_EQ(h->active[0], 0);  // the lane ended 8 ms later
  EXPECT_EQ(h->bank.env2(0).stage, EnvelopeStage::Release);  // whatever the envelope does
}

TEST(BankEnvelope, ShapeChangeDuringReleaseStillEndsTheVoice) {
  for (const std::uint8_t from : {0, 1}) {
    SCOPED_TRACE(int(from));
    auto h = sine_voice(2, {0.005f, 0.05f, 0.8f, 1.0f}, from);
    h->render(4800);
    h->release(0);
    h->render(480);  // 10 ms into a 1 s release
    ASSERT_EQ(h->bank.env2(0).stage, EnvelopeStage::Release);
    h->env2_shape = static_cast<std::uint8_t>(1 - from);
    h->apply_envelopes();
    std::size_t ms = 0;
    while (h->active[0] != 0 && ms < 12000) {
      h->render(48);
      ++ms;
    }
    EXPECT_EQ(h->active[0], 0);
    EXPECT_LT(ms, 2000u);
  }
}

TEST(BankEnvelope, StepLaws) {
  Envelope e;
  e.sample_rate = 1000.0f;
  e.configure({0.1f, 0.1f, 1.0f, 0.1f}, 1.0f, 1.0f, 0.0f, 1);
  e.stage = EnvelopeStage::Attack;
  int frames = 0;
  while (e.stage == EnvelopeStage::Attack && frames < 1000) {
    e.step_exp(true);
    ++frames;
  }
  EXPECT_NEAR(frames, 100, 1);  // Exp attack: level 1 after Na samples
  // Sustain 1 under Lin: the decay ends at once.
  e.shape = 0;
  e.step(true);
  EXPECT_EQ(e.stage, EnvelopeStage::Sustain);
  EXPECT_EQ(e.level, 1.0f);
  // A release from (nearly) nothing under Exp goes straight to Idle.
  Envelope quiet = e;
  quiet.shape = 1;
  quiet.stage = EnvelopeStage::Decay;
  quiet.level = 5e-5f;
  quiet.step_exp(false);
  EXPECT_EQ(quiet.stage, EnvelopeStage::Idle);
  EXPECT_EQ(quiet.level, 0.0f);
  // Zero and NaN times give the fastest envelope, never a division by zero.
  Envelope fast;
  fast.sample_rate = 48000.0f;
  fast.configure({0.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -1.0f}, 1.0f, 1.0f, 0.0f, 0);
  EXPECT_TRUE(std::isfinite(fast.attack_step));
  EXPECT_TRUE(std::isfinite(fast.decay_step));
  EXPECT_FLOAT_EQ(fast.release_seconds, 1e-4f);
}

// Instantaneous frequencies (Hz) from the upward zero crossings of a signal.
std::vector<double> crossing_frequencies(std::span<const float> s, double fs) {
  std::vector<double> times, freqs;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
      times.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    }
  }
  for (std::size_t i = 1; i < times.size(); ++i) freqs.push_back(fs / (times[i] - times[i - 1]));
  return freqs;
}

TEST(BankMatrix, LfoToPitchGivesTheVibratoDepthAndDepthZeroDoesNothing) {
  auto voice = [](float depth, bool with_slot) {
    auto h = std::make_unique<BankHarness>(2);
    h->settings.osc1_wave = Waveform::Sine;
    h->settings.lfo1_rate = 5.0f;
    if (with_slot) h->slots[1] = BankHarness::route(ModSource::Lfo1, ModDest::Pitch, depth);
    h->start(0, 69);
    h->render(48000);
    return h;
  };
  const double fs = 96000.0;
  // Depth 0.5: 0.5^3 x 12 = 1.5 semitones either way.
  auto vib = voice(0.5f, true);
  const auto f = crossing_frequencies(std::span<const float>(vib->left).subspan(9600), fs);
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  EXPECT_NEAR(*hi, 440.0 * std::pow(2.0, 1.5 / 12.0), 2.0);
  EXPECT_NEAR(*lo, 440.0 * std::pow(2.0, -1.5 / 12.0), 2.0);
  // Five cycles a second: count the upward swings of the pitch.
  int swings = 0;
  for (std::size_t i = 1; i < f.size(); ++i) swings += (f[i - 1] < 440.0 && f[i] >= 440.0);
  EXPECT_NEAR(swings, 4.5, 1.0);

  auto still = voice(0.0f, true);
  auto none = voice(0.0f, false);
  const auto g = crossing_frequencies(std::span<const float>(still->left).subspan(9600), fs);
  const auto [glo, ghi] = std::minmax_element(g.begin(), g.end());
  EXPECT_LT(*ghi - *glo, 0.05);
  ASSERT_EQ(still->left.size(), none->left.size());
  EXPECT_EQ(still->left, none->left);  // a depth-0 slot is no slot at all
}

TEST(BankMatrix, VibratoRateDoesNotDependOnHowTheHostCutsItsBlocks) {
  auto swings = [](std::size_t block) {
    auto h = std::make_unique<BankHarness>(2);
    h->settings.osc1_wave = Waveform::Sine;
    h->settings.lfo1_rate = 6.0f;
    h->slots[1] = BankHarness::route(ModSource::Lfo1, ModDest::Pitch, 0.5f);
    h->start(0, 69);
    h->render(96000, block);
    const auto f = crossing_frequencies(std::span<const float>(h->left), 96000.0);
    int n = 0;
    for (std::size_t i = 1; i < f.size(); ++i) n += (f[i - 1] < 440.0 && f[i] >= 440.0);
    return n;
  };
  const int nominal = swings(32);
  EXPECT_NEAR(nominal, 12, 1);  // 6 Hz for 2 s
  EXPECT_EQ(swings(7), nominal);
  EXPECT_EQ(swings(100), nominal);  // sub-blocks of at most 32: 32 + 32 + 32 + 4
}

TEST(BankMatrix, LfoDelayAndFadeHoldTheVibratoBack) {
  auto h = std::make_unique<BankHarness>(2);
  h->settings.osc1_wave = Waveform::Sine;
  h->settings.lfo1_rate = 5.0f;
  h->settings.lfo1_delay = 0.5f;
  h->settings.lfo1_fade = 0.5f;
  h->slots[1] = BankHarness::route(ModSource::Lfo1, ModDest::Pitch, 0.5f);
  h->start(0, 69);
  h->render(48000 * 3 / 2);
  const auto f = crossing_frequencies(std::span<const float>(h->left), 96000.0);
  auto spread_in = [&](double t0, double t1) {
    const auto a = static_cast<std::size_t>(t0 * 440.0), b = static_cast<std::size_t>(t1 * 440.0);
    const auto [lo, hi] = std::minmax_element(f.begin() + a, f.begin() + b);
    return *hi - *lo;
  };
  EXPECT_LT(spread_in(0.02, 0.45), 0.05);             // still during the delay
  EXPECT_LT(spread_in(0.55, 0.75), spread_in(1.1, 1.45));  // fading in
  EXPECT_GT(spread_in(1.05, 1.45), 70.0);            // full depth: +-1.5 semitones
  EXPECT_EQ(h->bank.lane_time(0), 1.0f);              // the timer stops at delay + fade
}

TEST(BankMatrix, RoutesScaleCurvesAndAmpOffsets) {
  RouteList list;
  std::array<Slot, MATRIX_SLOTS> slots{};
  slots[0] = BankHarness::route(ModSource::Lfo1, ModDest::Pitch, 0.5f);
  slots[1] = BankHarness::route(ModSource::Velocity, ModDest::Cutoff, 0.0f);  // depth 0: no route
  slots[2] = BankHarness::route(ModSource::Velocity, ModDest::Cutoff, 1.0f);
  slots[2].on = 0;                                                      // off: no route
  slots[3] = BankHarness::route(ModSource::None, ModDest::Cutoff, 1.0f);  // no source
  slots[4] = BankHarness::route(ModSource::PitchWheel, ModDest::Pan, -1.0f);
  slots[4].scale_by = static_cast<std::uint8_t>(ModSource::PitchWheel);
  slots[5] = BankHarness::route(ModSource::Env1, ModDest::Cutoff, std::numeric_limits<float>::quiet_NaN());
  compile_routes(list, slots);
  ASSERT_EQ(list.count, 2u);
  EXPECT_FLOAT_EQ(list.routes[0].amount, 1.5f);  // 0.5^3 x 12
  EXPECT_EQ(list.routes[1].scale_class, 1);       // a bipolar scale source becomes 0..1
  EXPECT_FLOAT_EQ(route_scale(-1.0f, 1, 0), 0.0f);
  EXPECT_FLOAT_EQ(route_scale(0.0f, 1, 0), 0.5f);
  EXPECT_FLOAT_EQ(route_scale(0.0f, scale_class_of(1, 8), 0), 0.0f);  // Bipolar: clamp(2v - 1)
  EXPECT_FLOAT_EQ(route_curve(-0.25f, 2, 2), 0.5f);   // Abs Log
  EXPECT_FLOAT_EQ(route_curve(0.25f, 1, 1), -0.25f);  // Bipolar Exp

  // An Amp route from velocity (not an envelope) adds a block-rate offset: half velocity, half level.
  auto level = [](float velocity, bool offset_route) {
    BankHarness h(2);
    h.settings.osc1_wave = Waveform::Sine;
    h.slots[0] = BankHarness::route(ModSource::Env2, ModDest::Amp, offset_route ? 0.0f : 1.0f);
    if (offset_route) h.slots[1] = BankHarness::route(ModSource::Velocity, ModDest::Amp, 1.0f);
    h.env2.sustain = 1.0f;
    h.apply_envelopes();
    h.velocity[0] = velocity;
    h.start(0, 84);
    h.render(9600);
    return rms(std::span<const float>(h.left).subspan(9600));
  };
  EXPECT_NEAR(level(0.5f, true) / level(1.0f, false), 0.5, 0.01);
}

TEST(BankMatrix, CutoffFollowsKeyTrackAndItsRoute) {
  // A self-oscillating filter sings at its cutoff: Key Track 1 moves it with the key
  // (relative to key 12), a Velocity -> Cutoff route at depth 0.25 adds 12 semitones.
  auto pitch = [](std::uint8_t key, float velocity_depth) {
    BankHarness h(2);
    h.settings.osc1_level = 0.0f;
    h.settings.noise_level = 0.001f;
    h.settings.cutoff = 62.5f;
    h.settings.key_track = 1.0f;
    h.settings.resonance = 1.0f;
    h.env2.sustain = 1.0f;
    h.apply_envelopes();
    if (velocity_depth != 0.0f) h.slots[1] = BankHarness::route(ModSource::Velocity, ModDest::Cutoff, velocity_depth);
    h.start(0, key);
    h.render(24000);
    return mosswork::testing::dominant_frequency(std::span<const float>(h.left).subspan(h.left.size() - 16384)) *
           96000.0;
  };
  const double at60 = pitch(60, 0.0f);
  EXPECT_NEAR(at60, 1000.0, 100.0);
  EXPECT_NEAR(pitch(72, 0.0f) / at60, 2.0, 0.05);
  EXPECT_NEAR(pitch(60, 0.25f) / at60, 2.0, 0.05);
}

TEST(BankMatrix, PanEnvelopeScaleAndFmAmountRoutes) {
  {  // Spread x stack position on Pan: a voice at the left edge is silent on the right.
    BankHarness h(2);
    h.settings.spread = 1.0f;
    h.settings.unison_gain = 0.5f;
    h.slots[2] = BankHarness::route(ModSource::Spread, ModDest::Pan, 1.0f);
    h.stack_position[0] = -1.0f;
    h.start(0, 60);
    h.render(4800);
    EXPECT_EQ(peak(std::span<const float>(h.right)), 0.0);
    BankHarness centre(2);
    centre.settings.unison_gain = 0.5f;
    centre.start(0, 60);
    centre.render(4800);
    // Equal power: the whole voice on one side at sqrt 2 times its centre level.
    EXPECT_NEAR(rms(h.left) / rms(centre.left), std::sqrt(2.0), 0.01);
  }
  {  // Velocity on Env 2 Scale doubles the envelope's times for that note.
    auto peak_ms = [](float velocity) {
      BankHarness h(2);
      h.settings.osc1_wave = Waveform::Sine;
      h.env2 = {0.030f, 0.1f, 0.5f, 0.1f};
      h.env2_shape = 0;
      h.apply_envelopes();
      h.slots[1] = BankHarness::route(ModSource::Velocity, ModDest::Env2Scale, velocity);
      h.start(0, 84);
      h.render(48 * 200);
      const auto e = envelope_of(h.left, 2);
      return static_cast<double>(argmax(e));
    };
    EXPECT_NEAR(peak_ms(0.0f), 30.0, 2.0);
    EXPECT_NEAR(peak_ms(1.0f), 60.0, 2.0);
  }
  {  // Velocity on Cross Mod Amt: FM whose depth follows each note's velocity.
    auto second_harmonic = [](float velocity) {
      BankHarness h(2);
      h.settings.cross_mod = CrossMod::FM;
      h.settings.osc1_wave = Waveform::Sine;
      h.settings.osc2_wave = Waveform::Sine;
      h.slots[1] = BankHarness::route(ModSource::Velocity, ModDest::CrossModAmt, 0.1f);  // 0.4 at velocity 1
      h.velocity[0] = velocity;
      h.start(0, 69);
      h.render(9600);
      const auto s = std::span<const float>(h.left).subspan(9600);
      return mosswork::testing::tone_amplitude(s, 880.0 / 96000.0) /
             mosswork::testing::tone_amplitude(s, 440.0 / 96000.0);
    };
    EXPECT_LT(second_harmonic(0.0f), 0.002);
    EXPECT_GT(second_harmonic(1.0f), 0.2);
  }
}

TEST(BankEnvelope, DriftSpreadsEnvelopeTimesAndSustainPerLane) {
  Bank bank(RATE, 0x1B00000001ull);
  const Adsr env{0.1f, 0.2f, 0.5f, 0.3f};
  bank.set_envelopes(env, 0, env, 0, 0.0f);
  for (std::size_t l = 1; l < 8; ++l) EXPECT_EQ(bank.env1(l).attack_step, bank.env1(0).attack_step);
  bank.set_envelopes(env, 0, env, 0, 1.0f);
  float lo = 1e9f, hi = 0.0f;
  for (std::size_t l = 0; l < 8; ++l) {
    const float seconds = 1.0f / (bank.env1(l).attack_step * RATE);
    lo = std::min(lo, seconds);
    hi = std::max(hi, seconds);
    EXPECT_NEAR(seconds, 0.1f, 0.1f * 0.12f + 1e-6f);
    EXPECT_NEAR(bank.env2(l).sustain, 0.5f, 0.5f * 0.03f + 1e-6f);
    EXPECT_EQ(bank.env1(l).sustain, bank.env2(l).sustain);  // both envelopes of a lane move together
  }
  EXPECT_GT(hi - lo, 0.005f);  // the lanes really differ
}

TEST(BankEnvelope, LayerValuesReachEveryBank) {
  std::vector<Bank> banks;
  for (std::uint64_t i = 0; i < 4; ++i) banks.emplace_back(RATE, 0x1B00000001ull + i);
  LayerPatch patch = default_patch();
  patch.values[index_of(ParamId::env2_attack)] = 0.1f;
  patch.values[index_of(ParamId::env2_shape)] = 0.5f;  // rounds to 1: Exp
  patch.values[index_of(ParamId::env1_shape)] = 0.4f;  // rounds to 0: Lin
  update_bank_envelopes(banks, std::span<const float, PARAM_COUNT>(patch.values));
  for (const Bank& b : banks) {
    EXPECT_EQ(b.env2(3).shape, 1);
    EXPECT_EQ(b.env1(3).shape, 0);
    EXPECT_FLOAT_EQ(b.env2(3).attack_step, 1.0f / (0.1f * RATE));
    EXPECT_FLOAT_EQ(b.env2(3).sustain, 0.8f);
  }
}

TEST(BankLifecycle, AnIdleBankLeavesTheBuffersAlone) {
  BankHarness h(2);
  h.settings.lfo1_delay = 0.01f;
  std::vector<float> l(64, 0.5f), r(64, 0.5f);
  h.render_in_place(l, r);
  for (float x : l) EXPECT_EQ(x, 0.5f);
  for (float x : r) EXPECT_EQ(x, 0.5f);
  // A voice adds into what the other banks left there.
  h.start(0, 60);
  h.render_in_place(l, r);
  EXPECT_NE(l[40], 0.5f);
}

TEST(BankLifecycle, GlideMovesTheRemainingDistanceByItsTimeConstant) {
  BankHarness h(2);
  h.settings.glide = 0.1f;
  h.start(0, 60);
  h.render(960);
  EXPECT_EQ(h.bank.glide_pitch(0), 60.0f);  // the first note of a lane jumps
  h.start(0, 72);
  h.render(4800);  // 0.1 s
  EXPECT_NEAR((72.0f - h.bank.glide_pitch(0)) / 12.0f, std::exp(-1.0f), 0.01f);
  BankHarness still(2);
  still.start(0, 60);
  still.render(960);
  still.start(0, 72);
  still.render(32);
  EXPECT_EQ(still.bank.glide_pitch(0), 72.0f);  // Glide Time 0 jumps
}

TEST(BankSafety, NonFiniteOrBrokenSettingsNeverReachALane) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  BankHarness h(2);
  h.settings.noise_level = 0.1f;
  h.settings.sub_level = 0.2f;
  h.start(0, 60);
  h.start(1, 64);
  h.render(960);
  BlockSettings good = h.settings;
  h.settings.cutoff = nan;
  h.settings.resonance = nan;
  h.settings.drive = std::numeric_limits<float>::infinity();
  h.settings.osc1_level = nan;
  h.settings.layer_pitch = nan;
  h.settings.lfo1_rate = nan;
  h.settings.unison_gain = nan;
  h.velocity[2] = nan;
  h.settings.osc1_wave = static_cast<Waveform>(9);  // a broken choice byte reads as the last choice
  h.settings.filter_mode = 200;
  h.slots[1] = BankHarness::route(ModSource::Velocity, ModDest::Cutoff, nan);
  h.slots[2] = BankHarness::route(ModSource::Velocity, ModDest::Pitch, 1.0f);
  h.start(2, 67);
  h.render(4800);
  h.settings = good;
  h.slots[1] = {};
  h.slots[2] = {};
  const std::size_t before = h.left.size();
  h.render(4800);
  for (float x : h.left) ASSERT_TRUE(std::isfinite(x));
  for (float x : h.right) ASSERT_TRUE(std::isfinite(x));
  EXPECT_GT(rms(std::span<const float>(h.left).subspan(before)), 0.01);
}

TEST(BankSafety, RenderingAllocatesNothing) {
  BankHarness h(8);
  h.settings.cross_mod = CrossMod::Ring2;
  h.settings.ring = 2;
  h.settings.osc2_wave = Waveform::Sine;
  h.settings.noise_level = 0.1f;
  h.settings.noise_colour = 1;
  h.settings.sub_level = 0.3f;
  h.slots[1] = BankHarness::route(ModSource::Lfo1, ModDest::Pitch, 0.3f);
  for (std::size_t l = 0; l < 8; ++l) h.start(l, static_cast<std::uint8_t>(48 + 3 * l));
  std::vector<float> l(48 * 8 * 100), r(l.size());
  {
    AllocationGuard guard;
    h.render_in_place(l, r);
    for (std::size_t lane = 0; lane < 8; ++lane) h.release(lane);
    h.render_in_place(l, r);
    h.bank.reset();
    EXPECT_EQ(guard.allocations(), 0u);
  }
  EXPECT_TRUE(mosswork::testing::allocation_counting_active());
}

TEST(BankLifecycle, SameSeedSameSoundAndResetRestoresCharacter) {
  auto render_once = [](BankHarness& h) {
    h.left.clear();
    h.settings.osc1_wave = Waveform::Sine;
    h.start(0, 60);
    h.render(960);
    return h.left;
  };
  BankHarness a(2), b(2);
  EXPECT_EQ(render_once(a), render_once(b));
  a.bank.reset();
  const BankHarness fresh(2);
  EXPECT_EQ(a.bank.osc_a().c3, fresh.bank.osc_a().c3);
  EXPECT_EQ(a.bank.osc_b().c0, fresh.bank.osc_b().c0);
  EXPECT_EQ(a.bank.osc_a().drift_lanes[3].state, fresh.bank.osc_a().drift_lanes[3].state);
  BankHarness c(2, 0x1B00000002ull);
  EXPECT_NE(render_once(c), render_once(b));
  // A second note on a lane glides from the first; after reset it jumps.
  BankHarness g(2);
  g.settings.glide = 0.1f;
  g.start(0, 60);
  g.render(960);
  g.start(0, 72);
  g.render(32);
  EXPECT_GT(g.bank.glide_pitch(0), 60.0f);
  EXPECT_LT(g.bank.glide_pitch(0), 61.0f);
  g.bank.reset();
  g.start(0, 72);
  g.render(32);
  EXPECT_EQ(g.bank.glide_pitch(0), 72.0f);
}

}  // namespace
}  // namespace korvo::testing
