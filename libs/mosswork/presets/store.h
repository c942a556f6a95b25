#pragma once

// User presets behind one interface, so editor actions, the browser and the
// library import never touch files themselves. A store is used from the UI
// thread only.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/presets/names.h"

namespace mosswork {

// Nothing on success, else a short message for the user.
using StoreResult = std::expected<void, std::string>;

// Where the editor's current sound lives.
struct PresetPlace {
  enum class Kind { none, factory, user };
  Kind kind = Kind::none;
  // The factory category, or the user folder (absent = the root).
  std::optional<std::string> text;

  static PresetPlace factory(std::string category) { return {Kind::factory, std::move(category)}; }
  static PresetPlace user(std::optional<std::string> folder) { return {Kind::user, std::move(folder)}; }
  friend bool operator==(const PresetPlace&, const PresetPlace&) = default;
};

class PresetStore {
 public:
  virtual ~PresetStore() = default;

  // The root first, then the folders in folder order; names in name order.
  virtual std::vector<PresetFolder> list() = 0;
  virtual std::optional<std::string> load(const PresetRef& ref) = 0;
  // Creates or replaces the preset.
  virtual StoreResult save(const PresetRef& ref, const std::string& text) = 0;
  virtual StoreResult remove(const PresetRef& ref) = 0;
  virtual StoreResult create_folder(const std::string& name) = 0;
  virtual StoreResult rename_folder(const std::string& old_name, const std::string& new_name) = 0;
  virtual StoreResult delete_folder(const std::string& name) = 0;
  // A text for the browser's footer; none by default.
  virtual std::optional<std::string> footer_text() { return std::nullopt; }
  virtual bool exists(const PresetRef& ref) { return load(ref).has_value(); }
  virtual StoreResult rename(const PresetRef& ref, const std::string& new_name) = 0;
  virtual StoreResult move_to(const PresetRef& ref, const std::optional<std::string>& folder) = 0;
  // Creates "New Folder" (or the first free "New Folder {n}") and answers its name.
  virtual std::expected<std::string, std::string> new_folder();

  // The folder on disk the store keeps its presets in, when it has one.
  virtual std::optional<std::filesystem::path> root() const { return std::nullopt; }
};

}  // namespace mosswork
