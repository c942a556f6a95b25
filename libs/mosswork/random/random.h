#pragma once

// Reproducible randomness for random patches: one 25-bit seed becomes a
// generator state, and every later draw (the patch itself, its two-word name)
// comes from that state, so the same seed gives the same sound on every
// machine. The five-symbol seed code lets a user tell sounds apart and find
// one again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mosswork {

// Seeds the Random action draws are below this bound (25 bits).
inline constexpr std::uint32_t RANDOM_SEED_BOUND = 1u << 25;

// One xorshift* step (shifts 12, 25, 27): advances `state` and returns the
// output word (the new state times 0x2545F4914F6CDD1D, wrapping).
std::uint64_t xorshift_step(std::uint64_t& state) noexcept;

// The generator state for a seed (SplitMix64's finaliser); never 0.
std::uint64_t seed_hash(std::uint32_t seed) noexcept;

// seed_hash over a whole 64-bit word (the editor's random state); never 0.
std::uint64_t mix_state(std::uint64_t state) noexcept;

// The seed's low 25 bits as five symbols of "0123456789ABCDEFGHJKMNPQRSTVWXYZ",
// most significant first: 12345 is "00C1S".
std::string format_seed(std::uint32_t seed);

// A unit draw from one output word: its top 24 bits as a float in [0, 1).
constexpr float unit_from_output(std::uint64_t output) noexcept {
  return static_cast<float>(output >> 40) * 0x1p-24f;
}

// "Adjective Noun" from two steps of the generator.
std::string random_name(std::uint64_t& state);

struct WeightedItem {
  float value;
  float weight;  // non-negative; an item of weight 0 is never picked
};

// The walk behind every weighted choice, over any entry with a float
// `weight`: with a unit value u, the first entry whose weight exceeds what is
// left of u times the sum of the weights (summed in order, in float). When
// rounding leaves no pick, the last entry with a positive weight, else the
// last entry. `items` must not be empty.
template <typename Entry>
const Entry& weighted_walk(float u, std::span<const Entry> items) noexcept {
  float sum = 0.0f;
  for (const Entry& item : items) sum += item.weight;
  float left = u * sum;
  for (const Entry& item : items) {
    if (left < item.weight) return item;
    left -= item.weight;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->weight > 0.0f) return *it;
  }
  return items.back();
}

// One item's value, chosen in proportion to the weights by one step of the
// generator. `items` must not be empty.
float pick_weighted(std::uint64_t& state, std::span<const WeightedItem> items);

// What a product's random generator answers: one value per parameter in
// table order, the patch name, and optionally its sound category and the
// title the patch's comment starts with.
struct RandomPatch {
  std::vector<float> values;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> title;
};

}  // namespace mosswork
