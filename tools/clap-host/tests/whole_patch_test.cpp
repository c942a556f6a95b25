// korvo-7b.clap with every unit working at once: the same bits from the native
// and the Windows build, and sound playing at every sample rate a host may ask for.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"
#include "sound_fixture.h"
#include "support/testing/fingerprint.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;

// Both layers, every effect, the limiter and High quality.
void every_effect_on(Score& score) {
  score.param(0, LAYER2_SWITCH, 1.0);
  score.param(0, row(ParamId::quality), 1.0);
  score.param(0, row(ParamId::limiter_on), 1.0);
  for (ParamId on : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                     ParamId::dynamics_on}) {
    score.param(0, row(on), 1.0);
  }
}

class WholePatch : public PluginTest {
 protected:
  void TearDown() override {
    if (active_) {
      plugin().stop_processing();
      plugin().deactivate();
      active_ = false;
    }
    PluginTest::TearDown();
  }
  // A freshly loaded module and instance, for the next case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }
  bool start(double rate) {
    active_ = plugin().activate(rate, 1, 4096) && plugin().start_processing();
    return active_;
  }
  bool active_ = false;
};

// A patch with every unit on, arpeggiator, noise and cross-modulation too. The
// fingerprint of its samples is one committed constant, which the native and
// the Windows test runs both check: any transcendental left to the C library
// (they round differently in the last bits) fails one of the two runs.
TEST_F(WholePatch, EveryUnitOnGivesTheSameBitsOnEveryBuild) {
  ASSERT_TRUE(start(RATE));
  Score score;
  every_effect_on(score);
  for (std::uint32_t layer : {0u, 1u}) {
    score.param(0, row(ParamId::noise_level, layer), 0.3);
    score.param(0, row(ParamId::cross_mod_type, layer), 2.0 + 2.0 * layer);  // FM, Ring 2
    score.param(0, row(ParamId::cross_mod_amount, layer), 1.5);
    score.param(0, row(ParamId::dynamics_drive), 12.0);
    score.param(0, arp(layer, 0), 1.0);
  }
  score.param(0, row(ParamId::phaser_fb), 0.6);
  for (std::int16_t key : {48, 55, 60, 64}) score.note_on(100, key, 0.8);
  for (std::int16_t key : {48, 55, 60, 64}) score.note_off(static_cast<std::uint32_t>(at_seconds(0.7)), key);
  const Take take = play(plugin().plugin(), score, at_seconds(1.0), 256);

  mosswork::testing::Fingerprint fingerprint;
  fingerprint.add(std::span<const float>(take.left));
  fingerprint.add(std::span<const float>(take.right));
  EXPECT_GT(mosswork::testing::rms(take.l(0.1, 0.7)), 0.01);  // it plays
  EXPECT_EQ(fingerprint.value(), 0x455b6077c372552cull);
}


