#pragma once

// Preset and folder names: which are valid, the messages for those that are
// not, their display text and their order. Names end up as file and folder
// names, so they are outside input; every store and dialog shares these rules.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mosswork {

// The root folder's display name; no folder may bear it.
inline constexpr std::string_view ROOT_FOLDER_NAME = "Uncategorised";

// A user preset: its name and its folder (absent = the root).
struct PresetRef {
  std::string name;
  std::optional<std::string> folder;

  // "{folder}/{name}", or the bare name in the root.
  std::string display() const;
  friend bool operator==(const PresetRef&, const PresetRef&) = default;
};

// One folder of a store's list: its preset names in name order.
struct PresetFolder {
  std::vector<std::string> names;
  std::optional<std::string> folder;  // absent for the root
  friend bool operator==(const PresetFolder&, const PresetFolder&) = default;
};

// The trimmed name, or why it cannot be a preset name. Besides an empty name,
// "/", "\", ":", control characters and a leading dot, names Windows cannot
// hold are refused on every target (so both builds list the same presets):
// the characters < > " | ? *, device names such as CON or com1.x, invalid
// UTF-8 and names too long for a file name with its extensions.
std::expected<std::string, std::string> check_preset_name(std::string_view text);

// The same rules for folders with the folder wording; also refuses the
// root's name in any ASCII letter case and a trailing dot.
std::expected<std::string, std::string> check_folder_name(std::string_view text);

// Whether the text passes the check unchanged (as a listed name must), without
// building a message.
bool is_exact_preset_name(std::string_view text);
bool is_exact_folder_name(std::string_view text);

// The ref with both parts trimmed and accepted; the folder is judged first.
std::expected<PresetRef, std::string> check_preset_ref(const PresetRef& ref);

// Name order: full Unicode lower case compared byte by byte, then the texts
// as they are (so "Bass" < "bass" < "Bass 2").
bool cmp_preset_names(std::string_view a, std::string_view b);
// The root first, then named folders in name order.
bool cmp_preset_folders(const PresetFolder& a, const PresetFolder& b);
// Stable sort in name order (lower-cases each name once).
void sort_preset_names(std::vector<std::string>& names);

// "New Folder {n}" when no existing (lower-cased) name equals its lower case.
std::optional<std::string> unused_folder_name(std::span<const std::string> existing_lower, std::uint64_t n);
// The name the next new folder gets: "New Folder" when free, else the first
// free "New Folder {n}" for n = 2 up to the folder count plus one.
std::string next_new_folder_name(std::span<const PresetFolder> folders);

// When Windows would take `name` for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// with or without an extension): the length of the device part at its start.
std::optional<std::size_t> device_name_length(std::string_view name);

// True for a file name ending in ".preset" or ".presetbank" in any letter case.
bool is_preset_file(std::string_view file_name);

}  // namespace mosswork
