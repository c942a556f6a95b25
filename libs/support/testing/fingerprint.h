#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace mosswork::testing {

// 64-bit FNV-1a over the bytes of values: one number that changes with any bit
// of them. Tests that must give the same bits on every build compare it with one
// committed constant in each build's run.
class Fingerprint {
 public:
  template <typename T>
    requires std::is_trivially_copyable_v<T>
  void add(const T& value) noexcept {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ull;
  }
  template <typename T>
  void add(std::span<const T> values) noexcept {
    for (const T& v : values) add(v);
  }
  std::uint64_t value() const noexcept { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace mosswork::testing
