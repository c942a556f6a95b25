// Each built-in preset does what its comment says, heard through the module:
// one or two measured properties per preset. Prints what it measures.

#include <cstdio>

#include "factory_sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;
using mosswork::testing::correlation;
using mosswork::testing::rms;

void print(const char* preset, const char* what, double a, double b) {
  std::printf("  %-20s %-44s %9.3f %9.3f\n", preset, what, a, b);
}

// Brightness early in a note against later in it, and at two velocities.
TEST_F(FactorySound, FilterEnvelopeBassSweepsDownOnEveryNoteAndVelocityOpensIt) {
  Score notes;
  hold(notes, 36, 0.0, 0.9, 1.0);
  hold(notes, 36, 1.2, 2.1, 0.4);
  const Take take = play_over("Filter Envelope Bass", notes, 2.2);
  const double f = key_hz(36);
  const double hard_early = harmonic_brightness(mono(take, 0.01, 0.08), f);
  const double hard_late = harmonic_brightness(mono(take, 0.6, 0.85), f);
  const double soft_early = harmonic_brightness(mono(take, 1.21, 1.28), f);
  print("Filter Envelope Bass", "harmonic brightness: early, late (vel. 1)", hard_early, hard_late);
  print("Filter Envelope Bass", "harmonic brightness early, velocity 1, 0.4", hard_early, soft_early);
  const double louder = db(rms(take.l(0.0, 0.85))) - db(rms(take.l(1.2, 2.05)));
  print("Filter Envelope Bass", "dB louder at velocity 1 than 0.4", louder, 0.0);
  EXPECT_GT(hard_early, 2.0 * hard_late);
  EXPECT_GT(hard_early, 1.5 * soft_early);
  EXPECT_GT(louder, 4.0);
}

TEST_F(FactorySound, LadderBassClosesItsFilterAfterEachAttack) {
  Score notes;
  hold(notes, 36, 0.0, 0.8);
  hold(notes, 43, 1.0, 1.8);
  const Take take = play_over("Ladder Bass", notes, 1.9);
  for (const auto& [start, key] : {std::pair{0.0, 36}, std::pair{1.0, 43}}) {
    const double early = harmonic_brightness(mono(take, start + 0.01, start + 0.06), key_hz(key));
    const double late = harmonic_brightness(mono(take, start + 0.5, start + 0.75), key_hz(key));
    print("Ladder Bass", "harmonic brightness: early, late", early, late);
    EXPECT_GT(early, 1.4 * late) << "note at " << start << " s";
  }
}

// The stack spreads one note across the image; the same note with one voice is centred.
TEST_F(FactorySound, WideSubIsWideBecauseOfItsFourVoiceStack) {
  Score notes;
  hold(notes, 36, 0.0, 1.0);
  notes.param(frame_at(1.2), row(ParamId::stack_width), 0.0);  // "1"
  hold(notes, 36, 1.3, 2.3);
  const Take take = play_over("Wide Sub", notes, 2.4);
  const double stacked = correlation(take.l(0.3, 1.0), take.r(0.3, 1.0));
  const double single = correlation(take.l(1.6, 2.3), take.r(1.6, 2.3));
  print("Wide Sub", "L/R correlation: 4-voice stack, 1 voice", stacked, single);
  EXPECT_LT(stacked, 0.9);
  EXPECT_GT(single, 0.99);
}

// Layer 2's triangle (an octave up) is the only part panned; layer 1's saw has
// the 4th harmonic of the key, which the triangle lacks.
TEST_F(FactorySound, DualLayerPadPansLayerTwoWithLayerOnesFilterSweep) {
  Score notes;
  notes.param(0, row(ParamId::chorus_on), 0.0);  // dry, so only the layer pan moves the image
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 45, 0.0, 7.5);
  const Take take = play_over("Dual Layer Pad", notes, 7.5);
  const double f = key_hz(45);
  const auto brightness = series(2.0, 7.5, 0.25, [&](double a, double b) {
    return std::hypot(level(take.l(a, b), 16 * f), level(take.r(a, b), 16 * f));
  });
  const auto balance = series(2.0, 7.5, 0.25, [&](double a, double b) {
    const double l = level(take.l(a, b), 2 * f), r = level(take.r(a, b), 2 * f);
    return (r - l) / (r + l);
  });
  const double r = series_correlation(brightness, balance);
  print("Dual Layer Pad", "corr(layer 1 brightness, layer 2 balance)", r, spread(balance));
  EXPECT_GT(r, 0.8);
  EXPECT_GT(spread(balance), 0.3);
}