// Level of a take around each frame: RMS over a centred window of `window` frames.
std::vector<double> running_level(const std::vector<float>& x, std::size_t window) {
  std::vector<double> prefix(x.size() + 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + static_cast<double>(x[i]) * x[i];
  std::vector<double> level(x.size(), 0.0);
  const std::size_t half = window / 2;
  for (std::size_t i = half; i + half < x.size(); ++i) {
    level[i] = std::sqrt((prefix[i + half + 1] - prefix[i - half]) / static_cast<double>(2 * half + 1));
  }
  return level;
}

// A chord held and released with every effect and both layers on, at every
// rate from the lowest a host may ask for to the highest.
TEST_F(WholePatch, EveryRateFromOneToSevenHundredSixtyEightKilohertzPlaysSoundly) {
  constexpr double ATTACK = 0.1, RELEASE = 0.1;
  constexpr double ON = 0.02, OFF = 0.3, END = 0.9;
  constexpr std::uint32_t BLOCK = 64;
  // The level is read through every effect over windows of 18 ms.
  constexpr double TIME_TOLERANCE = 0.02;
  for (const double rate : {1000.0, 1234.5678, 8000.0, 22050.0, 44100.0, 96000.0, 384000.0, 768000.0}) {
    SCOPED_TRACE(rate);
    fresh();
    ASSERT_TRUE(start(rate));
    const auto frame = [&](double seconds) { return static_cast<std::uint32_t>(std::llround(seconds * rate)); };
    Score score;
    every_effect_on(score);
    for (std::uint32_t layer : {0u, 1u}) {
      plain_sine(score, layer);
      score.param(0, row(ParamId::env2_shape, layer), 0.0);  // straight-line attack and release
      score.param(0, row(ParamId::env2_attack, layer), ATTACK);
      score.param(0, row(ParamId::env2_release, layer), RELEASE);
    }
    score.param(0, row(ParamId::delay_time), 0.01);
    score.param(0, row(ParamId::delay_feedback), 0.3);
    score.param(0, row(ParamId::delay_mix), 0.1);
    score.param(0, row(ParamId::reverb_decay), 0.2);
    score.param(0, row(ParamId::reverb_mix), 0.1);
    score.param(0, row(ParamId::dynamics_threshold), 0.0);
    // Unmodulated chorus and phaser, so the held level stays put and the envelope's edges can be read.
    score.param(0, row(ParamId::chorus_depth), 0.0);
    score.param(0, row(ParamId::phaser_depth), 0.0);
    const std::int16_t chord[] = {45, 52, 61};  // A2, E3, C#4
    for (std::int16_t key : chord) score.note_on(frame(ON), key, 0.7);
    for (std::int16_t key : chord) score.note_off(frame(OFF), key);
    const Take take = play(plugin().plugin(), score, frame(END), BLOCK);

    double loudest = 0.0;
    bool finite = true;
    for (const auto* ch : {&take.left, &take.right}) {
      for (float v : *ch) {
        finite = finite && std::isfinite(v);
        loudest = std::max(loudest, static_cast<double>(std::fabs(v)));
      }
    }
    EXPECT_TRUE(finite);
    const auto span = [&](double from, double to) {
      return std::span<const float>(take.left).subspan(frame(from), frame(to) - frame(from));
    };
    EXPECT_LE(loudest, 1.0);
    // The chord lies below the Nyquist frequency of every rate.
    const double pitch = mosswork::testing::dominant_frequency(span(0.12, 0.3)) * rate;
    EXPECT_TRUE(std::ranges::any_of(chord, [&](std::int16_t k) { return std::fabs(cents(pitch, key_hz(k))) < 10.0; }))
        << pitch << " Hz";
    const auto level = running_level(take.left, std::max<std::size_t>(3, frame(1.0 / 55.0)));
    const double held = level[frame(OFF - 0.01)];
    const auto first = [&](std::size_t from, auto pred) {
      std::size_t i = from;
      while (i < level.size() && !pred(level[i])) ++i;
      return static_cast<double>(i) / rate;
    };
    const double up10 = first(frame(ON), [&](double v) { return v >= 0.1 * held; });
    const double up90 = first(frame(ON), [&](double v) { return v >= 0.9 * held; });
    const double down90 = first(frame(OFF), [&](double v) { return v <= 0.9 * held; });
    const double down30 = first(frame(OFF), [&](double v) { return v <= 0.3 * held; });
    // Straight lines: 10 to 90 % of the attack takes 0.8 of its time, 90 to 30 % of the release 0.6.
    EXPECT_NEAR(up90 - up10, 0.8 * ATTACK, TIME_TOLERANCE);
    EXPECT_NEAR(down30 - down90, 0.6 * RELEASE, TIME_TOLERANCE);
    EXPECT_GT(held, 0.1);
    EXPECT_LT(mosswork::testing::peak(span(END - 0.1, END)), 2e-3) << "only the chorus's noise floor is left";
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
