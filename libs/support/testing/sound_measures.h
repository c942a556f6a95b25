#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace mosswork::testing {

// Small measuring tools for sound tests: they judge a signal by what it
// sounds like (level, pitch, spectrum), not by the arithmetic that made it.

// A test tone: n samples of amplitude * sin(2 pi * frequency * i + phase), with
// `frequency` in cycles per sample.
std::vector<float> sine(double frequency, double amplitude, std::size_t n, double phase = 0.0);

// Amplitude of the component at `frequency` (in cycles per sample), measured
// with a Hann-windowed single-bin DFT and scaled so a sine of amplitude A reads A.
double tone_amplitude(std::span<const float> signal, double frequency);

// Magnitude spectrum (Hann window, amplitude-scaled) over bins 0..n/2.
std::vector<double> amplitude_spectrum(std::span<const float> signal);

// Fundamental frequency in cycles per sample from the strongest spectral peak,
// refined by parabolic interpolation of the log magnitudes.
double dominant_frequency(std::span<const float> signal);

// Frequency from upward zero crossings (cycles per sample), exact for clean periodic signals.
double zero_crossing_frequency(std::span<const float> signal);

// Power-weighted mean frequency of the spectrum (cycles per sample): how
// bright a sound is, led by its strong partials rather than its noise floor.
double spectral_centroid(std::span<const float> signal);

// Pearson correlation of two signals over their common length: 1 for a sound
// panned anywhere, near 0 for two unrelated channels.
double correlation(std::span<const float> a, std::span<const float> b);

double rms(std::span<const float> signal);
double peak(std::span<const float> signal);

inline double to_db(double amplitude) { return 20.0 * std::log10(amplitude); }

}  // namespace mosswork::testing
