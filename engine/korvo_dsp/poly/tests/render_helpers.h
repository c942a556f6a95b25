#pragma once

// Test helpers: drive the kernels lane by lane and measure what comes out.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/korvo_dsp/poly/oscillator.h"

namespace korvo::testing {

using Lanes = std::array<float, OSCILLATOR_LANES>;

inline Lanes all(float v) {
  Lanes l;
  l.fill(v);
  return l;
}

// A default oscillator with every lane at `inc` and phase 0.
inline PolyOscillator oscillator(float inc) {
  PolyOscillator osc = PolyOscillator::make_default();
  osc.increment = all(inc);
  return osc;
}

// The plain sine: no analog character.
inline void make_pure(PolyOscillator& osc) {
  osc.c0 = all(0.0f);
  osc.c1 = all(1.0f);
  osc.c2 = all(0.0f);
  osc.c3 = all(0.0f);
  osc.c5 = all(0.0f);
}

// n samples of every lane of the plain kernel: result[lane][i].
inline std::array<std::vector<float>, OSCILLATOR_LANES> render_plain(PolyOscillator& osc, Waveform wave,
                                                                      const Lanes& widths, std::size_t n) {
  std::array<std::vector<float>, OSCILLATOR_LANES> out;
  for (auto& v : out) v.resize(n);
  Lanes y{};
  for (std::size_t i = 0; i < n; ++i) {
    osc.render(wave, widths, y);
    for (int l = 0; l < OSCILLATOR_LANES; ++l) out[l][i] = y[l];
  }
  return out;
}

inline std::vector<float> render_lane(PolyOscillator osc, Waveform wave, float width, std::size_t n, int lane = 0) {
  return render_plain(osc, wave, all(width), n)[static_cast<std::size_t>(lane)];
}

struct PairOutput {
  std::vector<float> first;   // carrier or slave
  std::vector<float> second;  // modulator or master
};

inline PairOutput render_fm_lane(PolyOscillator car, PolyOscillator mod, float amount, Waveform cw, Waveform mw,
                                 float car_width, float mod_width, std::size_t n, int lane = 0) {
  PairOutput out{std::vector<float>(n), std::vector<float>(n)};
  Lanes a{}, b{};
  for (std::size_t i = 0; i < n; ++i) {
    PolyOscillator::render_fm(car, mod, amount, cw, mw, all(car_width), all(mod_width), a, b);
    out.first[i] = a[static_cast<std::size_t>(lane)];
    out.second[i] = b[static_cast<std::size_t>(lane)];
  }
  return out;
}

inline PairOutput render_sync_lane(PolyOscillator slave, PolyOscillator master, Waveform sw, Waveform mw,
                                   float slave_width, float master_width, std::size_t n, int lane = 0) {
  PairOutput out{std::vector<float>(n), std::vector<float>(n)};
  Lanes a{}, b{};
  for (std::size_t i = 0; i < n; ++i) {
    PolyOscillator::render_sync(slave, master, sw, mw, all(slave_width), all(master_width), a, b);
    out.first[i] = a[static_cast<std::size_t>(lane)];
    out.second[i] = b[static_cast<std::size_t>(lane)];
  }
  return out;
}

// Aliasing of a periodic signal whose true components all sit on bins that
// are multiples of `grid` (the signal spans a power-of-two number of samples
// and `grid` does not divide it, so folded components land between them).
// Returns, in dB relative to the strongest component, the total power and
// the strongest single component found off the grid below `band` (cycles per
// sample). Bins next to grid bins are skipped: the window leaks into them.
struct AliasLevels {
  double total_db;
  double worst_db;
};
AliasLevels alias_levels(std::span<const float> signal, std::size_t grid, double band = 0.2);

const char* wave_name(Waveform w);

inline constexpr std::array<Waveform, 4> WAVES{Waveform::Sine, Waveform::Triangle, Waveform::Saw, Waveform::Pulse};

}  // namespace korvo::testing
