#pragma once

// A bank of shared atomic 32-bit words: the only memory the audio side's
// telemetry writer and the editor's reader share. Floats travel as their bit
// patterns. Every operation that names an index checks it; an index at or
// beyond the length is a broken invariant (fatal), never undefined behaviour.
// No operation locks or waits.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mosswork {

class Words {
 public:
  struct Exchange {
    std::uint32_t old;  // the word before the operation
    bool stored;        // whether the new value went in
  };

  // `len` words, all 0.
  explicit Words(std::size_t len);
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;

  std::size_t len() const noexcept { return len_; }
  bool is_empty() const noexcept { return len_ == 0; }

  std::uint32_t load(std::size_t i) const noexcept;
  void store(std::size_t i, std::uint32_t v) noexcept;
  // Stores v, answers the old word.
  std::uint32_t swap(std::size_t i, std::uint32_t v) noexcept;
  // ORs bits in, answers the old word.
  std::uint32_t fetch_or(std::size_t i, std::uint32_t bits) noexcept;
  // Wrapping add, answers the old word.
  std::uint32_t fetch_add(std::size_t i, std::uint32_t v) noexcept;
  // Stores desired when the word equals expected.
  Exchange compare_exchange(std::size_t i, std::uint32_t expected, std::uint32_t desired) noexcept;
  // Stores the unsigned maximum of the word and v, answers the old word. For
  // non-negative floats the unsigned maximum of the bits is the float maximum.
  std::uint32_t fetch_max(std::size_t i, std::uint32_t v) noexcept;
  // out[k] = word start + k for every k.
  void load_range(std::size_t start, std::span<std::uint32_t> out) const noexcept;

 private:
  std::atomic<std::uint32_t>& at(std::size_t i) const noexcept;

  std::unique_ptr<std::atomic<std::uint32_t>[]> words_;
  std::size_t len_;
};

// Words are shared by reference count between one writer and one reader.
using SharedWords = std::shared_ptr<Words>;

SharedWords make_words(std::size_t len);

}  // namespace mosswork
