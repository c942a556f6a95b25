#pragma once

// The Random action: a fresh 25-bit seed from the editor's random state, one redraw
// in two when its sound category repeats the last one, and the product's random patch
// for that seed (or the framework's own) loaded as an unsaved sound whose comment
// carries the seed's five-symbol code. UI thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"

namespace mosswork {

// Draws a seed (moving the editor's random state) and loads its patch.
void random_preset(EditorState& state);

// Loads the random patch of one seed (below 2^25): the same seed, current values and
// defaults give the same sound.
void random_patch(EditorState& state, std::uint32_t seed);

// The framework's random patch when the product has none: one generator step per
// parameter, a position along a continuous range or one of a stepped row's values.
std::vector<float> random_param_values(std::span<const ParamSpec> specs, std::uint64_t& rng);

// The seed a Random press draws from a random state, and the state it leaves.
struct SeedDraw {
  std::uint32_t seed;
  std::uint64_t next_state;
  std::uint64_t redraw_word;  // the generator word a repeated category redraws from
};
SeedDraw draw_seed(std::uint64_t random_state) noexcept;

}  // namespace mosswork
