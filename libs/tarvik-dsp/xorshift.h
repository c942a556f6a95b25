#pragma once

// The 64-bit xorshift* generator (shifts 12, 25, 27; output word multiplied by
// 0x2545F4914F6CDD1D) that draws the oscillators' analog character. The preset
// helpers and the random patch generator use the same step through
// xorshift_star_step. The engine's noise, drift and sample-and-hold sources use
// the plain xorshift step below.

#include <cstdint>

namespace tarvik::dsp {

// One xorshift* step on `state`; returns the output word.
constexpr std::uint64_t xorshift_star_step(std::uint64_t& state) noexcept {
  std::uint64_t x = state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  state = x;
  return x * 0x2545F4914F6CDD1Dull;
}

// The state a (seed, stream) pair mixes to. No 32-bit seed with a stream index
// 0 to 7 (the oscillator lanes) mixes to zero.
constexpr std::uint64_t xorshift_mix(std::uint32_t seed, std::uint64_t stream) noexcept {
  return static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + stream * 0x632BE59BD9B4E019ull + 1u;
}

// One step of the plain 64-bit xorshift generator (shifts 13, 7, 17) behind the
// engine's noise and random sources; returns the new state.
constexpr std::uint64_t xorshift64_step(std::uint64_t& state) noexcept {
  std::uint64_t x = state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state = x;
  return x;
}

// A generator word as a number in [-1, 1]: the word read as a signed 64-bit
// integer, times 2^-63.
constexpr float signed_unit(std::uint64_t x) noexcept {
  return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(x)) * 0x1p-63);
}

class Xorshift {
 public:
  // Seeds from fixed, built-in values only (never from host or user input): a pair
  // that mixes to a zero state is a broken invariant and stops the process with
  // "xorshift needs a non-zero seed".
  Xorshift(std::uint32_t seed, std::uint64_t stream) noexcept;

  // Steps, then returns the top 53 bits of the output word as a double in [0, 1).
  double next_f64() noexcept {
    return static_cast<double>(xorshift_star_step(state_) >> 11) * 0x1p-53;
  }

  std::uint64_t state() const noexcept { return state_; }

 private:
  std::uint64_t state_;
};

}  // namespace tarvik::dsp
