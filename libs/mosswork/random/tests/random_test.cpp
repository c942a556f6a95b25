/*
 * Pins down the exact outputs of the random helpers. It checks a reference value and distinct
 * outputs for the seed hash, and recomputes one xorshift* step by hand. It checks seed codes at
 * boundary seeds, rebuilds names from two manual steps, checks the shape of the word lists, and
 * tests weighted picks against the unit draw they take.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include "mosswork/random/random.h"
#include "mosswork/random/word_lists.h"

namespace mosswork {
namespace {

TEST(RandomSeeds, SeedHashMatchesTheReferenceAndIsNeverZero) {
  // Reference value for seed 0; any change to the mixing constants changes it, and with it every
  // random patch.
  EXPECT_EQ(seed_hash(0), 0xE220A8397B1DCDAFull);
  std::set<std::uint64_t> states;
  for (std::uint32_t seed = 0; seed < 100000; ++seed) {
    const std::uint64_t state = seed_hash(seed);
    ASSERT_NE(state, 0u);
    states.insert(state);
  }
  // 100000 seeds give 100000 distinct states, so there is no collision over this range.
  EXPECT_EQ(states.size(), 100000u);  // the finaliser is a bijection
  EXPECT_EQ(seed_hash(4242), seed_hash(4242));
}

TEST(RandomSeeds, XorshiftStepIsTheStarGenerator) {
  std::uint64_t state = 1;
  // x = 1: x ^= x >> 12 (1); x ^= x << 25; x ^= x >> 27.
  std::uint64_t x = 1;
  x ^= x << 25;
  x ^= x >> 27;
  // The step must return the multiplied word while leaving the unmultiplied x as the new state.
  EXPECT_EQ(xorshift_step(state), x * 0x2545F4914F6CDD1Dull);
  EXPECT_EQ(state, x);
}

TEST(RandomSeeds, SeedCodeShowsTheLow25Bits) {
  // 31 and 32 check the carry into the second symbol, and 33554431 is the largest 25-bit seed.
  // 33554432 is 1 << 25, the seed bound, and wraps to the code for 0.
  const std::array<std::pair<std::uint32_t, const char*>, 7> cases{{
      {0, "00000"},
      {31, "0000Z"},
      {32, "00010"},
      {12345, "00C1S"},
      {838141, "0SJFX"},
      {33554431, "ZZZZZ"},
      {33554432, "00000"},  // bit 25 is not shown
  }};
  for (const auto& [seed, code] : cases) EXPECT_EQ(format_seed(seed), code) << seed;
  // Bits above 25 are ignored, so an all-ones word shows like the largest 25-bit seed.
  EXPECT_EQ(format_seed(0xFFFFFFFFu), "ZZZZZ");
}

TEST(RandomNames, TwoStepsPickAnAdjectiveThenANoun) {
  for (std::uint64_t start : {1ull, 0xE220A8397B1DCDAFull, 0x8000000000000000ull}) {
    std::uint64_t state = start;
    const std::string name = random_name(state);

    std::uint64_t check = start;
    // 824 and 193 are the list counts written out, so changing either count fails here as well as
    // in the shape test.
    const std::string adjective(RANDOM_ADJECTIVES[xorshift_step(check) % 824]);
    const std::string noun(RANDOM_NOUNS[xorshift_step(check) % 193]);
    EXPECT_EQ(name, adjective + " " + noun);
    // Equal states show that random_name took exactly two steps.
    EXPECT_EQ(state, check);  // exactly two steps

    std::uint64_t again = start;
    EXPECT_EQ(random_name(again), name);
  }
}

// The lists may change their middle words; counts, ends, order and spelling rules hold.
void expect_word_list(std::span<const std::string_view> words, std::span<const std::string_view> first,
                      std::span<const std::string_view> last) {
  ASSERT_GE(words.size(), first.size() + last.size());
  // Only the fixed ends are pinned; the words in between may vary.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), words.begin()));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), words.end() - static_cast<std::ptrdiff_t>(last.size())));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view w = words[i];
    ASSERT_FALSE(w.empty());
    EXPECT_LE(w.size(), 9u) << w;
    // The cast to unsigned char is needed because the character classifiers are undefined for
    // negative char values.
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(w[0]))) << w;
    EXPECT_TRUE(std::all_of(w.begin() + 1, w.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
        << w;
    if (i > 0) {
      EXPECT_LT(words[i - 1], w) << "order or repeat at " << w;
    }
  }
}

TEST(RandomNames, WordListsKeepTheirShape) {
  EXPECT_EQ(RANDOM_ADJECTIVES.size(), 824u);
  EXPECT_EQ(RANDOM_NOUNS.size(), 193u);
  const std::array<std::string_view, 6> adjective_start{"Absent", "Abstruse", "Acerb", "Achy", "Acrid", "Adamant"};
  const std::array<std::string_view, 5> adjective_end{"Young", "Yummy", "Zany", "Zealous", "Zesty"};
  expect_word_list(RANDOM_ADJECTIVES, adjective_start, adjective_end);
  const std::array<std::string_view, 6> noun_start{"Apron", "Armchair", "Artichoke", "Attic", "Bagel", "Basket"};
  const std::array<std::string_view, 5> noun_end{"Walnut", "Whisk", "Windmill", "Wok", "Zipper"};
  expect_word_list(RANDOM_NOUNS, noun_start, noun_end);
}

TEST(WeightedPick, WalksTheWeightsAndStepsOnce) {
  struct Case {
    std::vector<WeightedItem> items;
    float always;  // NaN when the pick varies
  };
  const float varies = std::numeric_limits<float>::quiet_NaN();
  // The {5, 2} item between two zero weights checks that zero-weight items are skipped on both
  // sides.
  const std::vector<Case> cases{
      {{{1, 0}, {2, 0}, {3, 1}}, 3},
      {{{7, 0}}, 7},
      {{{1, 0}, {2, 0}}, 2},  // no positive weight: the last item
      {{{4, 0}, {5, 2}, {6, 0}}, 5},
      {{{1, 1}, {2, 3}}, varies},
  };
  for (const Case& c : cases) {
    // Every case starts from the same state, so all cases see the same 200 draws.
    std::uint64_t state = 0x1234567890ABCDEFull;
    for (int i = 0; i < 200; ++i) {
      std::uint64_t expected_state = state;
      xorshift_step(expected_state);
      const float picked = pick_weighted(state, c.items);
      // Each pick must take exactly one step, whichever item wins and whether or not the rounding
      // fallback ran.
      ASSERT_EQ(state, expected_state);
      if (!std::isnan(c.always)) {
        ASSERT_EQ(picked, c.always);
      }
    }
  }
}

TEST(WeightedPick, FollowsTheWeightsAndTheUnitDraw) {
  const std::array<WeightedItem, 2> items{{{1, 1}, {2, 3}}};
  std::uint64_t state = seed_hash(7);
  int ones = 0;
  for (int i = 0; i < 40000; ++i) {
    std::uint64_t peek = state;
    // Predicts the pick from a draw on a copy of the state. The weights 1 and 3 sum to 4, so a
    // scaled draw below 1 must pick the first item.
    const float u = unit_from_output(xorshift_step(peek)) * 4.0f;
    const float picked = pick_weighted(state, items);
    ASSERT_EQ(picked, u < 1.0f ? 1.0f : 2.0f);
    ones += picked == 1.0f;
  }
  // Weight 1 out of 4 means about a quarter of the 40000 picks should be the first item.
  EXPECT_NEAR(ones / 40000.0, 0.25, 0.01);
}

}  // namespace
}  // namespace mosswork
