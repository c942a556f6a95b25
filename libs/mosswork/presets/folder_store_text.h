#pragma once

// The folder store's messages, and the one check every changing call makes on a ref.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "mosswork-files/file_layer.h"
#include "mosswork/presets/names.h"

namespace mosswork::folder_text {

// "{path}: {error}", for a refused file-system call.
std::unexpected<std::string> fs_failure(const FsPath& path, const std::string& error);
std::unexpected<std::string> no_preset(const PresetRef& ref);
std::string no_folder_text(std::string_view name);
// A preset or folder whose path would pass `limit`.
std::string too_long_text(std::string_view display, std::size_t limit);
// Why a preset cannot take a name held by something of `kind`, or nothing when a
// save may (nothing there, or a file).
std::optional<std::string> taken_text(const PresetRef& ref, EntryKind kind);

// A ref the changing calls act on must be exactly what `list` shows.
std::expected<PresetRef, std::string> listed_ref(const PresetRef& ref);

}  // namespace mosswork::folder_text
