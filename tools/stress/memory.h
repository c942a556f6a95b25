#pragma once

#include <cstdint>

namespace korvo::stress {

// The process's resident memory in KiB (0 where it cannot be read).
std::uint64_t resident_kib();

}  // namespace korvo::stress
