/*
 * Checks Words on its own: zeroed construction, the old values answered by read-modify-write
 * calls, unsigned fetch_max, range loads, and the fatal message given for each bad index.
 */
#include "mosswork-bridge/words.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace mosswork {
namespace {

TEST(Words, StartZeroAndAnswerTheirLength) {
  Words words(5);
  EXPECT_EQ(words.len(), 5u);
  EXPECT_FALSE(words.is_empty());
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(words.load(i), 0u);
  EXPECT_TRUE(Words(0).is_empty());
}

TEST(Words, ReadModifyWriteOperationsAnswerTheOldWord) {
  Words w(4);
  w.store(0, 7);
  EXPECT_EQ(w.swap(0, 9), 7u);
  EXPECT_EQ(w.load(0), 9u);

  // 0b0101 | 0b0011 = 0b0111, and each call answers the word as it was before.
  EXPECT_EQ(w.fetch_or(1, 0b0101), 0u);
  EXPECT_EQ(w.fetch_or(1, 0b0011), 0b0101u);
  EXPECT_EQ(w.load(1), 0b0111u);

  w.store(2, 0xFFFF'FFFEu);
  // 0xFFFFFFFE + 3 overflows 32 bits and leaves 1.
  EXPECT_EQ(w.fetch_add(2, 3), 0xFFFF'FFFEu);
  EXPECT_EQ(w.load(2), 1u) << "fetch_add wraps";

  // On a miss, old is the current word (0), not the expected 5, and nothing is stored.
  auto miss = w.compare_exchange(3, 5, 6);
  EXPECT_FALSE(miss.stored);
  EXPECT_EQ(miss.old, 0u);
  EXPECT_EQ(w.load(3), 0u);
  auto hit = w.compare_exchange(3, 0, 6);
  EXPECT_TRUE(hit.stored);
  EXPECT_EQ(hit.old, 0u);
  EXPECT_EQ(w.load(3), 6u);
}

// 0x80000000 beats 5 because the comparison is unsigned. For floats, 1e-30 has a smaller bit
// pattern than 0.25, so the maximum ends at 3.0.
TEST(Words, FetchMaxIsAnUnsignedMaximumThatOrdersNonNegativeFloats) {
  Words w(1);
  struct Step {
    std::uint32_t v, old, after;
  };
  const Step steps[] = {
      {5, 0, 5},
      {3, 5, 5},
      {0x8000'0000u, 5, 0x8000'0000u},  // unsigned, not signed
      {7, 0x8000'0000u, 0x8000'0000u},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(w.fetch_max(0, s.v), s.old);
    EXPECT_EQ(w.load(0), s.after);
  }
  w.store(0, 0);
  for (float f : {0.25f, 1.5f, 0.75f, 1e-30f, 3.0f, 2.9f}) w.fetch_max(0, std::bit_cast<std::uint32_t>(f));
  EXPECT_EQ(std::bit_cast<float>(w.load(0)), 3.0f);
}

TEST(Words, LoadRangeCopiesConsecutiveWords) {
  Words w(6);
  for (std::uint32_t i = 0; i < 6; ++i) w.store(i, 100 + i);
  std::array<std::uint32_t, 3> out{};
  w.load_range(2, out);
  EXPECT_EQ(out, (std::array<std::uint32_t, 3>{102, 103, 104}));
  // Start 6 equals the length, but an empty span checks no index.
  w.load_range(6, std::span<std::uint32_t>{});  // an empty range names no index
}

using WordsDeathTest = ::testing::Test;

TEST(WordsDeathTest, EveryIndexIsChecked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Words w(4);
  std::array<std::uint32_t, 2> two{};
  EXPECT_DEATH(w.load(4), "word index 4 is out of range for 4 words");
  EXPECT_DEATH(w.fetch_max(9, 1), "word index 9 is out of range");
  // Start 3 is inside the bank, but two words would need index 4.
  EXPECT_DEATH(w.load_range(3, two), "out of range for 4 words");
  // Here start + 2 would wrap around to a small number, and the call must still fault.
  EXPECT_DEATH(w.load_range(std::numeric_limits<std::size_t>::max(), two), "out of range for 4 words");
}

}  // namespace
}  // namespace mosswork
