#include "tarvik-dsp/xorshift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace tarvik::dsp {
namespace {

// The analog character one oscillator lane draws: four draws mapped to levels.
struct Character {
  float h2, h3, h5, dc;
};

Character draw_character(std::uint32_t seed, std::uint64_t lane) {
  Xorshift rng(seed, lane);
  const auto unit = [&] { return static_cast<float>(2.0 * rng.next_f64() - 1.0); };
  const float u1 = unit(), u2 = unit(), u3 = unit(), u4 = unit();
  const float sign = u3 < 0.0f ? -1.0f : 1.0f;
  return {sign * std::pow(10.0f, (6.0f * u4 - 50.0f) / 20.0f), std::pow(10.0f, (2.5f * u1 - 35.0f) / 20.0f),
          -std::pow(10.0f, (2.5f * u2 - 45.0f) / 20.0f), 0.002f * sign};
}

TEST(Xorshift, DrawsTheDefaultOscillatorCharacter) {
  // The oscillators' built-in character is what seed 0xD1F70001 draws for lanes 0 to 7.
  const Character expected[8] = {
      {0.004571952f, 0.019145831f, -0.0046324558f, 0.002f},   {0.0045915963f, 0.015328012f, -0.005491443f, 0.002f},
      {0.0026574738f, 0.020613348f, -0.006357314f, 0.002f},   {-0.0027055764f, 0.021280816f, -0.0073281326f, -0.002f},
      {0.0060749655f, 0.01506772f, -0.0058152364f, 0.002f},   {-0.005789921f, 0.021106694f, -0.006747569f, -0.002f},
      {0.0020263225f, 0.014326421f, -0.005311178f, 0.002f},   {-0.004317667f, 0.02090652f, -0.005128282f, -0.002f},
  };
  for (std::uint64_t lane = 0; lane < 8; ++lane) {
    SCOPED_TRACE(lane);
    const Character c = draw_character(0xD1F70001u, lane);
    EXPECT_NEAR(c.h2, expected[lane].h2, 1e-6f * std::fabs(expected[lane].h2) + 1e-9f);
    EXPECT_NEAR(c.h3, expected[lane].h3, 1e-6f * expected[lane].h3);
    EXPECT_NEAR(c.h5, expected[lane].h5, 1e-6f * std::fabs(expected[lane].h5));
    EXPECT_EQ(c.dc, expected[lane].dc);
  }
}

TEST(Xorshift, DrawsAreUniformIn53BitSteps) {
  Xorshift rng(12345u, 3u);
  constexpr int n = 200000;
  int buckets[16] = {};
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = rng.next_f64();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    const double scaled = d * 0x1p53;
    ASSERT_EQ(scaled, std::floor(scaled));  // a whole number of 2^-53 steps
    sum += d;
    ++buckets[static_cast<int>(d * 16.0)];
  }
  EXPECT_NEAR(sum / n, 0.5, 0.005);
  double chi2 = 0.0;
  for (int b : buckets) chi2 += (b - n / 16.0) * (b - n / 16.0) / (n / 16.0);
  EXPECT_LT(chi2, 37.7);  // 15 degrees of freedom, p = 0.001
}

TEST(Xorshift, StreamsAndSeedsGiveDifferentSequences) {
  Xorshift a(7u, 0u), b(7u, 1u), c(8u, 0u);
  int same_ab = 0, same_ac = 0;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.next_f64();
    same_ab += x == b.next_f64();
    same_ac += x == c.next_f64();
  }
  EXPECT_EQ(same_ab, 0);
  EXPECT_EQ(same_ac, 0);
  // The same pair always gives the same sequence.
  Xorshift d(7u, 1u), e(7u, 1u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(d.next_f64(), e.next_f64());
}

TEST(Xorshift, StepMatchesTheSharedGeneratorStep) {
  // The step the preset helpers share: x ^= x >> 12, x ^= x << 25, x ^= x >> 27,
  // output x * 0x2545F4914F6CDD1D; the draw keeps the output's top 53 bits.
  std::uint64_t state = xorshift_mix(99u, 5u);
  Xorshift rng(99u, 5u);
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t out = xorshift_star_step(state);
    EXPECT_EQ(rng.next_f64(), static_cast<double>(out >> 11) * 0x1p-53);
    EXPECT_EQ(rng.state(), state);
  }
  // Known first output for state 1.
  std::uint64_t one = 1;
  EXPECT_EQ(xorshift_star_step(one), 0x47E4CE4B896CDD1Dull);
}

// Multiplicative inverse of an odd number modulo 2^64 (Newton's iteration).
constexpr std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

TEST(Xorshift, NoOscillatorSeedMixesToZero) {
  // seed · K1 + stream · K2 + 1 = 0 has exactly one 64-bit seed per stream; for
  // the eight lane streams it lies beyond 32 bits, so seeding a lane never fails.
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0x632BE59BD9B4E019ull;
  for (std::uint64_t stream = 0; stream < 8; ++stream) {
    const std::uint64_t seed = (0 - (stream * k2 + 1)) * inverse(k1);
    ASSERT_EQ(seed * k1 + stream * k2 + 1, 0u);
    EXPECT_GT(seed, 0xFFFFFFFFull) << stream;
  }
}

#if GTEST_HAS_DEATH_TEST
TEST(XorshiftDeathTest, ZeroStateIsRefused) {
  // Only a pair no caller uses reaches it: seed 0 with the stream that cancels the + 1.
  constexpr std::uint64_t k2 = 0x632BE59BD9B4E019ull;
  const std::uint64_t stream = (0 - std::uint64_t{1}) * inverse(k2);
  ASSERT_EQ(xorshift_mix(0u, stream), 0u);
  EXPECT_DEATH(Xorshift(0u, stream), "xorshift needs a non-zero seed");
}
#endif

}  // namespace
}  // namespace tarvik::dsp
