#pragma once

// The engine's meter block: nine 32-bit words holding floats, raised and
// lowered by compare-exchange loops on the audio thread and read-and-reset
// by the runtime after each process call.
//
//   0, 1  layer 1 peaks        2, 3  layer 2 peaks
//   4, 5  effects chain input  6, 7  after the dynamics unit
//   8     lowest dynamics gain in dB (a minimum)

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "support/fatal.h"

namespace korvo {

class MeterWords {
 public:
  static constexpr std::size_t COUNT = 9;
  static constexpr std::size_t FX_IN_LEFT = 4;
  static constexpr std::size_t FX_IN_RIGHT = 5;
  static constexpr std::size_t DYN_OUT_LEFT = 6;
  static constexpr std::size_t DYN_OUT_RIGHT = 7;
  static constexpr std::size_t DYN_GAIN = 8;

  // Atomic maximum; only finite values above 0 are offered.
  void raise(std::size_t index, float value) noexcept {
    if (!(std::isfinite(value) && value > 0.0f)) return;
    auto& word = at(index);
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    while (value > std::bit_cast<float>(seen)) {
      if (word.compare_exchange_weak(seen, std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed)) return;
    }
  }

  // Atomic minimum; only finite values below 0 are offered.
  void lower(std::size_t index, float value) noexcept {
    if (!(std::isfinite(value) && value < 0.0f)) return;
    auto& word = at(index);
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    while (value < std::bit_cast<float>(seen)) {
      if (word.compare_exchange_weak(seen, std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed)) return;
    }
  }

  // Reads a word and resets it to 0 in one exchange.
  float take(std::size_t index) noexcept {
    return std::bit_cast<float>(at(index).exchange(0, std::memory_order_relaxed));
  }

  float load(std::size_t index) const noexcept {
    return std::bit_cast<float>(at(index).load(std::memory_order_relaxed));
  }

  // Plain stores of 0 into every word.
  void clear() noexcept {
    for (auto& w : words_) w.store(0, std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint32_t>& at(std::size_t index) noexcept {
    if (index >= COUNT) mosswork::fatal("meter word index out of range");
    return words_[index];
  }
  const std::atomic<std::uint32_t>& at(std::size_t index) const noexcept {
    if (index >= COUNT) mosswork::fatal("meter word index out of range");
    return words_[index];
  }

  std::array<std::atomic<std::uint32_t>, COUNT> words_{};
};

}  // namespace korvo
