/*
 * Keeps presets in a map from folder, with the root as nullopt, to a map from name to text. Writes
 * pass through check_preset_ref or the folder checks and so store trimmed names, while load,
 * occupant and remove look names up exactly as given. rename and move_to both end in move_by_copy,
 * which checks the target is free, loads, saves under the new ref and then removes the old one.
 */
#include "mosswork/presets/memory_store.h"

#include <algorithm>

namespace mosswork {
namespace {

std::string no_folder(const std::string& name) { return "no folder \"" + name + "\""; }
std::string folder_exists(const std::string& name) { return "a folder called \"" + name + "\" already exists"; }

}  // namespace

// Creating the root entry up front makes list report the root even when it holds nothing.
MemoryPresetStore::MemoryPresetStore() { folders_[std::nullopt]; }

std::vector<PresetFolder> MemoryPresetStore::list() {
  std::vector<PresetFolder> out;
  for (const auto& [folder, presets] : folders_) {
    PresetFolder entry{{}, folder};
    for (const auto& [name, text] : presets) entry.names.push_back(name);
    sort_preset_names(entry.names);
    out.push_back(std::move(entry));
  }
  // The maps order by raw bytes, so names are sorted again and folders re-sorted to put the root
  // first and named folders in name order.
  std::stable_sort(out.begin(), out.end(), cmp_preset_folders);
  return out;
}

LoadResult MemoryPresetStore::load(const PresetRef& ref) {
  const auto folder = folders_.find(ref.folder);
  // A missing folder and a missing name give the same empty LoadFailure.
  if (folder == folders_.end()) return std::unexpected(LoadFailure{});
  const auto preset = folder->second.find(ref.name);
  if (preset == folder->second.end()) return std::unexpected(LoadFailure{});
  return preset->second;
}

Occupant MemoryPresetStore::occupant(const PresetRef& ref) {
  const auto folder = folders_.find(ref.folder);
  // Only saved presets occupy a place here; there are no other files to report.
  return folder != folders_.end() && folder->second.contains(ref.name) ? Occupant::file : Occupant::none;
}

StoreResult MemoryPresetStore::save(const PresetRef& ref, const std::string& text) {
  auto checked = check_preset_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // operator[] makes the folder when it is absent, so saving into a folder never created creates
  // it; a text already under the name is replaced.
  folders_[checked->folder][checked->name] = text;
  return {};
}

StoreResult MemoryPresetStore::remove(const PresetRef& ref) {
  const auto folder = folders_.find(ref.folder);
  if (folder == folders_.end() || folder->second.erase(ref.name) == 0) {
    return std::unexpected("no preset \"" + ref.display() + "\"");
  }
  return {};
}

StoreResult MemoryPresetStore::create_folder(const std::string& name) {
  auto checked = check_folder_name(name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // The duplicate check is exact, so "pads" can be created beside "Pads".
  if (folders_.contains(*checked)) return std::unexpected(folder_exists(*checked));
  folders_[*checked];
  return {};
}

StoreResult MemoryPresetStore::rename_folder(const std::string& old_name, const std::string& new_name) {
  auto checked = check_folder_name(new_name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // The old name is looked up unchecked and can only match a named folder, never the root.
  const auto old_entry = folders_.find(old_name);
  if (old_entry == folders_.end()) return std::unexpected(no_folder(old_name));
  // Renaming to the same checked name succeeds unchanged; a name differing only in letter case is
  // moved like any other.
  if (old_name == *checked) return {};
  if (folders_.contains(*checked)) return std::unexpected(folder_exists(*checked));
  auto presets = std::move(old_entry->second);
  folders_.erase(old_entry);
  folders_[*checked] = std::move(presets);
  return {};
}

StoreResult MemoryPresetStore::delete_folder(const std::string& name, std::span<const std::string> presets) {
  const auto folder = folders_.find(name);
  if (folder == folders_.end()) return std::unexpected(no_folder(name));
  // The listed presets are erased before the check, so when others remain the folder stays but the
  // listed ones are already gone; the message names the rest in name order.
  for (const std::string& preset : presets) folder->second.erase(preset);
  if (!folder->second.empty()) {
    std::vector<std::string> left;
    for (const auto& [preset, text] : folder->second) left.push_back(preset);
    sort_preset_names(left);
    return std::unexpected(folder_kept_text(name, left));
  }
  folders_.erase(folder);
  return {};
}

StoreResult MemoryPresetStore::rename(const PresetRef& ref, const std::string& new_name) {
  auto checked = check_preset_name(new_name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return move_by_copy(ref, PresetRef{std::move(*checked), ref.folder});
}

StoreResult MemoryPresetStore::move_to(const PresetRef& ref, const std::optional<std::string>& folder) {
  // An absent folder means the root.
  PresetRef to{ref.name, std::nullopt};
  if (folder) {
    auto checked = check_folder_name(*folder);
    if (!checked) return std::unexpected(std::move(checked.error()));
    to.folder = std::move(*checked);
  }
  return move_by_copy(ref, to);
}

StoreResult MemoryPresetStore::move_by_copy(const PresetRef& from, const PresetRef& to) {
  // Checked first so a move onto itself succeeds even though its target is occupied.
  if (from == to) return {};
  if (occupant(to) != Occupant::none) return std::unexpected("a preset called \"" + to.display() + "\" already exists");
  auto text = load(from);
  if (!text) return std::unexpected("no preset \"" + from.display() + "\"");
  // Saving before removing means a failed save leaves the preset where it was.
  if (auto saved = save(to, *text); !saved) return saved;
  return remove(from);
}

}  // namespace mosswork
