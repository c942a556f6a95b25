#pragma once

// The built-in presets played through the module: a preset is loaded as the
// host would see it (one value per parameter at the start of the take), then
// a score plays over it. Measures for what a preset's comment promises.

#include <cmath>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "mosswork/presets/preset_text.h"
#include "product/presets/factory.h"
#include "sound_fixture.h"

namespace mosswork::clap_host::testing {

// The preset's values as parameter changes at frame 0.
inline void load_factory_preset(Score& score, std::string_view name) {
  for (const FactoryPreset& entry : korvo::factory_presets()) {
    if (entry.name != name) continue;
    const auto preset = parse_preset(entry.text);
    ASSERT_TRUE(preset.has_value()) << preset.error();
    for (const auto& [id, value] : preset->params) score.param(0, id, value);
    return;
  }
  FAIL() << "no factory preset " << name;
}

// An instance, active at RATE, for playing presets.
class FactorySound : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(plugin().activate(RATE, 1, 4096));
    ASSERT_TRUE(plugin().start_processing());
  }
  void TearDown() override {
    plugin().stop_processing();
    plugin().deactivate();
    PluginTest::TearDown();
  }
  // Plays `seconds` of the score over the preset at 120 beats per minute.
  Take play_over(std::string_view preset, const Score& notes, double seconds) {
    Score score;
    load_factory_preset(score, preset);
    score.param(0, row(korvo::ParamId::limiter_on), 0.0);
    for (const Score::Item& item : notes.items()) score.push(item.frame, item.event());
    return play(plugin().plugin(), score, at_seconds(seconds), 256, Song{120.0, 0.0});
  }
};

inline std::uint32_t frame_at(double seconds) { return static_cast<std::uint32_t>(at_seconds(seconds)); }

inline void hold(Score& score, std::int16_t key, double from, double to, double velocity = 0.8) {
  score.note_on(frame_at(from), key, velocity);
  score.note_off(frame_at(to), key);
}

inline void mod_wheel(Score& score, double at, std::uint8_t value) { score.midi(frame_at(at), 0xB0, 1, value); }

// The two channels averaged.
inline std::vector<float> mono(const Take& take, double from, double to) {
  const auto l = take.l(from, to), r = take.r(from, to);
  std::vector<float> out(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) out[i] = 0.5f * (l[i] + r[i]);
  return out;
}

inline double brightness_hz(std::span<const float> s) { return mosswork::testing::spectral_centroid(s) * RATE; }

// Brightness of a pitched sound: the amplitude-weighted mean harmonic number of
// its first 32 harmonics (1 for a sine), blind to noise between the harmonics.
inline double harmonic_brightness(std::span<const float> s, double f0) {
  double weighted = 0.0, total = 0.0;
  for (int h = 1; h <= 32 && h * f0 < 0.45 * RATE; ++h) {
    const double a = level(s, h * f0);
    weighted += h * a;
    total += a;
  }
  return total > 0.0 ? weighted / total : 0.0;
}

// The frequency of the strongest peak within a semitone of `f`, in cents from `f`.
inline double cents_near(std::span<const float> s, double f) {
  const auto spectrum = mosswork::testing::amplitude_spectrum(s);
  const double bin_hz = RATE / static_cast<double>((spectrum.size() - 1) * 2);
  const auto lo = static_cast<std::size_t>(f * std::pow(2.0, -1.0 / 12.0) / bin_hz);
  const auto hi = static_cast<std::size_t>(f * std::pow(2.0, 1.0 / 12.0) / bin_hz) + 1;
  std::size_t best = lo;
  for (std::size_t k = lo; k <= hi && k + 1 < spectrum.size(); ++k) {
    if (spectrum[k] > spectrum[best]) best = k;
  }
  const double a = std::log(spectrum[best - 1] + 1e-300), b = std::log(spectrum[best] + 1e-300),
               c = std::log(spectrum[best + 1] + 1e-300);
  const double offset = a - 2.0 * b + c != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
  return cents((static_cast<double>(best) + offset) * bin_hz, f);
}

// A measure taken every `step` seconds from `from` to `to`, each over the
// window [t, t + step], or [t - widen, t + step + widen].
template <typename Measure>
std::vector<double> series(double from, double to, double step, Measure measure, double widen = 0.0) {
  std::vector<double> out;
  for (double t = from; t + step <= to + 1e-9; t += step) out.push_back(measure(t - widen, t + step + widen));
  return out;
}

inline double series_correlation(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<float> fa(a.begin(), a.end()), fb(b.begin(), b.end());
  return mosswork::testing::correlation(fa, fb);
}

// Rate in Hz of the slow movement of a series sampled every `step` seconds,
// from its crossings of its own mean.
inline double movement_rate(const std::vector<double>& v, double step) {
  double mean = 0.0;
  for (const double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if ((v[i - 1] < mean) != (v[i] < mean)) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return 0.5 * static_cast<double>(crossings - 1) / (static_cast<double>(last - first) * step);
}

inline double spread(const std::vector<double>& v) {
  double lo = v.front(), hi = v.front();
  for (const double x : v) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi - lo;
}

inline double standard_deviation(const std::vector<double>& v) {
  double mean = 0.0, sq = 0.0;
  for (const double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  for (const double x : v) sq += (x - mean) * (x - mean);
  return std::sqrt(sq / static_cast<double>(v.size()));
}

}  // namespace mosswork::clap_host::testing
