#pragma once

// Where the user's presets live on this machine.

#include <filesystem>
#include <optional>
#include <string_view>

namespace mosswork {

// The user preset folder for an APPDATA value: APPDATA / vendor / product / "Presets",
// or nothing when the value is absent, empty or not an absolute path.
std::optional<std::filesystem::path> user_presets_folder(const std::optional<std::filesystem::path>& appdata,
                                                         std::string_view vendor, std::string_view product);

// The APPDATA environment value (read through the wide API on Windows), or nothing.
std::optional<std::filesystem::path> read_appdata();

}  // namespace mosswork
