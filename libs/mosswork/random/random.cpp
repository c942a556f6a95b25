/*
 * Implements the seeded generator. A seed is mixed into a nonzero state, and each draw advances
 * that state by one xorshift* step. Names and weighted picks take their steps in a fixed order, so
 * a seed always gives back the same results.
 */
#include "mosswork/random/random.h"

#include "mosswork/random/word_lists.h"
#include "tarvik-dsp/xorshift.h"

namespace mosswork {

std::uint64_t xorshift_step(std::uint64_t& state) noexcept { return tarvik::dsp::xorshift_star_step(state); }

std::uint64_t seed_hash(std::uint32_t seed) noexcept { return mix_state(seed); }

std::uint64_t mix_state(std::uint64_t state) noexcept {
  // Adding the constant before mixing keeps input 0 from mixing to 0; the check below catches the
  // one input word whose mix still lands on 0.
  std::uint64_t z = state + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // A zero state would never leave zero.
  return z == 0 ? 1 : z;
}

std::string format_seed(std::uint32_t seed) {
  static constexpr char symbols[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::string text(5, '0');
  // Reads five 5-bit fields from bit 20 down to bit 0 and drops higher bits. For 12345 the fields
  // are 0, 0, 12, 1 and 25, which spell "00C1S".
  for (int k = 0; k < 5; ++k) text[static_cast<std::size_t>(k)] = symbols[(seed >> (20 - 5 * k)) & 31u];
  return text;
}

std::string random_name(std::uint64_t& state) {
  // The adjective is drawn before the noun; swapping the two draws would rename every seed.
  const std::string_view adjective = RANDOM_ADJECTIVES[xorshift_step(state) % RANDOM_ADJECTIVE_COUNT];
  const std::string_view noun = RANDOM_NOUNS[xorshift_step(state) % RANDOM_NOUN_COUNT];
  std::string name;
  name.reserve(adjective.size() + 1 + noun.size());
  name.append(adjective).append(1, ' ').append(noun);
  return name;
}

float pick_weighted(std::uint64_t& state, std::span<const WeightedItem> items) {
  return weighted_walk(unit_from_output(xorshift_step(state)), items).value;
}

}  // namespace mosswork
