// What a voice bank sounds like: pitch, the cross-modulation modes, the sub
// oscillator, noise colours and the filter modes, at factors 2, 4 and 8.

#include "engine/voice/tests/bank_harness.h"
#include "support/testing/sound_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string>

namespace korvo::testing {
namespace {

using mosswork::testing::amplitude_spectrum;
using mosswork::testing::dominant_frequency;
using mosswork::testing::peak;
using mosswork::testing::rms;
using mosswork::testing::to_db;
using mosswork::testing::tone_amplitude;

constexpr std::uint64_t FACTORS[] = {2, 4, 8};

double midi_hz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

// The last `seconds` of a channel.
std::span<const float> tail(const std::vector<float>& v, double seconds, float fs) {
  const auto n = std::min(v.size(), static_cast<std::size_t>(seconds * fs));
  return std::span<const float>(v).subspan(v.size() - n);
}

// Amplitude of a tone at `hz` in a signal sampled at fs.
double level_at(std::span<const float> s, double hz, float fs) { return tone_amplitude(s, hz / fs); }

// Mean power density of the spectrum between two frequencies.
double band_power(const std::vector<double>& spectrum, double lo, double hi, float fs) {
  const std::size_t n = (spectrum.size() - 1) * 2;
  const auto a = static_cast<std::size_t>(lo / fs * static_cast<double>(n));
  const auto b = static_cast<std::size_t>(hi / fs * static_cast<double>(n));
  double sum = 0.0;
  for (std::size_t i = a; i <= b; ++i) sum += spectrum[i] * spectrum[i];
  return sum / static_cast<double>(b - a + 1);
}

TEST(BankPitch, NotesPlayAtTheirKeyOctaveSemitoneAndFine) {
  struct Case {
    Waveform wave;
    std::uint8_t key;
    float offset;  // octave x 12 + coarse + fine / 100
    float layer_pitch;
  };
  const Case cases[] = {
      {Waveform::Saw, 69, 0.0f, 0.0f},         {Waveform::Saw, 57, 12.0f, 0.0f},
      {Waveform::Pulse, 69, 7.0f, 0.0f},       {Waveform::Triangle, 60, -12.0f + 3.0f + 0.25f, 0.0f},
      {Waveform::Sine, 81, -24.0f - 0.5f, 0.0f}, {Waveform::Saw, 64, 0.0f, 2.0f},
  };
  for (const std::uint64_t factor : FACTORS) {
    for (const Case& c : cases) {
      BankHarness h(factor);
      h.settings.osc1_wave = c.wave;
      h.settings.osc1_offset = c.offset;
      h.settings.layer_pitch = c.layer_pitch;
      h.start(0, c.key);
      h.render(12000);
      const double expected = midi_hz(c.key + c.offset + c.layer_pitch);
      const auto s = tail(h.left, 0.2, h.fs_os());
      const double measured = dominant_frequency(s) * h.fs_os();
      EXPECT_NEAR(measured, expected, expected * 2e-4)
          << "factor " << factor << " wave " << int(c.wave) << " key " << int(c.key) << " offset " << c.offset;
    }
  }
}

TEST(BankCrossMod, EachModeMakesItsOwnSpectrum) {
  for (const std::uint64_t factor : FACTORS) {
    SCOPED_TRACE(factor);
    const float fs = 48000.0f * static_cast<float>(factor);
    auto voice = [factor](CrossMod mode, Waveform a, Waveform b, float offset_a, float offset_b) {
      auto h = std::make_unique<BankHarness>(factor);
      h->settings.cross_mod = mode;
      h->settings.sync = mode == CrossMod::Sync;
      h->settings.ring = mode == CrossMod::Ring1 ? 1 : (mode == CrossMod::Ring2 ? 2 : 0);
      h->settings.osc1_wave = a;
      h->settings.osc2_wave = b;
      h->settings.osc1_offset = offset_a;
      h->settings.osc2_offset = offset_b;
      h->settings.osc1_level = 0.2f;
      h->settings.osc2_level = 0.0f;
      h->start(0, 57);  // 220 Hz
      return h;
    };
    const double f0 = 220.0;

    {  // Off: osc A alone, a saw with all its harmonics.
      auto h = voice(CrossMod::Off, Waveform::Saw, Waveform::Saw, 0.0f, 0.0f);
      h->render(12000);
      const auto s = tail(h->left, 0.2, fs);
      EXPECT_NEAR(level_at(s, 2 * f0, fs) / level_at(s, f0, fs), 0.5, 0.05);
    }
    {  // Sync: osc A (slave, a fifth up) restarts with osc B, so the voice sounds at osc B's pitch.
      auto h = voice(CrossMod::Sync, Waveform::Saw, Waveform::Saw, 7.0f, 0.0f);
      h->render(12000);
      const auto s = tail(h->left, 0.2, fs);
      const double slave = f0 * std::pow(2.0, 7.0 / 12.0);
      EXPECT_GT(level_at(s, f0, fs), 0.02);
      EXPECT_LT(level_at(s, slave, fs), 0.05 * level_at(s, f0, fs));
      EXPECT_NEAR(dominant_frequency(s) * fs / f0, std::round(dominant_frequency(s) * fs / f0), 0.01);
    }
    {  // FM: a sine carrier grows sidebands at the harmonics of the common pitch.
      auto plain = voice(CrossMod::FM, Waveform::Sine, Waveform::Sine, 0.0f, 0.0f);
      plain->render(12000);
      auto fm = voice(CrossMod::FM, Waveform::Sine, Waveform::Sine, 0.0f, 0.0f);
      fm->settings.fm_amount = 0.3f;
      fm->render(12000);
      const auto sp = tail(plain->left, 0.2, fs);
      const auto sf = tail(fm->left, 0.2, fs);
      EXPECT_LT(level_at(sp, 2 * f0, fs), 0.002 * level_at(sp, f0, fs));
      EXPECT_GT(level_at(sf, 2 * f0, fs), 0.2 * level_at(sf, f0, fs));
      EXPECT_GT(level_at(sf, 3 * f0, fs), 0.05 * level_at(sf, f0, fs));
    }
    {  // Ring 1: sum and difference of the two sines; neither input passes alone.
      auto h = voice(CrossMod::Ring1, Waveform::Sine, Waveform::Sine, 12.0f, -19.0f);  // 440 Hz x ~73.4 Hz
      h->render(12000);
      const auto s = tail(h->left, 0.2, fs);
      const double fa = 440.0, fb = f0 * std::pow(2.0, -19.0 / 12.0);
      const double sideband = level_at(s, fa + fb, fs);
      EXPECT_GT(sideband, 0.01);
      EXPECT_GT(level_at(s, fa - fb, fs), 0.5 * sideband);
      EXPECT_LT(level_at(s, fa, fs), 0.1 * sideband);
      EXPECT_LT(level_at(s, fb, fs), 0.1 * sideband);
    }
    for (const Waveform b : {Waveform::Pulse, Waveform::Saw, Waveform::Sine, Waveform::Triangle}) {
      // Ring 2: osc A times a square-like copy of osc B.
      SCOPED_TRACE(int(b));
      auto h = voice(CrossMod::Ring2, Waveform::Sine, b, 12.0f, -19.0f);
      h->render(12000);
      const auto s = tail(h->left, 0.2, fs);
      const double fa = 440.0, fb = f0 * std::pow(2.0, -19.0 / 12.0);
      const double sideband = level_at(s, fa + fb, fs);
      EXPECT_GT(sideband, 0.01);
      EXPECT_GT(level_at(s, fa - fb, fs), 0.5 * sideband);
      // A square-like modulator has odd harmonics: a second sideband pair at fa +- 3 fb.
      EXPECT_GT(level_at(s, fa + 3 * fb, fs), 0.1 * sideband);
      EXPECT_LT(peak(s), 1.0);
    }
  }
}

TEST(BankHighNotes, WavesAboveTheBandFadeToTheirFundamental) {
  // Key 127 plus an octave: about 25 kHz, a quarter of the oversampled rate at factor 2,
  // where every harmonic but the first would fold back into the band.
  struct Case {
    const char* name;
    CrossMod mode;
    Waveform a, b;
    float level_a, level_b;
  };
  const Case cases[] = {
      {"plain saw", CrossMod::Off, Waveform::Saw, Waveform::Saw, 0.2f, 0.0f},
      {"plain pulse", CrossMod::Off, Waveform::Pulse, Waveform::Saw, 0.2f, 0.0f},
      {"fm carrier", CrossMod::FM, Waveform::Saw, Waveform::Sine, 0.2f, 0.0f},
      {"sync master", CrossMod::Sync, Waveform::Sine, Waveform::Triangle, 0.0f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BankHarness h(2);
    h.settings.cross_mod = c.mode;
    h.settings.sync = c.mode == CrossMod::Sync;
    h.settings.fm_amount = c.mode == CrossMod::FM ? 0.002f : 0.0f;
    h.settings.osc1_wave = c.a;
    h.settings.osc2_wave = c.b;
    h.settings.osc1_level = c.level_a;
    h.settings.osc2_level = c.level_b;
    h.settings.osc1_offset = 12.0f;
    h.settings.osc2_offset = 12.0f;
    h.settings.filter_mode = 1;  // high-pass at the floor: nothing filtered away
    h.settings.cutoff = 5.0f;
    h.env2.sustain = 1.0f;  // a steady level, so the measures agree
    h.apply_envelopes();
    h.start(0, 127);
    h.render(4800);
    const float fs = h.fs_os();
    const auto s = std::span<const float>(h.left).subspan(h.left.size() - 8192);
    const double f0 = dominant_frequency(s) * fs;
    EXPECT_NEAR(f0, midi_hz(139.0), midi_hz(139.0) * 3e-4);
    // Every other spectral line (harmonics folding back) stays 40 dB below the fundamental.
    const auto sp = amplitude_spectrum(s);
    const auto k0 = static_cast<std::size_t>(std::lround(f0 / fs * 8192.0));
    double fund = 0.0, rest = 0.0;
    for (std::size_t k = 1; k < sp.size(); ++k) {
      if (k + 3 >= k0 && k <= k0 + 3) {
        fund = std::max(fund, sp[k]);
      } else {
        rest = std::max(rest, sp[k]);
      }
    }
    EXPECT_GT(fund, 0.05);
    EXPECT_LT(rest, 0.01 * fund);
  }
}

TEST(BankSub, SquareOneOctaveBelowOscA) {
  for (const std::uint64_t factor : FACTORS) {
    SCOPED_TRACE(factor);
    BankHarness h(factor);
    h.settings.osc1_level = 0.0f;  // osc A still drives the sub's pitch
    h.settings.sub_level = 0.2f;
    h.start(0, 69);
    h.render(12000);
    const float fs = h.fs_os();
    const auto s = tail(h.left, 0.2, fs);
    const double fund = level_at(s, 220.0, fs);
    EXPECT_GT(fund, 0.05);
    EXPECT_LT(level_at(s, 440.0, fs), 0.02 * fund);  // a square has no even harmonics
    EXPECT_NEAR(level_at(s, 660.0, fs) / fund, 1.0 / 3.0, 0.03);
    EXPECT_NEAR(dominant_frequency(s) * fs, 220.0, 0.1);
  }
}

TEST(BankSub, FollowsTheMasterInSync) {
  BankHarness h(4);
  h.settings.cross_mod = CrossMod::Sync;
  h.settings.sync = 1;
  h.settings.osc1_level = 0.0f;
  h.settings.osc1_offset = 7.0f;   // the slave: not what the sub follows
  h.settings.osc2_offset = -12.0f;  // the master: 220 Hz
  h.settings.sub_level = 0.2f;
  h.start(0, 69);
  h.render(12000);
  const auto s = tail(h.left, 0.2, h.fs_os());
  EXPECT_NEAR(dominant_frequency(s) * h.fs_os(), 110.0, 0.1);
}

TEST(BankCrossMod, RingTwoScalesOscAByTheSquareOfOscB) {
  // A pulse of width 0.5 squares to +-0.9992815: the ring product is 0.47 of osc A's level.
  auto level = [](CrossMod mode) {
    BankHarness h(2);
    h.settings.cross_mod = mode;
    h.settings.ring = mode == CrossMod::Ring2 ? 2 : 0;
    h.settings.osc1_wave = Waveform::Sine;
    h.settings.osc2_wave = Waveform::Pulse;
    h.settings.osc1_level = 0.05f;
    h.settings.osc2_level = 0.0f;
    h.settings.osc2_offset = -36.0f;  // a slow square: its edges touch few samples
    h.env2.sustain = 1.0f;
    h.apply_envelopes();
    h.start(0, 81);
    h.render(19200);
    return rms(tail(h.left, 0.3, h.fs_os()));
  };
  EXPECT_NEAR(level(CrossMod::Ring2) / level(CrossMod::Off), 0.47 * 0.9992815, 0.005);
}

// A voice of noise only through a filter; long enough for band averages.
std::unique_ptr<BankHarness> noise_voice(std::uint64_t factor, std::uint8_t colour, std::uint8_t mode,
                                         std::uint8_t slope24, float cutoff, float resonance = 0.0f) {
  auto h = std::make_unique<BankHarness>(factor);
  h->settings.osc1_level = 0.0f;
  h->settings.noise_level = 0.05f;
  h->settings.noise_colour = colour;
  h->settings.filter_mode = mode;
  h->settings.slope24 = slope24;
  h->settings.cutoff = cutoff;
  h->settings.resonance = resonance;
  h->env2.sustain = 1.0f;
  h->apply_envelopes();
  h->start(0, 60);
  h->render(48000);
  return h;
}

TEST(BankNoise, WhiteIsFlatPinkFallsAndTheBandLevelHoldsAcrossFactors) {
  double white_density[3] = {};
  for (int fi = 0; fi < 3; ++fi) {
    const std::uint64_t factor = FACTORS[fi];
    SCOPED_TRACE(factor);
    // An open filter: high-pass at its lowest cutoff.
    auto white = noise_voice(factor, 0, 1, 1, 5.0f);
    auto pink = noise_voice(factor, 1, 1, 1, 5.0f);
    const float fs = white->fs_os();
    const auto ws = amplitude_spectrum(tail(white->left, 0.5, fs));
    const auto ps = amplitude_spectrum(tail(pink->left, 0.5, fs));
    const double w_low = band_power(ws, 400, 800, fs), w_high = band_power(ws, 6400, 12800, fs);
    EXPECT_NEAR(10 * std::log10(w_low / w_high), 0.0, 1.5);
    // Pink: about 3 dB per octave over four octaves.
    const double p_low = band_power(ps, 400, 800, fs), p_high = band_power(ps, 6400, 12800, fs);
    EXPECT_NEAR(10 * std::log10(p_low / p_high), 12.0, 2.5);
    // Density per hertz: a bin's power over the bin width.
    const double bins = static_cast<double>((ws.size() - 1) * 2);
    const double in_band = band_power(ws, 1000, 10000, fs);
    white_density[fi] = in_band * bins / fs;
    // Above factor 2 the noise stays flat through the host's band and falls beyond the host rate.
    if (factor > 2) {
      EXPECT_NEAR(10 * std::log10(band_power(ws, 20000, 30000, fs) / in_band), 0.0, 1.0);
      const double beyond = factor == 4 ? band_power(ws, 85000, 95000, fs) : band_power(ws, 100000, 180000, fs);
      EXPECT_LT(10 * std::log10(beyond / in_band), -20.0);
    }
  }
  EXPECT_NEAR(10 * std::log10(white_density[1] / white_density[0]), 0.0, 0.5);
  EXPECT_NEAR(10 * std::log10(white_density[2] / white_density[0]), 0.0, 0.5);
}

TEST(BankFilter, EveryModeShapesNoiseAroundTheCutoff) {
  for (const std::uint64_t factor : FACTORS) {
    SCOPED_TRACE(factor);
    std::map<std::string, double> drop;
    for (std::uint8_t mode = 0; mode < 4; ++mode) {
      for (std::uint8_t slope = 0; slope < 2; ++slope) {
        SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(slope));
        auto h = noise_voice(factor, 0, mode, slope, 1000.0f);
        const float fs = h->fs_os();
        const auto sp = amplitude_spectrum(tail(h->left, 0.5, fs));
        const double low = band_power(sp, 100, 200, fs);
        const double mid = band_power(sp, 900, 1100, fs);
        const double high = band_power(sp, 6000, 10000, fs);
        const double low_db = 10 * std::log10(low / mid), high_db = 10 * std::log10(high / mid);
        switch (mode) {
          case 0:  // LP: about 12 or 24 dB per octave above the cutoff
            EXPECT_GT(-high_db, slope ? 45.0 : 22.0);
            EXPECT_LT(-high_db, slope ? 80.0 : 45.0);
            EXPECT_NEAR(low_db, slope ? 12.0 : 6.0, 2.0);  // -3 dB per stage at the cutoff
            break;
          case 1:  // HP: the mirror image
            EXPECT_GT(-low_db, slope ? 45.0 : 22.0);
            EXPECT_NEAR(high_db, slope ? 12.0 : 6.0, 2.0);
            break;
          case 2:  // BP: both sides fall
            EXPECT_GT(-low_db, slope ? 20.0 : 10.0);
            EXPECT_GT(-high_db, slope ? 20.0 : 10.0);
            break;
          default: {  // Notch: a deep dip at the cutoff, whatever the slope
            const double dip = band_power(sp, 980, 1020, fs);
            EXPECT_GT(10 * std::log10(low / dip), 15.0);
            EXPECT_GT(10 * std::log10(high / dip), 15.0);
          }
        }
      }
    }
  }
}

TEST(BankFilter, HighResonanceSelfOscillatesNearTheCutoffAndStaysBounded) {
  for (const std::uint64_t factor : FACTORS) {
    for (const float cutoff : {500.0f, 2000.0f}) {
      SCOPED_TRACE(std::to_string(factor) + " " + std::to_string(cutoff));
      auto voice = [&](float resonance) {
        auto h = std::make_unique<BankHarness>(factor);
        h->settings.osc1_level = 0.0f;
        h->settings.noise_level = 0.001f;  // a whisper to start it
        h->settings.cutoff = cutoff;
        h->settings.resonance = resonance;
        h->env2.sustain = 1.0f;
        h->apply_envelopes();
        h->start(0, 60);
        h->render(24000);
        return h;
      };
      auto ringing = voice(1.0f);
      auto calm = voice(0.5f);
      const float fs = ringing->fs_os();
      const auto s = tail(ringing->left, 0.2, fs);
      EXPECT_NEAR(dominant_frequency(s) * fs, cutoff, cutoff * 0.1);
      // It sings on its own, far above what the whisper gives without the feedback.
      EXPECT_GT(rms(s), 20.0 * rms(tail(calm->left, 0.2, fs)));
      EXPECT_GT(rms(s), 0.02);
      EXPECT_LT(peak(std::span<const float>(ringing->left)), 1.0f);
    }
  }
}

TEST(BankFilter, LowResonanceDoesNotRing) {
  auto h = noise_voice(2, 0, 0, 1, 1000.0f, 0.0f);
  const float fs = h->fs_os();
  const auto sp = amplitude_spectrum(tail(h->left, 0.5, fs));
  // No peak at the cutoff: the band below it is at least as loud.
  EXPECT_GT(band_power(sp, 300, 600, fs), band_power(sp, 950, 1050, fs));
}

}  // namespace
}  // namespace korvo::testing
