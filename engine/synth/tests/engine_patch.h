// Patch helpers the engine's sound tests share: host rows by parameter id, matrix
// slots, arpeggiator rows, a clean sine patch and a few measures.

#pragma once

#include "engine/synth/tests/engine_harness.h"

#include "support/testing/sound_measures.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvo::testing {

inline constexpr std::uint32_t LAYER2 = 377, SPLIT = 378, SPLIT_POINT = 379, LFO2_LINK = 380;

inline double key_hz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

inline std::uint32_t row(std::uint32_t layer, ParamId id) { return static_cast<std::uint32_t>(param_row(layer, id)); }

// Sets an engine value through its host row (the host counts Integer rows from 0).
inline void set(Player& p, std::uint32_t layer, ParamId id, float engine_value) {
  const ParamDef& def = param_def(id);
  p.set(row(layer, id), def.kind == DefKind::Integer ? engine_value - def.min : engine_value);
}
inline void slot(Player& p, std::uint32_t layer, std::uint32_t s, ModSource source, ModDest dest, float depth) {
  const std::uint32_t base = 185 + 96 * layer + 6 * s;
  p.set(base + 0, 1.0f);
  p.set(base + 1, static_cast<float>(source));
  p.set(base + 2, static_cast<float>(dest));
  p.set(row(layer, param_id(index_of(ParamId::matrix_slot0_depth) + s)), depth);
}
inline void arp(Player& p, std::uint32_t layer, std::uint32_t index, float value) { p.set(381 + 7 * layer + index, value); }

// One clean sine per note: osc 2 off, open filter, no vibrato, no drift.
inline void sine_patch(Player& p, std::uint32_t layer) {
  set(p, layer, ParamId::osc1_wave, 0.0f);
  set(p, layer, ParamId::osc2_level, 0.0f);
  set(p, layer, ParamId::cutoff, 16000.0f);
  set(p, layer, ParamId::resonance, 0.0f);
  set(p, layer, ParamId::matrix_slot1_depth, 0.0f);
  set(p, layer, ParamId::master_drift, 0.0f);
}

inline double hz_of(const std::vector<float>& x) { return mosswork::testing::zero_crossing_frequency(x) * RATE; }

inline std::vector<float> mix(const Player& p, std::size_t from, std::size_t to) {
  std::vector<float> m(to - from);
  for (std::size_t i = from; i < to; ++i) m[i - from] = 0.5f * (p.left[i] + p.right[i]);
  return m;
}

}  // namespace korvo::testing
