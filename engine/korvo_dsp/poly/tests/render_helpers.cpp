/*
 * Helpers for the oscillator tests: alias_levels measures spectrum left off a harmonic grid
 * against the strongest bin, and wave_name labels waveforms in failure messages.
 */
#include "engine/korvo_dsp/poly/tests/render_helpers.h"

#include <algorithm>
#include <cmath>

#include "support/testing/sound_measures.h"

namespace korvo::testing {

AliasLevels alias_levels(std::span<const float> signal, std::size_t grid, double band) {
  const std::vector<double> spectrum = mosswork::testing::amplitude_spectrum(signal);
  const double n = static_cast<double>(signal.size());
  double strongest = 0.0;
  for (double a : spectrum) strongest = std::max(strongest, a);
  double power = 0.0, worst = 0.0;
  const auto top = static_cast<std::size_t>(band * n);
  for (std::size_t b = 1; b < top && b < spectrum.size(); ++b) {
    const std::size_t r = b % grid;
    // Bin 0 and each grid bin with its two neighbours are skipped, so leakage around true
    // harmonics does not count; with grid 12, bins 11 to 13 are skipped.
    if (r == 0 || r == 1 || r == grid - 1) continue;
    power += spectrum[b] * spectrum[b];
    worst = std::max(worst, spectrum[b]);
  }
  // Keeps log10 finite when there is no off-grid energy at all.
  const double floor = 1e-30;
  return {10.0 * std::log10(std::max(power, floor) / (strongest * strongest)),
          20.0 * std::log10(std::max(worst, floor) / strongest)};
}

const char* wave_name(Waveform w) {
  switch (w) {
    case Waveform::Sine: return "sine";
    case Waveform::Triangle: return "triangle";
    case Waveform::Saw: return "saw";
    case Waveform::Pulse: return "pulse";
  }
  return "?";
}

}  // namespace korvo::testing
