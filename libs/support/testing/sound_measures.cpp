/*
 * Measures test signals in cycles per sample, so bin k of an n-point spectrum stands for k/n. A
 * periodic Hann window feeds two paths: a single-bin DFT at any frequency (tone_amplitude) and a
 * radix-2 FFT (amplitude_spectrum). dominant_frequency and spectral_centroid read that FFT's
 * amplitude-scaled bins. The time-domain measures (zero crossings, correlation, rms, peak) read
 * raw samples. Float samples are accumulated in double.
 */
#include "support/testing/sound_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace mosswork::testing {

namespace {

// Periodic Hann weight with denominator n rather than n-1: n=4 gives 0, 0.5, 1, 0.5. Its mean of
// 0.5 is the coherent gain that the 4/n scaling below undoes.
double hann(std::size_t i, std::size_t n) {
  return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
}

// Evaluates the windowed transform at one frequency that need not fall on a bin, at O(n) cost with
// a cos and sin per sample; the minus sign on sin matches the FFT's forward direction.
std::complex<double> windowed_bin(std::span<const float> signal, double frequency) {
  const std::size_t n = signal.size();
  std::complex<double> sum{};
  const double w = 2.0 * std::numbers::pi * frequency;
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = w * static_cast<double>(i);
    sum += hann(i, n) * static_cast<double>(signal[i]) * std::complex<double>(std::cos(phase), -std::sin(phase));
  }
  return sum;
}

// In-place radix-2 FFT; n must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Bit-reversal permutation: j tracks the reversed index of i by carrying from the top bit
  // downward, and swapping only when i < j exchanges each pair once; for n=8, 1 (001) swaps with 4
  // (100) and 3 (011) with 6 (110).
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass merges transforms of length len/2 into len; the twiddle w advances by one
  // multiplication by step = e^(-2πi/len) instead of a cos and sin per k.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

// Phase is in radians; each sample is computed in double and only then narrowed to float.
std::vector<float> sine(double frequency, double amplitude, std::size_t n, double phase) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) + phase));
  }
  return out;
}

double tone_amplitude(std::span<const float> signal, double frequency) {
  // Guards the division by the length below.
  if (signal.empty()) return 0.0;
  // The Hann window's coherent gain is 0.5; a sine of amplitude A gives |X| = A * n / 4.
  return std::abs(windowed_bin(signal, frequency)) * 4.0 / static_cast<double>(signal.size());
}

std::vector<double> amplitude_spectrum(std::span<const float> signal) {
  // Takes the largest power of two not above the length, so 8192 samples use all 8192 while 10000
  // use only the first 8192.
  std::size_t n = 1;
  while (n * 2 <= signal.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  // The window spans the n samples used, not the whole signal.
  for (std::size_t i = 0; i < n; ++i) a[i] = hann(i, n) * static_cast<double>(signal[i]);
  fft(a);
  // Keeps bins 0..n/2, since a real signal's upper half mirrors them; the 4/n scale matches
  // tone_amplitude, so a bin-centred sine of amplitude A reads A.
  std::vector<double> out(n / 2 + 1);
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = std::abs(a[k]) * 4.0 / static_cast<double>(n);
  return out;
}

double dominant_frequency(std::span<const float> signal) {
  const auto spectrum = amplitude_spectrum(signal);
  // Fewer than three bins leaves no peak with neighbours on both sides.
  if (spectrum.size() < 3) return 0.0;
  // Recovers the FFT length from the bin count: 4097 bins give 8192.
  std::size_t n = (spectrum.size() - 1) * 2;
  std::size_t best = 1;
  // Searches only bins 1..n/2-1, skipping DC and Nyquist, so every candidate has two neighbours.
  for (std::size_t k = 1; k + 1 < spectrum.size(); ++k) {
    if (spectrum[k] > spectrum[best]) best = k;
  }
  double offset = 0.0;
  if (best > 0 && best + 1 < spectrum.size()) {
    // The 1e-300 keeps the log finite when a bin is exactly zero; equal neighbours (a == c) give
    // offset 0.
    const double a = std::log(spectrum[best - 1] + 1e-300);
    const double b = std::log(spectrum[best] + 1e-300);
    const double c = std::log(spectrum[best + 1] + 1e-300);
    const double denom = a - 2.0 * b + c;
    if (denom != 0.0) offset = 0.5 * (a - c) / denom;
  }
  // Bin plus offset over n gives cycles per sample: a peak at bin 100.76 of 8192 reads 0.0123.
  return (static_cast<double>(best) + offset) / static_cast<double>(n);
}

double spectral_centroid(std::span<const float> signal) {
  const auto spectrum = amplitude_spectrum(signal);
  if (spectrum.size() < 2) return 0.0;
  const double n = static_cast<double>((spectrum.size() - 1) * 2);
  double weighted = 0.0, total = 0.0;
  // Skips DC and weights each bin's frequency k/n by its power, so strong partials outweigh a weak
  // floor; two equal sines at 0.01 and 0.1 land near 0.055.
  for (std::size_t k = 1; k < spectrum.size(); ++k) {
    const double power = spectrum[k] * spectrum[k];
    weighted += power * static_cast<double>(k) / n;
    total += power;
  }
  return total > 0.0 ? weighted / total : 0.0;
}

double correlation(std::span<const float> a, std::span<const float> b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Works over the first min(a, b) samples only.
  if (n == 0) return 0.0;
  double mean_a = 0.0, mean_b = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= static_cast<double>(n);
  mean_b /= static_cast<double>(n);
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = a[i] - mean_a, y = b[i] - mean_b;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // Removing the means first makes a DC offset irrelevant; a constant channel has zero variance
  // and yields 0 instead of a division by zero.
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double zero_crossing_frequency(std::span<const float> signal) {
  double first = -1.0;
  double last = -1.0;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < signal.size(); ++i) {
    // Counts only upward crossings, placed by linear interpolation: -0.2 then 0.6 gives frac =
    // -0.2 / -0.8 = 0.25, so the crossing lies at i-1+0.25.
    if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
      const double frac = signal[i - 1] / (static_cast<double>(signal[i - 1]) - signal[i]);
      const double at = static_cast<double>(i - 1) + frac;
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  // crossings-1 whole periods span first to last, so partial periods at either end add no bias; at
  // least two crossings are needed.
  if (crossings < 2) return 0.0;
  return static_cast<double>(crossings - 1) / (last - first);
}

double rms(std::span<const float> signal) {
  if (signal.empty()) return 0.0;
  double sum = 0.0;
  for (float s : signal) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(signal.size()));
}

double peak(std::span<const float> signal) {
  double p = 0.0;
  // Largest absolute sample; 0 for an empty signal.
  for (float s : signal) p = std::max(p, std::fabs(static_cast<double>(s)));
  return p;
}

}  // namespace mosswork::testing