// Layer 1 sits left, layer 2 right, tuned apart; their sweeps move in step.
TEST_F(FactorySound, DualLockedSweepMovesBothSidesInStep) {
  Score notes;
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 45, 0.0, 8.5);
  const Take take = play_over("Dual Locked Sweep", notes, 8.5);
  const auto left = series(0.5, 8.5, 0.25, [&](double a, double b) { return brightness_hz(take.l(a, b)); });
  const auto right = series(0.5, 8.5, 0.25, [&](double a, double b) { return brightness_hz(take.r(a, b)); });
  const double r = series_correlation(left, right);
  const double apart = cents(hz(take.r(0.5, 8.5)), hz(take.l(0.5, 8.5)));
  print("Dual Locked Sweep", "corr(left, right brightness); cents R over L", r, apart);
  EXPECT_GT(r, 0.9);
  EXPECT_GT(spread(left), 0.5 * (*std::max_element(left.begin(), left.end())));
  EXPECT_GT(apart, 5.0);
}

// Strong partials away from the harmonics, and less of them as the note goes on.
TEST_F(FactorySound, PhaseModBellIsInharmonicAndItsIndexFalls) {
  Score notes;
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 69, 0.0, 2.0);
  const Take take = play_over("Phase Mod Bell", notes, 2.0);
  const double f0 = key_hz(69);
  const auto spectrum = mosswork::testing::amplitude_spectrum(mono(take, 0.02, 0.37));
  const double bin_hz = RATE / static_cast<double>((spectrum.size() - 1) * 2);
  double strongest = 0.0, at = 0.0;
  for (std::size_t k = static_cast<std::size_t>(1.2 * f0 / bin_hz); k < spectrum.size(); ++k) {
    if (spectrum[k] > strongest) strongest = spectrum[k], at = static_cast<double>(k) * bin_hz;
  }
  const double ratio = at / f0;
  const double off_harmonic = std::fabs(ratio - std::round(ratio));
  const auto upper_share = [&](double a, double b) {
    const auto s = mono(take, a, b);
    return 1.0 - std::pow(level(s, f0), 2) / std::pow(rms(s) * std::sqrt(2.0), 2);
  };
  const double early = upper_share(0.02, 0.2), late = upper_share(1.4, 1.6);
  print("Phase Mod Bell", "strongest upper partial / f0; off harmonic", ratio, off_harmonic);
  print("Phase Mod Bell", "energy share above the carrier: early, late", early, late);
  EXPECT_GT(strongest, 0.1 * level(mono(take, 0.02, 0.37), f0));
  EXPECT_GT(off_harmonic, 0.15);
  EXPECT_GT(early, 3.0 * late);
}

// Env 1 brightens every attack; the wheel brightens the held note.
TEST_F(FactorySound, SyncLeadSweepsWithEnvOneAndTheModWheel) {
  Score notes;
  hold(notes, 60, 0.0, 3.0);
  mod_wheel(notes, 0.0, 0);
  mod_wheel(notes, 2.0, 127);
  const Take take = play_over("Sync Lead", notes, 3.0);
  const double f = key_hz(60);
  const double attack = harmonic_brightness(mono(take, 0.01, 0.08), f);
  const double held = harmonic_brightness(mono(take, 1.2, 1.9), f);
  const double wheel = harmonic_brightness(mono(take, 2.3, 2.9), f);
  print("Sync Lead", "harmonic brightness: attack, held", attack, held);
  print("Sync Lead", "harmonic brightness: held, held at full wheel", held, wheel);
  EXPECT_GT(attack, 1.3 * held);
  EXPECT_GT(wheel, 1.3 * held);
}

