#pragma once

#include <cstdint>
#include <optional>

namespace korvo::stress {

// The process's resident memory in KiB (0 where it cannot be read).
std::uint64_t resident_kib();

// What the program holds on the heap in KiB: blocks handed out and not yet given
// back. Unlike resident memory it leaves out the allocator's free lists, its
// per-thread arenas and their fragmentation, so it tells a leak from the
// allocator's own way of keeping pages. Unknown where the allocator does not say.
std::optional<std::uint64_t> heap_in_use_kib();

// Both, taken at one moment.
struct MemorySample {
  std::uint64_t resident_kib = 0;
  std::optional<std::uint64_t> heap_kib;
};
MemorySample sample_memory();

}  // namespace korvo::stress
