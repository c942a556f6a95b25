/*
 * Holds a fixed array of atomics, zeroed when it is made, and routes each single-word operation
 * through at(), which ends the process with a message on a bad index. Loads acquire, stores
 * release and read-modify-writes use acq_rel, so a reader that sees a word also sees the stores
 * made before it.
 */
#include "mosswork-bridge/words.h"

#include <string>

#include "support/fatal.h"

namespace mosswork {

namespace {

[[noreturn]] void index_fault(std::size_t i, std::size_t len) noexcept {
  fatal("word index " + std::to_string(i) + " is out of range for " + std::to_string(len) + " words");
}

}  // namespace

Words::Words(std::size_t len) : words_(std::make_unique<std::atomic<std::uint32_t>[]>(len)), len_(len) {}

// at() is const so that load and load_range can share it. The atomics sit behind the unique_ptr,
// so a const Words can still hand out a writable reference.
std::atomic<std::uint32_t>& Words::at(std::size_t i) const noexcept {
  if (i >= len_) index_fault(i, len_);
  return words_[i];
}

std::uint32_t Words::load(std::size_t i) const noexcept { return at(i).load(std::memory_order_acquire); }

void Words::store(std::size_t i, std::uint32_t v) noexcept { at(i).store(v, std::memory_order_release); }

std::uint32_t Words::swap(std::size_t i, std::uint32_t v) noexcept {
  return at(i).exchange(v, std::memory_order_acq_rel);
}

std::uint32_t Words::fetch_or(std::size_t i, std::uint32_t bits) noexcept {
  return at(i).fetch_or(bits, std::memory_order_acq_rel);
}

std::uint32_t Words::fetch_add(std::size_t i, std::uint32_t v) noexcept {
  return at(i).fetch_add(v, std::memory_order_acq_rel);
}

// If the store fails, compare_exchange_strong writes the current word into seen. If it succeeds,
// seen still equals expected. Either way it is the old word. The strong form never fails without a
// real mismatch.
Words::Exchange Words::compare_exchange(std::size_t i, std::uint32_t expected, std::uint32_t desired) noexcept {
  std::uint32_t seen = expected;
  const bool stored = at(i).compare_exchange_strong(seen, desired, std::memory_order_acq_rel,
                                                    std::memory_order_acquire);
  return {seen, stored};
}

// When compare_exchange_weak fails, it reloads old. The loop ends when v goes in or the word is
// already at least v. With a word of 5 and v = 3, nothing is stored and 5 comes back.
std::uint32_t Words::fetch_max(std::size_t i, std::uint32_t v) noexcept {
  std::atomic<std::uint32_t>& word = at(i);
  std::uint32_t old = word.load(std::memory_order_acquire);
  while (old < v && !word.compare_exchange_weak(old, v, std::memory_order_acq_rel, std::memory_order_acquire)) {
  }
  return old;
}

void Words::load_range(std::size_t start, std::span<std::uint32_t> out) const noexcept {
  if (out.empty()) return;
  // Test the first index past the bank (also when start + k would wrap).
  if (start >= len_) index_fault(start, len_);
  // This runs after the first check, so len_ - start cannot underflow. With len 4, start 3 and two
  // words, 2 > 1, and the fault names index 4. Once the range is proven, the loop reads words_
  // directly, without at().
  if (out.size() > len_ - start) index_fault(len_, len_);
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = words_[start + k].load(std::memory_order_acquire);
}

// Shared ownership lets writer and reader each hold the bank until the last of them lets go.
SharedWords make_words(std::size_t len) { return std::make_shared<Words>(len); }

}  // namespace mosswork
