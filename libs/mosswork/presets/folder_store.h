#pragma once

// User presets as files under one root folder: root/{name}.preset and
// root/{folder}/{name}.preset, one folder level deep. Nothing is cached;
// every call goes to the disk.
//
// What it promises, whatever the disk does:
// - a save writes a new temporary file beside the preset and renames it
//   over, so the preset holds the old text or the new one, never a part; no
//   temporary file stays behind after a save returns;
// - a name is taken by whatever is at its path; a save replaces only a file
//   there, never a folder or a link, and rename and move replace nothing;
// - a rename that changes only letter case passes through a hidden name; one a
//   crash left there is given back its name by the next listing;
// - a name whose path would pass the platform's path limit is refused before
//   anything is written;
// - `list` shows only names that pass the name rules unchanged, and the
//   changing calls act only on such names, so what is shown is what changes;
// - nothing outside the root is created, changed or removed: folders that are
//   links or junctions are neither listed nor entered, and every folder a
//   change touches must resolve to the root or a direct child of it.

#include <memory>
#include <span>

#include "mosswork-files/file_layer.h"
#include "mosswork/presets/store.h"

namespace mosswork {

class FolderPresetStore final : public PresetStore {
 public:
  // `root` must be absolute; nothing is created until the first save or new folder.
  explicit FolderPresetStore(FsPath root, std::shared_ptr<FileLayer> files = native_file_layer());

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
  std::optional<std::filesystem::path> root() const override { return root_; }

  // Preset files larger than this are not read (no preset comes near it).
  static constexpr std::size_t MAX_PRESET_BYTES = 64u << 20;

 private:
  std::expected<FsPath, std::string> ensure_root();
  // Resolves `dir` and accepts it only as the root or a direct child of it.
  StoreResult check_inside_root(const FsPath& dir);
  // The checked path of an existing folder named exactly as `list` shows it.
  std::expected<FsPath, std::string> folder_path(const std::string& name);
  // The checked folder of a ref (the root when it has none).
  std::expected<FsPath, std::string> ref_folder_path(const PresetRef& ref);
  FsPath preset_path(const PresetRef& ref) const;
  // The names `list` shows in one directory, sorted.
  std::vector<std::string> preset_names(const FsPath& dir, const std::vector<DirEntry>& entries);
  // A directory's entries, once any a crash left under a hidden name have their names back.
  std::expected<std::vector<DirEntry>, std::string> list_restored(const FsPath& dir);
  // Gives leftovers of interrupted case-only renames in `dir` their names back (or the
  // first free "{name} {n}"); true when anything was renamed.
  bool restore_leftovers(const FsPath& dir, const std::vector<DirEntry>& entries);
  // Refuses a preset whose longest file (its save's temporary) would pass the path limit.
  StoreResult check_path_length(const PresetRef& ref) const;
  // The same for a folder holding presets with these names.
  StoreResult check_folder_path_length(const std::string& folder, std::span<const std::string> presets) const;
  StoreResult move_file(const PresetRef& from, const PresetRef& to);

  FsPath root_;
  std::shared_ptr<FileLayer> files_;
};

}  // namespace mosswork
