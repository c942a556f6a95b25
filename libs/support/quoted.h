#pragma once

// A name inside double quotes, as messages show names: curly quotes in what the editor
// says to the user, straight ones in the preset reader's and the folder store's own
// messages.

#include <string>
#include <string_view>

namespace mosswork {

inline std::string curly_quoted(std::string_view text) { return "\u201c" + std::string(text) + "\u201d"; }
inline std::string straight_quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace mosswork
