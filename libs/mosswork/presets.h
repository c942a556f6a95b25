#pragma once

// User preset stores and the built-in preset record.
// The runtime builds one store per instance: over the user preset folder when
// there is one, otherwise in memory. Building a store touches nothing on disk.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace mosswork {

// One built-in preset: its category, its name and its text in the preset format.
struct FactoryPreset {
  std::string_view category;
  std::string_view name;
  std::string_view text;
};

// User preset storage. (The list, load, save and folder operations join this
// interface with the preset library.)
class PresetStore {
 public:
  virtual ~PresetStore() = default;
  // The folder the store works in, or nothing for a store kept in memory.
  virtual std::optional<std::filesystem::path> root() const = 0;
};

// Presets kept in memory for the life of the instance; starts empty.
class MemoryPresetStore final : public PresetStore {
 public:
  MemoryPresetStore() = default;
  std::optional<std::filesystem::path> root() const override { return std::nullopt; }
};

// Presets in a folder tree on disk (the root and one level of subfolders).
// The folder is created on the first save or folder creation, never here.
class FolderPresetStore final : public PresetStore {
 public:
  explicit FolderPresetStore(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::filesystem::path> root() const override { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace mosswork
