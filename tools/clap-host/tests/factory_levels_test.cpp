// Every built-in preset at a sensible level, and all of them at one loudness.
// A four-note chord at velocity 0.8 with the limiter off never clips and is
// never quieter than -30 dBFS RMS; a chord held on each preset lands within
// 2 dB of the bank's median loudness, so stepping through the presets does
// not jump in level. Prints what it measures.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "factory_sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using mosswork::testing::peak;
using mosswork::testing::rms;

// A chord in the preset's own register; the split presets play two keys on each side.
std::vector<std::int16_t> chord_for(std::string_view category, std::string_view name) {
  if (name == "Split Arp and Pad") return {48, 55, 64, 67};
  if (name == "Split Bass and Lead") return {36, 43, 60, 64};
  if (category == "Bass") return {36, 43, 48, 52};
  return {57, 60, 64, 67};
}

// One second-order section, run in double precision.
struct Biquad {
  double b0, b1, b2, a1, a2;
  std::vector<double> run(std::span<const double> x) const {
    std::vector<double> y(x.size());
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
    }
    return y;
  }
};

// Loudness as broadcast meters read it, in LUFS: each channel K-weighted (a
// +4 dB shelf above about 1.5 kHz for the head, a high-pass under about 40 Hz),
// the channels' mean squares summed over 400 ms blocks every 100 ms, and the
// blocks averaged that lie above -70 and no more than 10 dB under the mean of
// those, so a slow attack or a gap between arpeggio steps does not pull a
// preset down. The filter coefficients are the published ones for 48 kHz.
constexpr Biquad HEAD{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
constexpr Biquad LOW_CUT{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
static_assert(RATE == 48000.0);

double loudness(const Take& take, double from, double to) {
  const auto weighted_squares = [](std::span<const float> s) {
    std::vector<double> y = LOW_CUT.run(HEAD.run(std::vector<double>(s.begin(), s.end())));
    for (double& v : y) v *= v;
    return y;
  };
  const std::vector<double> l = weighted_squares(take.l(from, to)), r = weighted_squares(take.r(from, to));
  const std::size_t block = at_seconds(0.4), hop = at_seconds(0.1);
  std::vector<double> powers;
  for (std::size_t at = 0; at + block <= l.size(); at += hop) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + block; ++i) sum += l[i] + r[i];
    powers.push_back(sum / static_cast<double>(block));
  }
  const auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-30)); };
  const auto mean_above = [&](double gate) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const double p : powers) {
      if (lufs(p) > gate) sum += p, ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  };
  return lufs(mean_above(lufs(mean_above(-70.0)) - 10.0));
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

class FactoryLevels : public FactorySound {
 protected:
  // Holds `keys` from the start for `held` seconds of a take `length` seconds
  // long, on a fresh instance, so no tail of the last preset sounds on.
  Take chord_on(const FactoryPreset& preset, const std::vector<std::int16_t>& keys, double held, double length) {
    auto fresh = Instance::create(*module_, host_);
    if (!fresh || !fresh->init()) {
      ADD_FAILURE() << "no instance for " << preset.name;
      return {};
    }
    plugin().stop_processing();
    plugin().deactivate();
    instance_ = std::move(fresh);
    if (!plugin().activate(RATE, 1, 4096) || !plugin().start_processing()) {
      ADD_FAILURE() << "no active instance for " << preset.name;
      return {};
    }
    Score notes;
    for (const std::int16_t key : keys) hold(notes, key, 0.0, held);
    return play_over(preset.name, notes, length);
  }
};

double peak_db(const Take& take) { return db(std::max(peak(take.left), peak(take.right))); }

TEST_F(FactoryLevels, EveryPresetPlaysAChordWithoutClippingAndLoudEnough) {
  std::printf("4-note chord at velocity 0.8 held 1.5 s, limiter off: peak dBFS, RMS dBFS while held\n");
  for (const FactoryPreset& preset : korvo::factory_presets()) {
    SCOPED_TRACE(std::string(preset.name));
    const Take take = chord_on(preset, chord_for(preset.category, preset.name), 1.5, 2.5);
    const double rms_db = db(std::max(rms(take.l(0.0, 1.5)), rms(take.r(0.0, 1.5))));
    std::printf("  %-22s peak %6.1f  RMS %6.1f\n", std::string(preset.name).c_str(), peak_db(take), rms_db);
    EXPECT_LT(peak_db(take), 0.0);
    EXPECT_GT(rms_db, -30.0);
  }
}

// The bank heard two ways, each chord held 3 s so slow attacks reach their
// sustain: the same chord on every preset, A3 C4 E4 G4, as a musician holds it
// while stepping through (a solo preset plays one of its keys, and the
// arpeggio of "Split Arp and Pad" plays its A3); and a chord in each preset's
// own register, as the preset is meant to be played.
TEST_F(FactoryLevels, EveryPresetIsWithinTwoDecibelsOfTheBanksMedianLoudness) {
  constexpr double HOLD = 3.0;
  const std::vector<std::int16_t> same_chord = {57, 60, 64, 67};
  std::printf("Chords at velocity 0.8 held %.0f s, limiter off: loudness LUFS while held, peak dBFS\n", HOLD);
  std::printf("  %-22s %18s %18s\n", "", "A3 C4 E4 G4", "own register");
  std::vector<std::string> names;
  std::array<std::vector<double>, 2> levels;  // same chord, own register
  for (const FactoryPreset& preset : korvo::factory_presets()) {
    SCOPED_TRACE(std::string(preset.name));
    const std::vector<std::int16_t> own_chord = chord_for(preset.category, preset.name);
    const Take same = chord_on(preset, same_chord, HOLD, HOLD + 1.5);
    const Take own = own_chord == same_chord ? same : chord_on(preset, own_chord, HOLD, HOLD + 1.5);
    names.emplace_back(preset.name);
    levels[0].push_back(loudness(same, 0.0, HOLD));
    levels[1].push_back(loudness(own, 0.0, HOLD));
    std::printf("  %-22s %6.1f  peak %6.1f %6.1f  peak %6.1f\n", names.back().c_str(), levels[0].back(),
                peak_db(same), levels[1].back(), peak_db(own));
    EXPECT_LT(peak_db(same), 0.0);
    EXPECT_LT(peak_db(own), 0.0);
  }
  const std::array<double, 2> medians = {median(levels[0]), median(levels[1])};
  std::printf("  %-22s %6.1f %19.1f\n", "median", medians[0], medians[1]);
  for (std::size_t way = 0; way < levels.size(); ++way) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_NEAR(levels[way][i], medians[way], 2.0) << names[i] << (way == 0 ? ", A3 C4 E4 G4" : ", own register");
    }
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
