#pragma once

// User presets behind one interface, so editor actions, the browser and the
// library import never touch files themselves. A store is used from the UI
// thread only.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// What holds a preset's name. A name is taken whatever holds it; only a file
// may be saved over, and only after the user agreed.
enum class Occupant : std::uint8_t {
  none,     // the name is free
  file,     // a file: a preset, or one that cannot be read (not UTF-8, too large)
  blocker,  // a folder, a link or a device under the preset's file name: never replaced
};

// Why `load` gave no text.
struct LoadFailure {
  enum class Kind : std::uint8_t {
    gone,        // nothing holds the name (any more)
    unreadable,  // a file holds it, but not a text the store can read
  };
  Kind kind = Kind::gone;
  std::string why;  // for unreadable: "not UTF-8", "larger than 64 MiB" or the system's text
};
using LoadResult = std::expected<std::string, LoadFailure>;

// What the user is told when a listed preset gives no text: "“{}” has gone", or
// "“{}” can't be read: {why}".
std::string load_failure_text(std::string_view name, const LoadFailure& failure);

// A folder's deletion stopped by what is still in it (names as the user knows
// them, in order): ""{}" stays: it still holds "{}"", then " and {} more".
std::string folder_kept_text(std::string_view folder, std::span<const std::string> left);

class PresetStore {
 public:
  virtual ~PresetStore() = default;

  // The root first, then the folders in folder order; names in name order.
  virtual std::vector<PresetFolder> list() = 0;
  virtual LoadResult load(const PresetRef& ref) = 0;
  // Creates the preset, or replaces a file under its name; refuses a blocker.
  virtual StoreResult save(const PresetRef& ref, const std::string& text) = 0;
  virtual StoreResult remove(const PresetRef& ref) = 0;
  virtual StoreResult create_folder(const std::string& name) = 0;
  virtual StoreResult rename_folder(const std::string& old_name, const std::string& new_name) = 0;
  // Removes the named presets of the folder (those the user was shown), then the
  // folder when nothing else is left in it; otherwise the message says what is left.
  virtual StoreResult delete_folder(const std::string& name, std::span<const std::string> presets) = 0;
  // A text for the browser's footer; none by default.
  virtual std::optional<std::string> footer_text() { return std::nullopt; }
  // What holds the ref's name, found as `load` finds it.
  virtual Occupant occupant(const PresetRef& ref) = 0;
  virtual StoreResult rename(const PresetRef& ref, const std::string& new_name) = 0;
  virtual StoreResult move_to(const PresetRef& ref, const std::optional<std::string>& folder) = 0;
  // Creates "New Folder" (or the first free "New Folder {n}") and answers its name.
  virtual std::expected<std::string, std::string> new_folder();

  // The folder on disk the store keeps its presets in, when it has one.
  virtual std::optional<std::filesystem::path> root() const { return std::nullopt; }
};

}  // namespace mosswork
