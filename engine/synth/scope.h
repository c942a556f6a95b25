#pragma once

// The engine's scope capture: the last 8192 host-rate samples of the layer the
// editor looks at, and the atomic selector of that layer (0 off, 1 layer 1,
// 2 layer 2). Samples and the write position are touched only on the audio
// thread; the selector is the one field another thread may change.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvo {

class ScopeRing {
 public:
  static constexpr std::size_t SIZE = 8192;

  // Appends one sample; a value that is not finite is stored as 0.
  void write(float sample) noexcept {
    samples_[write_pos_ % SIZE] = sample - sample == 0.0f ? sample : 0.0f;
    ++write_pos_;
  }

  // Replaces the source; a different source clears the ring. Answers the old source.
  std::uint8_t exchange_source(std::uint8_t source) noexcept {
    const std::uint8_t old = source_.exchange(source, std::memory_order_relaxed);
    if (old != source) {
      samples_.fill(0.0f);
      write_pos_ = 0;
    }
    return old;
  }

  std::uint8_t source() const noexcept { return source_.load(std::memory_order_relaxed); }
  std::uint64_t write_position() const noexcept { return write_pos_; }
  float at(std::uint64_t position) const noexcept { return samples_[position % SIZE]; }

 private:
  std::array<float, SIZE> samples_{};
  std::uint64_t write_pos_ = 0;
  std::atomic<std::uint8_t> source_{0};
};

}  // namespace korvo
