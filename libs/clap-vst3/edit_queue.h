#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace mosswork::vst3 {

// Parameter edits the plug-in reported during processing, on their way from
// the audio thread to the host's begin/perform/end edit calls on the UI
// thread. Single producer, single consumer, never waits; a full queue drops
// the newest edit and counts it.
class EditQueue {
 public:
  enum class Kind : std::uint8_t { Begin, Perform, End };
  struct Edit {
    Kind kind;
    std::uint32_t param_id;
    double normalized;
  };
  static constexpr std::uint32_t CAPACITY = 4096;  // a power of two

  bool push(const Edit& edit) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == CAPACITY) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    slots_[tail & (CAPACITY - 1)] = edit;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  bool pop(Edit& out) {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    out = slots_[head & (CAPACITY - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  std::uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::array<Edit, CAPACITY> slots_{};
  std::atomic<std::uint32_t> head_{0};
  std::atomic<std::uint32_t> tail_{0};
  std::atomic<std::uint32_t> dropped_{0};
};

}  // namespace mosswork::vst3
