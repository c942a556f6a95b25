#pragma once

// A power-of-two ring whose write position is the most recently written slot.
// Clearing is lazy: it only forgets how many slots are live, and slots older
// than those read as silence. The delay's rings (16 MiB each at 768 kHz) and
// the reverb's (4 MiB) are too large to sweep in one sample call when a unit is
// turned on or reset.

#include <cstdint>
#include <vector>

namespace korvo {

template <typename Slot>
struct LazyRing {
  std::vector<Slot> ring;
  std::uint32_t length = 0;
  std::uint32_t mask = 0;
  std::uint32_t write_pos = 0;
  std::uint32_t live = 0;  // slots written since the last clear, up to length

  explicit LazyRing(std::uint32_t power_of_two_length)
      : ring(power_of_two_length, Slot{}), length(power_of_two_length), mask(power_of_two_length - 1) {}

  // The next slot, now the most recently written one, for the caller to fill.
  Slot& advance() noexcept {
    write_pos = (write_pos + 1) & mask;
    if (live < length) ++live;
    return ring[write_pos];
  }

  void push(const Slot& x) noexcept { advance() = x; }

  // The slot `back` slots before the most recently written one (0 = newest);
  // silence where nothing was written since the last clear.
  const Slot& at(std::uint32_t back) const noexcept { return back < live ? ring[(write_pos - back) & mask] : SILENCE; }

  // Forgets every slot without touching the memory.
  void clear() noexcept {
    write_pos = 0;
    live = 0;
  }

  static constexpr Slot SILENCE{};
};

}  // namespace korvo
