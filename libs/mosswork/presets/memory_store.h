#pragma once

// Presets kept in memory for the life of one plug-in instance: what the
// plug-in uses when there is no usable user folder. Names are keys exactly
// as given (bass and Bass are two presets); nothing is written anywhere.

#include <map>
#include <optional>
#include <string>

#include "mosswork/presets/store.h"

namespace mosswork {

class MemoryPresetStore final : public PresetStore {
 public:
  MemoryPresetStore();

  std::vector<PresetFolder> list() override;
  LoadResult load(const PresetRef& ref) override;
  StoreResult save(const PresetRef& ref, const std::string& text) override;
  StoreResult remove(const PresetRef& ref) override;
  StoreResult create_folder(const std::string& name) override;
  StoreResult rename_folder(const std::string& old_name, const std::string& new_name) override;
  StoreResult delete_folder(const std::string& name, std::span<const std::string> presets) override;
  Occupant occupant(const PresetRef& ref) override;
  StoreResult rename(const PresetRef& ref, const std::string& new_name) override;
  StoreResult move_to(const PresetRef& ref, const std::optional<std::string>& folder) override;

 private:
  StoreResult move_by_copy(const PresetRef& from, const PresetRef& to);

  // std::optional orders nothing (the root) before every folder.
  std::map<std::optional<std::string>, std::map<std::string, std::string>> folders_;
};

}  // namespace mosswork
