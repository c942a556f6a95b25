#include "tools/stress/memory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVO_STRESS_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVO_STRESS_SANITIZER_HEAP 1
#endif
#endif

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>

#include <array>
#else
#include <unistd.h>

#include <fstream>
#endif

#if defined(KORVO_STRESS_SANITIZER_HEAP)
#include <cstddef>
// The sanitizer runtimes export it; not every compiler ships the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvo::stress {

std::uint64_t resident_kib() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
#else
  std::ifstream statm("/proc/self/statm");
  std::uint64_t total = 0, resident = 0;
  if (!(statm >> total >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
#endif
}

std::optional<std::uint64_t> heap_in_use_kib() {
#if defined(KORVO_STRESS_SANITIZER_HEAP)
  // A sanitizer's allocator replaces the C library's, whose counts then stay empty.
  return __sanitizer_get_current_allocated_bytes() / 1024;
#elif defined(__GLIBC__)
  // Small blocks in the arenas plus the large ones given their own mappings.
  const struct mallinfo2 info = mallinfo2();
  return (info.uordblks + info.hblkhd) / 1024;
#elif defined(_WIN32)
  // The busy blocks of every heap of the process, the C runtime's among them.
  std::array<HANDLE, 64> heaps{};
  const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count == 0 || count > heaps.size()) return std::nullopt;
  std::uint64_t bytes = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) return std::nullopt;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return bytes / 1024;
#else
  return std::nullopt;
#endif
}

MemorySample sample_memory() { return {resident_kib(), heap_in_use_kib()}; }

}  // namespace korvo::stress