// A pulse's fundamental follows its width: one oscillator at a time, the rate
// at which its fundamental moves is the rate of the LFO on its width.
struct PwmCase {
  const char* preset;
  double osc1_rate, osc2_rate;
};

class WidthRates : public FactorySound, public ::testing::WithParamInterface<PwmCase> {};

TEST_P(WidthRates, EachOscillatorsWidthMovesAtItsOwnRate) {
  const PwmCase& c = GetParam();
  Score notes;
  notes.param(0, row(ParamId::chorus_on), 0.0);
  notes.param(0, row(ParamId::reverb_on), 0.0);
  notes.param(0, row(ParamId::osc2_level), 0.0);
  hold(notes, 57, 0.0, 4.5);
  notes.param(frame_at(4.6), row(ParamId::osc1_level), 0.0);
  notes.param(frame_at(4.6), row(ParamId::osc2_level), 0.6);
  hold(notes, 57, 4.7, 9.2);
  const Take take = play_over(c.preset, notes, 9.2);
  const double f = key_hz(57);
  const auto width_series = [&](double from, double to) {
    return series(from, to, 0.02, [&](double a, double b) { return level(mono(take, a - 0.01, b + 0.01), f); });
  };
  const double rate1 = movement_rate(width_series(0.6, 4.4), 0.02);
  const double rate2 = movement_rate(width_series(5.3, 9.1), 0.02);
  print(c.preset, "width rates Hz: osc 1, osc 2", rate1, rate2);
  EXPECT_NEAR(rate1, c.osc1_rate, 0.2 * c.osc1_rate);
  EXPECT_NEAR(rate2, c.osc2_rate, 0.25 * c.osc2_rate);
}

INSTANTIATE_TEST_SUITE_P(Presets, WidthRates,
                         ::testing::Values(PwmCase{"Unlocked PWM", 4.2, 0.6}, PwmCase{"PWM Strings", 1.1, 0.45}));

// Chorus and reverb make the mono voice wide.
TEST_F(FactorySound, PwmStringsComesWideOutOfChorusAndReverb) {
  Score notes;
  hold(notes, 57, 0.0, 1.5);
  notes.param(frame_at(3.0), row(ParamId::chorus_on), 0.0);
  notes.param(frame_at(3.0), row(ParamId::reverb_on), 0.0);
  hold(notes, 57, 3.1, 4.6);
  const Take take = play_over("PWM Strings", notes, 4.6);
  const double wet = correlation(take.l(0.8, 1.5), take.r(0.8, 1.5));
  const double dry = correlation(take.l(3.9, 4.6), take.r(3.9, 4.6));
  print("PWM Strings", "L/R correlation: as designed, effects off", wet, dry);
  EXPECT_LT(wet, 0.8);
  EXPECT_GT(dry, 0.99);
}

// Pitch over short windows: steady without the wheel, swinging with it.
TEST_F(FactorySound, WheelVibratoLeadHasVibratoOnlyWithTheWheel) {
  Score notes;
  notes.param(0, row(ParamId::delay_on), 0.0);
  hold(notes, 81, 0.0, 3.0);
  mod_wheel(notes, 0.0, 0);
  mod_wheel(notes, 1.5, 127);
  const Take take = play_over("Wheel Vibrato Lead", notes, 3.0);
  const double f = key_hz(81);
  const auto pitch = [&](double a, double b) { return cents_near(mono(take, a, b), f); };
  const double without = standard_deviation(series(0.3, 1.4, 0.02, pitch, 0.04));
  const double with = standard_deviation(series(1.8, 2.9, 0.02, pitch, 0.04));
  print("Wheel Vibrato Lead", "pitch deviation ct: wheel 0, full wheel", without, with);
  EXPECT_LT(without, 5.0);
  EXPECT_GT(with, 20.0);
}

