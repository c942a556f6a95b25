#pragma once

// Band-limited oscillators for the eight lanes of a voice bank.
//
// A bank owns two `PolyOscillator`s (osc A and osc B). Each holds one
// oscillator's state for all eight lanes: phases, increments, the per-lane
// analog character of the sine, a slow random pitch drift, and the hard-sync
// state. The kernels below render exactly one sample for all eight lanes per
// call (lanes 0-3 and 4-7 are processed as two 4-wide SSE2 groups) and
// advance the phases; call them once per sample at the bank's oversampled rate:
//
//   cross mod Off / Ring:  osc_a.render(wave_a, pw_a, out_a);  osc_b.render(wave_b, pw_b, out_b);
//                          then, when some lane fades toward the fundamental,
//                          osc_a.render_fundamental(wave_a, pw_a, fade_a, out_a) (same for osc B)
//   cross mod Sync:        PolyOscillator::render_sync(osc_a, osc_b, wave_a, wave_b, pw_a, pw_b, out_a, out_b)
//                          (slave A, master B; once a lane is primed both outputs run one sample late)
//   cross mod FM:          PolyOscillator::render_fm(osc_a, osc_b, amount, wave_a, wave_b, pw_a, pw_b, out_a, out_b)
//                          or render_fm_per_lane with eight amounts (carrier A, modulator B);
//                          fm_lane_phase(...) then gives each lane's modulated carrier phase.
//
// Before rendering, the bank writes `increment` (cycles per oversampled
// sample), may rewrite the sine polynomial `c0`..`c5`, sets `phase` of a lane
// when a voice starts and clears that lane's sync fields (`sync_held`,
// `sync_carry1..3`, `sync_primed`) in both oscillators. Once per render call
// it calls `advance_drift(amount)` on each oscillator and reads `drift`.
//
// Nothing here allocates, locks or keeps pointers; a PolyOscillator is a plain
// value. The phase stays in [0, 1) for any increment: a sum of 1 or more loses
// its whole cycles, and a phase that is not finite restarts at 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvo {

// Oscillator wave, as one byte.
enum class Waveform : std::uint8_t { Sine = 0, Triangle = 1, Saw = 2, Pulse = 3 };

// How a bank's two oscillators interact.
enum class CrossMod : std::uint8_t { Off = 0, Sync = 1, FM = 2, Ring1 = 3, Ring2 = 4 };

inline constexpr int OSCILLATOR_LANES = 8;

using LaneValues = std::span<const float, OSCILLATOR_LANES>;
using LaneOutput = std::span<float, OSCILLATOR_LANES>;

// Per-lane analog character of the sine: small fixed 2nd, 3rd and 5th
// harmonics and a DC offset (the same sign as h2).
struct AnalogCharacter {
  float h2;
  float h3;
  float h5;
  float dc;
};

// One lane's random walk for the pitch drift (linear congruential steps).
struct DriftLane {
  std::uint32_t state;
  float value;  // in [-1, 1]
  float step;   // 0.005
};

// Weight and level that pull a rendered sample toward the first harmonic of its wave:
// coef 0 leaves the sample, 1 replaces it by gain x the fundamental.
struct FundamentalBlend {
  alignas(16) std::array<float, OSCILLATOR_LANES> coef;
  alignas(16) std::array<float, OSCILLATOR_LANES> gain;
};

// One lane's analog character drawn from a fresh xorshift generator (seed, stream = lane).
AnalogCharacter lane_character_draw(std::uint32_t seed, std::uint64_t lane);

