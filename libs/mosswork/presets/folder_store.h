#pragma once

// User presets as files under one root folder: root/{name}.preset and
// root/{folder}/{name}.preset, one folder level deep. Nothing is cached;
// every call goes to the disk.
//
// What it promises, whatever the disk does:
// - a save writes a new temporary file beside the preset and renames it
//   over, so the preset holds the old text or the new one, never a part; no
//   temporary file stays behind after a save returns;
// - rename and move never replace an existing preset or folder;
// - `list` shows only names that pass the name rules unchanged, and the
//   changing calls act only on such names, so what is shown is what changes;
// - nothing outside the root is created, changed or removed: folders that are
//   links or junctions are neither listed nor entered, and every folder a
//   change touches must resolve to the root or a direct child of it.

#include <memory>

#include "mosswork/presets/file_layer.h"
#include "mosswork/presets/store.h"

namespace mosswork {

class FolderPresetStore final : public PresetStore {
 public:
  // `root` must be absolute; nothing is created until the first save or new folder.
  explicit FolderPresetStore(FsPath root, std::shared_ptr<FileLayer> files = native_file_layer());

  std::vector<PresetFolder> list() override;
  std::optional<std::string> load(const PresetRef& ref) override;
  StoreResult save(const PresetRef& ref, const std::string& text) override;
  StoreResult remove(const PresetRef& ref) override;
  StoreResult create_folder(const std::string& name) override;
  StoreResult rename_folder(const std::string& old_name, const std::string& new_name) override;
  StoreResult delete_folder(const std::string& name) override;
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
  StoreResult move_file(const PresetRef& from, const PresetRef& to);

  FsPath root_;
  std::shared_ptr<FileLayer> files_;
};

}  // namespace mosswork