TEST_F(FactorySound, WideUnisonLeadIsWideAndItsWheelVibratoComesLate) {
  Score notes;
  notes.param(0, row(ParamId::reverb_on), 0.0);
  mod_wheel(notes, 0.0, 127);
  hold(notes, 81, 0.0, 2.0);
  const Take take = play_over("Wide Unison Lead", notes, 2.0);
  const double width = correlation(take.l(0.3, 1.0), take.r(0.3, 1.0));
  const double f = key_hz(81);
  const auto pitch = [&](double a, double b) { return cents_near(mono(take, a, b), f); };
  const double early = standard_deviation(series(0.06, 0.36, 0.02, pitch, 0.04));
  const double late = standard_deviation(series(1.1, 1.9, 0.02, pitch, 0.04));
  print("Wide Unison Lead", "L/R correlation", width, 0.0);
  print("Wide Unison Lead", "pitch deviation ct: first 0.4 s, after 1 s", early, late);
  EXPECT_LT(width, 0.6);
  EXPECT_GT(late, 3.0 * early);
}

// The image swings from side to side at the LFO 2 rate.
TEST_F(FactorySound, DriftingPadPansSlowlyFromSideToSide) {
  Score notes;
  notes.param(0, row(ParamId::chorus_on), 0.0);
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 57, 0.0, 8.0);
  const Take take = play_over("Drifting Pad", notes, 8.0);
  // One-second windows average out the beating of the two stacked voices.
  const auto balance = series(1.5, 7.5, 0.25, [&](double a, double b) {
    const double l = rms(take.l(a, b)), r = rms(take.r(a, b));
    return (r - l) / (r + l);
  }, 0.375);
  print("Drifting Pad", "balance swing; rate Hz", spread(balance), movement_rate(balance, 0.25));
  EXPECT_GT(spread(balance), 0.4);
  EXPECT_NEAR(movement_rate(balance, 0.25), 0.15, 0.06);
}

// One note without pressure, one with full pressure; then two notes, one of them
// pressed with polyphonic pressure: only that note opens and swells.
TEST_F(FactorySound, PressurePadOpensAndSwellsWithPressureNoteByNote) {
  Score notes;
  notes.param(0, row(ParamId::chorus_on), 0.0);
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 57, 0.0, 2.5);
  hold(notes, 57, 3.0, 5.5);
  notes.midi(frame_at(3.05), 0xD0, 127, 0);
  for (const double start : {6.0, 9.0}) {
    hold(notes, 57, start, start + 2.5);
    hold(notes, 64, start, start + 2.5);
  }
  notes.midi(frame_at(9.05), 0xA0, 64, 127);
  const Take take = play_over("Pressure Pad", notes, 11.5);
  const double louder = db(rms(take.l(5.0, 5.5))) - db(rms(take.l(2.0, 2.5)));
  const double plain = harmonic_brightness(mono(take, 2.0, 2.5), key_hz(57));
  const double pressed = harmonic_brightness(mono(take, 5.0, 5.5), key_hz(57));
  const auto gain = [&](std::int16_t key) {
    return db(level(mono(take, 11.0, 11.5), key_hz(key))) - db(level(mono(take, 8.0, 8.5), key_hz(key)));
  };
  print("Pressure Pad", "dB louder with pressure", louder, 0.0);
  print("Pressure Pad", "harmonic brightness: no pressure, full pressure", plain, pressed);
  print("Pressure Pad", "dB: pressed E4, unpressed A3 beside it", gain(64), gain(57));
  EXPECT_GT(louder, 2.0);
  EXPECT_GT(pressed, 1.3 * plain);
  EXPECT_GT(gain(64), 2.0);
  EXPECT_LT(std::fabs(gain(57)), 1.0);
}

