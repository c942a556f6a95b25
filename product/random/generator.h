#pragma once

// korvo-7b's random patch generator: a new sound for one layer from a
// generator state. The first draw picks a sound category; the category's
// recipe rebuilds the layer from its defaults; common limits keep every
// result playable. The other layer, the global rows and the split and link
// switches come back as passed in. The result depends only on the inputs, so
// a seed reproduces its sound.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mosswork/random/random.h"

namespace korvo {

enum class RandomCategory : std::uint8_t { Bass, Pluck, Brass, Lead, Pad, Keys, Bell, Poly, Fx, String, Arp };

inline constexpr std::size_t RANDOM_CATEGORY_COUNT = 11;
extern const std::array<std::string_view, RANDOM_CATEGORY_COUNT> CATEGORY_NAMES;
// The drawn index goes through this table.
extern const std::array<std::uint8_t, RANDOM_CATEGORY_COUNT> CATEGORY_ORDER;

// The whole patch for `layer` (0 or 1): values, two-word name, category and
// "Random <category>" title. `rng` advances by every draw made. Both value
// arrays hold 395 entries.
mosswork::RandomPatch random_patch(std::uint64_t layer, std::uint64_t& rng, std::span<const float> current,
                                   std::span<const float> defaults);

// The 395 values for a given category.
std::vector<float> generate_layer(RandomCategory category, std::uint64_t layer, std::uint64_t& rng,
                                  std::span<const float> current, std::span<const float> defaults);

// The limits every generated layer keeps; the arpeggiator stays on only
// with `keep_arp`.
void finish_layer(std::uint64_t layer, std::span<float> values, bool keep_arp);

// The category a 25-bit seed's patch will have, without building it (the
// same first draw random_patch makes).
std::uint64_t category_for_seed(std::uint32_t seed) noexcept;

}  // namespace korvo