struct PolyOscillator {
  std::array<AnalogCharacter, OSCILLATOR_LANES> character;
  alignas(16) std::array<float, OSCILLATOR_LANES> phase;      // cycles, [0, 1)
  alignas(16) std::array<float, OSCILLATOR_LANES> increment;  // cycles per sample, written by the bank
  alignas(16) std::array<float, OSCILLATOR_LANES> sync_held;
  alignas(16) std::array<float, OSCILLATOR_LANES> sync_carry1;
  alignas(16) std::array<float, OSCILLATOR_LANES> sync_carry2;
  alignas(16) std::array<float, OSCILLATOR_LANES> sync_carry3;
  alignas(16) std::array<float, OSCILLATOR_LANES> sync_primed;  // 0.0 or 1.0
  std::array<DriftLane, OSCILLATOR_LANES> drift_lanes;
  alignas(16) std::array<float, OSCILLATOR_LANES> drift;  // value x amount / 8, semitones
  // Sine shaping polynomial y = c0 + c1 s + c2 s^2 + c3 s^3 + c5 s^5 of the plain sine s.
  alignas(16) std::array<float, OSCILLATOR_LANES> c0;
  alignas(16) std::array<float, OSCILLATOR_LANES> c1;
  alignas(16) std::array<float, OSCILLATOR_LANES> c2;
  alignas(16) std::array<float, OSCILLATOR_LANES> c3;
  alignas(16) std::array<float, OSCILLATOR_LANES> c5;
  std::uint8_t drift_tick;

  // The fixed default character (what seeding with 0xD1F70001 draws), zero
  // phases, increments and sync state.
  static PolyOscillator make_default() noexcept;

  // New character, drift walk and sine polynomial from `seed`; phases,
  // increments and the sync state are left as they are.
  void seed(std::uint32_t seed);

  // Advances the drift walk (every second call) and writes `drift`. An amount
  // that is not above 0 (NaN included) zeroes the outputs and leaves the walk.
  void advance_drift(float amount) noexcept;

  // One sample of `wave` for all eight lanes; advances every phase.
  void render(Waveform wave, LaneValues widths, LaneOutput out) noexcept;

  // `count` samples in a row: the same as `count` calls of render, each followed by
  // render_fundamental with `blend` when it is given. Sample t of lane l goes to
  // out[t * 8 + l]; widths and blend hold for the whole run.
  void render_run(Waveform wave, LaneValues widths, const FundamentalBlend* blend, float* out,
                  std::size_t count) noexcept;

  // Pulls the sample just rendered toward its wave's first harmonic:
  // out += (gain x F - out) x coef. A Sine is left unchanged.
  void render_fundamental(Waveform wave, LaneValues widths, const FundamentalBlend& blend,
                          LaneOutput out) const noexcept;

  // Phase modulation: the carrier is read at its phase plus amount x modulator output.
  static void render_fm(PolyOscillator& carrier, PolyOscillator& modulator, float amount, Waveform carrier_wave,
                        Waveform modulator_wave, LaneValues carrier_widths, LaneValues modulator_widths,
                        LaneOutput carrier_out, LaneOutput modulator_out) noexcept;
  static void render_fm_per_lane(PolyOscillator& carrier, PolyOscillator& modulator, LaneValues amounts,
                                 Waveform carrier_wave, Waveform modulator_wave, LaneValues carrier_widths,
                                 LaneValues modulator_widths, LaneOutput carrier_out,
                                 LaneOutput modulator_out) noexcept;

  // Hard sync: the slave restarts at phase 0 whenever the master wraps.
  static void render_sync(PolyOscillator& slave, PolyOscillator& master, Waveform slave_wave, Waveform master_wave,
                          LaneValues slave_widths, LaneValues master_widths, LaneOutput slave_out,
                          LaneOutput master_out) noexcept;
};

// The carrier's modulated phase of the sample just rendered by render_fm /
// render_fm_per_lane (called with the same amount or amounts), for one lane
// (0-7; a larger lane is a fatal error). In [0, 1).
float fm_lane_phase(const PolyOscillator& modulator, Waveform modulator_wave, LaneValues modulator_widths,
                    const PolyOscillator& carrier, float amount, int lane);
float fm_lane_phase_per_lane(const PolyOscillator& modulator, Waveform modulator_wave, LaneValues modulator_widths,
                             const PolyOscillator& carrier, LaneValues amounts, int lane);

}  // namespace korvo
