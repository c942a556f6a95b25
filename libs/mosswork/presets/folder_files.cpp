/*
 * Maps preset and folder names to the file names the folder store keeps on disk, and reads
 * directory entries back into names. An entry can be a listable preset, the leftover of a
 * case-only rename, or a save's temporary file. Each classification needs name_exact and a name
 * that passes the exact name rules.
 */
#include "mosswork/presets/folder_files.h"

#include "mosswork/presets/names.h"

namespace mosswork::folder_files {
namespace {

constexpr std::string_view RENAMING_SUFFIX = ".renaming";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

// The text between a leading full stop and `suffix`, or nothing.
std::optional<std::string_view> hidden_stem(std::string_view name, std::string_view suffix) {
  // The name must be longer than the suffix plus the full stop, so no empty stem comes back. For
  // example, ".a.tmp" gives "a", while "..tmp" gives nothing.
  if (name.size() <= suffix.size() + 1 || name.front() != '.' || !name.ends_with(suffix)) return std::nullopt;
  return name.substr(1, name.size() - suffix.size() - 1);
}

}  // namespace

std::string preset_file_name(std::string_view name) { return std::string(name) + std::string(PRESET_EXTENSION); }

std::string renaming_name(std::string_view name) { return "." + std::string(name) + std::string(RENAMING_SUFFIX); }

std::optional<std::string> listed_stem(const DirEntry& entry) {
  if (!entry.name_exact || !entry.name.ends_with(PRESET_EXTENSION)) return std::nullopt;
  // "Bass.preset" gives the stem "Bass". That stem must pass the preset name rules unchanged to be
  // shown.
  const std::string_view stem = std::string_view(entry.name).substr(0, entry.name.size() - PRESET_EXTENSION.size());
  if (!is_exact_preset_name(stem)) return std::nullopt;
  return std::string(stem);
}

std::optional<std::string> renamed_name(const DirEntry& entry) {
  if (!entry.name_exact) return std::nullopt;
  const auto stem = hidden_stem(entry.name, RENAMING_SUFFIX);
  if (!stem) return std::nullopt;
  // renaming_name serves both presets and folders, so a directory's stem is judged by the folder
  // rules and anything else by the preset rules.
  const bool valid = entry.kind == EntryKind::directory ? is_exact_folder_name(*stem) : is_exact_preset_name(*stem);
  if (!valid) return std::nullopt;
  return std::string(*stem);
}

bool is_save_temporary(const DirEntry& entry) {
  if (entry.kind != EntryKind::file) return false;
  const auto stem = hidden_stem(entry.name, TEMPORARY_SUFFIX);
  // The stem of ".{name}.preset.tmp" is "{name}.preset". It must itself be a listable preset file
  // name, with the entry's name_exact and kind carried over.
  return stem && listed_stem({std::string(*stem), entry.name_exact, entry.kind}).has_value();
}

}  // namespace mosswork::folder_files