// Times (seconds) where a note starts over the tail of the last: a 1 ms frame
// whose peak is well above the highest peak of the 8 ms before it.
std::vector<double> onsets(std::span<const float> s) {
  const std::size_t frame = 48;  // 1 ms
  std::vector<double> peaks;
  for (std::size_t i = 0; i + frame <= s.size(); i += frame) peaks.push_back(mosswork::testing::peak(s.subspan(i, frame)));
  std::vector<double> out;
  for (std::size_t j = 0; j < peaks.size(); ++j) {
    double before = 0.0;
    for (std::size_t k = j >= 8 ? j - 8 : 0; k < j; ++k) before = std::max(before, peaks[k]);
    const double t = static_cast<double>(j) * 0.001;
    if (peaks[j] > 1e-3 && peaks[j] > 1.6 * before && (out.empty() || t - out.back() > 0.04)) out.push_back(t);
  }
  return out;
}

// Below the split the arpeggio steps on the host's 1/16 grid (every second step
// 15 % of a step late); above it the pad holds one note.
TEST_F(FactorySound, SplitArpAndPadStepsOnTheSixteenthGridBelowCFourOnly) {
  Score notes;
  notes.param(0, row(ParamId::delay_on), 0.0);
  notes.param(0, row(ParamId::reverb_on), 0.0);
  hold(notes, 48, 0.0, 2.0);
  hold(notes, 72, 2.5, 4.5);
  const Take take = play_over("Split Arp and Pad", notes, 4.5);
  const std::vector<float> arp = mono(take, 0.0, 2.0);
  const std::vector<double> steps = onsets(arp);
  const double step = 0.125, swing = 0.15 * step;  // 1/16 at 120 beats per minute
  double worst = 0.0;
  for (const double t : steps) {
    const double d = std::fmod(t + 0.004, step) - 0.004;
    worst = std::max(worst, std::min(std::fabs(d), std::fabs(d - swing)));
  }
  const std::size_t pad_onsets = onsets(mono(take, 2.5, 4.5)).size();
  print("Split Arp and Pad", "steps in 2 s; worst distance from grid ms", static_cast<double>(steps.size()),
        1000.0 * worst);
  print("Split Arp and Pad", "onsets of the pad above the split in 2 s", static_cast<double>(pad_onsets), 0.0);
  EXPECT_GE(steps.size(), 15u);
  EXPECT_LE(steps.size(), 16u);
  EXPECT_LT(worst, 0.003);
  EXPECT_EQ(pad_onsets, 1u);
}

// Each side of the split is its own layer: muting one layer silences one side.
TEST_F(FactorySound, SplitBassAndLeadPlaysBassBelowCThreeAndLeadAbove) {
  Score notes;
  notes.param(0, row(ParamId::delay_on), 0.0);
  notes.param(0, row(ParamId::layer_mute, 0), 1.0);
  hold(notes, 36, 0.0, 0.5);
  hold(notes, 72, 0.7, 1.2);
  notes.param(frame_at(1.5), row(ParamId::layer_mute, 0), 0.0);
  notes.param(frame_at(1.5), row(ParamId::layer_mute, 1), 1.0);
  hold(notes, 36, 1.6, 2.1);
  hold(notes, 72, 2.3, 2.8);
  const Take take = play_over("Split Bass and Lead", notes, 2.9);
  const double bass_on_2 = db(rms(take.l(0.05, 0.5))), lead_on_2 = db(rms(take.l(0.75, 1.2)));
  const double bass_on_1 = db(rms(take.l(1.65, 2.1))), lead_on_1 = db(rms(take.l(2.35, 2.8)));
  print("Split Bass and Lead", "layer 2 alone: dB of C2, of C5", bass_on_2, lead_on_2);
  print("Split Bass and Lead", "layer 1 alone: dB of C2, of C5", bass_on_1, lead_on_1);
  EXPECT_GT(bass_on_2, -30.0);
  EXPECT_LT(lead_on_2, -100.0);
  EXPECT_LT(bass_on_1, -100.0);
  EXPECT_GT(lead_on_1, -30.0);
  EXPECT_LT(harmonic_brightness(take.l(0.05, 0.5), key_hz(36)) * key_hz(36),
            harmonic_brightness(take.l(2.35, 2.8), key_hz(72)) * key_hz(72));
}

}  // namespace
}  // namespace mosswork::clap_host::testing
