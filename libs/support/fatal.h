#pragma once

#include <string_view>

namespace mosswork {

// Stops the process for a broken invariant or a broken static description.
// Writes one line to stderr and aborts. Only code paths that no host or user
// input can reach may call this.
[[noreturn]] void fatal(std::string_view message) noexcept;

}  // namespace mosswork
