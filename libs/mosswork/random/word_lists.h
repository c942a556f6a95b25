#pragma once

// The vocabulary of random patch names. Alphabetical, distinct, capitalised,
// at most nine letters each. The counts are part of the behaviour: names are
// drawn by index modulo the list length, so changing a count renames every
// random patch.

#include <array>
#include <cstddef>
#include <string_view>

namespace mosswork {

inline constexpr std::size_t RANDOM_ADJECTIVE_COUNT = 824;
inline constexpr std::size_t RANDOM_NOUN_COUNT = 193;

extern const std::array<std::string_view, RANDOM_ADJECTIVE_COUNT> RANDOM_ADJECTIVES;
extern const std::array<std::string_view, RANDOM_NOUN_COUNT> RANDOM_NOUNS;

}  // namespace mosswork
