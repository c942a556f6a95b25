#pragma once

// How the folder store names what it keeps on disk. A preset is "{name}.preset"
// and a folder is "{folder}". While it changes them it uses hidden names, which
// no listing shows as presets or folders (they begin with a full stop):
//   ".{name}.preset.tmp"  a save's new text before it is renamed over the preset
//                         (the temporary file of `write_replacing`);
//   ".{name}.renaming"    a preset file or a folder between its two names in a
//                         rename that changes only letter case. It is 10 bytes
//                         longer than the name, within the 12 the name rules keep
//                         free, so it fits wherever the name does.

#include <optional>
#include <string>
#include <string_view>

#include "mosswork-files/file_layer.h"

namespace mosswork::folder_files {

inline constexpr std::string_view PRESET_EXTENSION = ".preset";

std::string preset_file_name(std::string_view name);
std::string renaming_name(std::string_view name);

// The preset name a directory entry stands for, when `list` would show it.
std::optional<std::string> listed_stem(const DirEntry& entry);
// The name a ".{name}.renaming" entry was on its way to, when it is a valid name.
std::optional<std::string> renamed_name(const DirEntry& entry);
// True for a save's temporary file of a valid preset name.
bool is_save_temporary(const DirEntry& entry);

}  // namespace mosswork::folder_files
