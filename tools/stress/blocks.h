#pragma once

// Random blocks a careful host would send: a size from 0 to the maximum (a new
// one every call), and notes and parameter changes in time order inside it.
// The events live in a fixed array, so making a block never allocates.

#include <array>
#include <cstdint>
#include <random>
#include <span>

#include "tools/stress/target.h"

namespace korvo::stress {

class BlockMaker {
 public:
  BlockMaker(std::uint64_t seed, std::uint32_t param_count) : rng_(seed), param_count_(param_count) {}

  BlockSpec legal(std::uint32_t max_frames);
  // Parameter changes at time 0, legal values.
  std::span<const StressEvent> legal_changes(std::size_t count);

  std::uint32_t uniform(std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng_);
  }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  bool chance(std::uint32_t one_in) { return uniform(1, one_in) == 1; }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
  std::uint32_t param_count_;
  std::array<StressEvent, MAX_BLOCK_EVENTS> events_{};
};

}  // namespace korvo::stress
