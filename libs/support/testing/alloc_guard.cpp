#include "support/testing/alloc_guard.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t g_allocations = 0;
thread_local bool g_guard_active = false;
// Written by every thread that allocates.
std::atomic<bool> g_replacement_seen{false};

void* counted_allocate(std::size_t size, std::size_t alignment) {
  if (g_guard_active) ++g_allocations;
  g_replacement_seen.store(true, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
#if defined(_WIN32)
    p = _aligned_malloc(size, alignment);
#else
    if (posix_memalign(&p, alignment, size) != 0) p = nullptr;
#endif
  }
  return p;
}

void counted_free(void* p, std::size_t alignment) noexcept {
  if (p == nullptr) return;
#if defined(_WIN32)
  if (alignment > alignof(std::max_align_t)) {
    _aligned_free(p);
    return;
  }
#else
  (void)alignment;
#endif
  std::free(p);
}

}  // namespace

namespace mosswork::testing {

AllocationGuard::AllocationGuard() noexcept : start_(g_allocations), outer_active_(g_guard_active) {
  g_guard_active = true;
}

AllocationGuard::~AllocationGuard() { g_guard_active = outer_active_; }

std::size_t AllocationGuard::allocations() const noexcept { return g_allocations - start_; }

bool allocation_counting_active() noexcept {
  // Make sure at least one allocation went through the replacement.
  delete new int(0);
  return g_replacement_seen.load(std::memory_order_relaxed);
}

}  // namespace mosswork::testing

// Global replacements: every form funnels into the counter.
void* operator new(std::size_t size) {
  if (void* p = counted_allocate(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted_allocate(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t al) {
  if (void* p = counted_allocate(size, static_cast<std::size_t>(al))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) {
  if (void* p = counted_allocate(size, static_cast<std::size_t>(al))) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { counted_free(p, 0); }
void operator delete[](void* p) noexcept { counted_free(p, 0); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p, 0); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p, 0); }
void operator delete(void* p, std::align_val_t al) noexcept { counted_free(p, static_cast<std::size_t>(al)); }
void operator delete[](void* p, std::align_val_t al) noexcept { counted_free(p, static_cast<std::size_t>(al)); }
void operator delete(void* p, std::size_t, std::align_val_t al) noexcept {
  counted_free(p, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::size_t, std::align_val_t al) noexcept {
  counted_free(p, static_cast<std::size_t>(al));
}
