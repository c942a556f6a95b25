#pragma once

// The value texts of korvo-7b's layer and global parameters as the engine words them:
// its own number and unit, the division a synced rate plays, the layer pan as C, L35 or
// R100, the cutoff as a note while the filter is tuned, and the glide that stacked voices
// actually get.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvo {

// Names of MIDI notes 0 ("C-1") to 127 ("G9").
std::string_view note_name(std::uint32_t note);

// The text of host row `index` (below 185) under the model's plain values (395).
std::string value_text(std::span<const float> values, std::uint32_t index);

// The engine's text of `engine_value` on row `index`, with a synced rate as its note
// division; empty for rows of 185 and above.
std::string synced_value_text(std::span<const float> values, std::uint32_t index, float engine_value);

}  // namespace korvo
