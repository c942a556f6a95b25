// The folder store's paths, its listing (with the return of leftovers a crash
// left under a hidden name), and reading and writing single presets.

#include "mosswork/presets/folder_store.h"

#include <algorithm>

#include "mosswork-files/replace_file.h"
#include "mosswork/presets/folder_files.h"
#include "mosswork/presets/folder_store_text.h"
#include "support/quoted.h"
#include "support/utf8.h"

namespace mosswork {

using folder_files::listed_stem;
using folder_files::preset_file_name;
using namespace folder_text;

FolderPresetStore::FolderPresetStore(FsPath root, std::shared_ptr<FileLayer> files)
    : root_(std::move(root)), files_(std::move(files)) {}

// Each call refuses a relative root and creates the root and any missing parents. It returns the
// canonical path that check_inside_root compares against.
std::expected<FsPath, std::string> FolderPresetStore::ensure_root() {
  if (!root_.is_absolute()) return fs_failure(root_, "the preset folder is not an absolute path");
  if (auto made = files_->create_dirs(root_); !made) return fs_failure(root_, made.error());
  auto canonical = files_->canonical(root_);
  if (!canonical) return fs_failure(root_, canonical.error());
  return canonical;
}

StoreResult FolderPresetStore::check_inside_root(const FsPath& dir) {
  auto root = ensure_root();
  if (!root) return std::unexpected(std::move(root.error()));
  auto canonical = files_->canonical(dir);
  if (!canonical) return fs_failure(dir, canonical.error());
  // Both paths are canonical, so a folder that is a link leading elsewhere fails. For example,
  // root/Pads resolving to /tmp/x has parent /tmp, not the root.
  if (*canonical != *root && canonical->parent_path() != *root) {
    return std::unexpected(path_text(dir) + " is outside the preset folder " + path_text(*root));
  }
  return {};
}

std::expected<FsPath, std::string> FolderPresetStore::folder_path(const std::string& name) {
  // The root itself, "." and ".." never pass, so no call can reach the root through a folder name.
  auto checked = check_folder_name(name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // check_folder_name can return a trimmed form. A name it changes, such as one with a leading
  // space, is not what list shows, so it is reported as missing rather than acted on under another
  // name.
  if (*checked != name) return std::unexpected(no_folder_text(name));
  const FsPath path = path_join(root_, name);
  const EntryKind kind = files_->kind(path);
  // The kind is checked before canonicalising, so a missing entry reads "no folder" and a file
  // reads "not a folder" instead of giving a file-system error.
  if (kind == EntryKind::missing) return std::unexpected(no_folder_text(name));
  if (kind != EntryKind::directory) return std::unexpected(straight_quoted(name) + " is not a folder");
  if (auto inside = check_inside_root(path); !inside) return std::unexpected(std::move(inside.error()));
  return path;
}

std::expected<FsPath, std::string> FolderPresetStore::ref_folder_path(const PresetRef& ref) {
  if (ref.folder) return folder_path(*ref.folder);
  // The root also goes through the check, which creates it when missing and refuses it when it
  // cannot be resolved.
  if (auto inside = check_inside_root(root_); !inside) return std::unexpected(std::move(inside.error()));
  return root_;
}

// Joins paths without checking them, so callers pass refs that have already been checked.
FsPath FolderPresetStore::preset_path(const PresetRef& ref) const {
  const FsPath dir = ref.folder ? path_join(root_, *ref.folder) : root_;
  return path_join(dir, preset_file_name(ref.name));
}

StoreResult FolderPresetStore::check_path_length(const PresetRef& ref) const {
  // The save's temporary name is the longest path a preset ever needs. Testing it refuses a name
  // before anything is written.
  if (temporary_for(preset_path(ref)).native().size() <= files_->path_limit()) return {};
  return std::unexpected(too_long_text(ref.display(), files_->path_limit()));
}

StoreResult FolderPresetStore::check_folder_path_length(const std::string& folder,
                                                        std::span<const std::string> presets) const {
  const std::size_t limit = files_->path_limit();
  // An empty presets span, as from create_folder, tests the folder path alone. Otherwise every
  // named preset inside must fit too.
  const bool fits = path_join(root_, folder).native().size() <= limit &&
                    std::all_of(presets.begin(), presets.end(),
                                [&](const std::string& name) { return check_path_length({name, folder}).has_value(); });
  if (fits) return {};
  return std::unexpected(too_long_text(folder, limit));
}

std::vector<std::string> FolderPresetStore::preset_names(const FsPath& dir, const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const DirEntry& entry : entries) {
    // Only files and links can stand for presets; directories are skipped here.
    if (entry.kind != EntryKind::file && entry.kind != EntryKind::link) continue;
    auto stem = listed_stem(entry);
    if (!stem) continue;
    // A link counts when it leads to a file; it is read, never changed through.
    if (entry.kind == EntryKind::link && !files_->is_file(path_join(dir, entry.name))) continue;
    names.push_back(std::move(*stem));
  }
  sort_preset_names(names);
  return names;
}

bool FolderPresetStore::restore_leftovers(const FsPath& dir, const std::vector<DirEntry>& entries) {
  bool restored = false;
  for (const DirEntry& entry : entries) {
    if (entry.kind != EntryKind::file && entry.kind != EntryKind::directory) continue;
    const std::optional<std::string> name = folder_files::renamed_name(entry);
    // Folders live in the root only.
    if (!name || (entry.kind == EntryKind::directory && dir != root_)) continue;
    const bool folder = entry.kind == EntryKind::directory;
    const auto path_for = [&](const std::string& candidate) {
      return path_join(dir, folder ? candidate : preset_file_name(candidate));
    };
    // Its own name when free (another instance may have taken it meanwhile), else the
    // first free "{name} {n}": the file is shown again and nothing is replaced.
    for (std::size_t n = 1; n <= entries.size() + 1; ++n) {
      const std::string candidate = n == 1 ? *name : *name + " " + std::to_string(n);
      const bool valid = folder ? is_exact_folder_name(candidate) : is_exact_preset_name(candidate);
      if (!valid || files_->kind(path_for(candidate)) != EntryKind::missing) continue;
      // The loop stops after the first free candidate even when the rename fails. The hidden entry
      // then stays for the next listing to try again.
      if (files_->rename_no_replace(path_join(dir, entry.name), path_for(candidate))) restored = true;
      break;
    }
  }
  return restored;
}

std::expected<std::vector<DirEntry>, std::string> FolderPresetStore::list_restored(const FsPath& dir) {
  auto entries = files_->list(dir);
  // The directory is listed again only after a rename succeeded, so the names returned are the
  // restored ones. A failed first listing is returned as it is.
  if (entries && restore_leftovers(dir, *entries)) entries = files_->list(dir);
  return entries;
}

std::vector<PresetFolder> FolderPresetStore::list() {
  // The first entry stands for the root and has no folder name. When the root cannot be listed it
  // is the only, empty entry.
  std::vector<PresetFolder> out(1);
  auto entries = list_restored(root_);
  if (!entries) return out;
  out[0].names = preset_names(root_, *entries);
  std::vector<std::string> folders;
  for (const DirEntry& entry : *entries) {
    // Hidden renaming leftovers were already given their names back by list_restored, so only
    // exact folder names remain to take.
    if (entry.kind == EntryKind::directory && entry.name_exact && is_exact_folder_name(entry.name)) {
      folders.push_back(entry.name);
    }
  }
  // A folder counts only where it resolves inside the root: some systems show
  // a link to a folder elsewhere as a plain folder (wine does with Unix links).
  if (!folders.empty() && !files_->lists_links_as_links()) {
    // Where links are listed as links, the directory kind already leaves them out. Otherwise each
    // folder is resolved, and all are dropped if the root itself cannot be resolved.
    const auto canonical_root = files_->canonical(root_);
    std::erase_if(folders, [&](const std::string& folder) {
      if (!canonical_root) return true;
      const auto canonical = files_->canonical(path_join(root_, folder));
      return !canonical || canonical->parent_path() != *canonical_root;
    });
  }
  sort_preset_names(folders);
  out.reserve(folders.size() + 1);
  for (std::string& folder : folders) {
    const FsPath dir = path_join(root_, folder);
    auto inside = list_restored(dir);
    // A folder that cannot be listed is still shown, with no presets.
    out.push_back({inside ? preset_names(dir, *inside) : std::vector<std::string>{}, std::move(folder)});
  }
  return out;
}

LoadResult FolderPresetStore::load(const PresetRef& ref) {
  const auto checked = check_preset_ref(ref);
  // An invalid ref gets the same default-built LoadFailure as a missing file.
  if (!checked) return std::unexpected(LoadFailure{});
  auto text = files_->read(preset_path(*checked), MAX_PRESET_BYTES);
  if (!text) {
    switch (text.error().kind) {
      case ReadFailure::Kind::missing:
        return std::unexpected(LoadFailure{});
      case ReadFailure::Kind::too_large:
        return std::unexpected(LoadFailure{LoadFailure::Kind::unreadable,
                                           "larger than " + std::to_string(MAX_PRESET_BYTES >> 20) + " MiB"});
      case ReadFailure::Kind::other:
        break;
    }
    return std::unexpected(LoadFailure{LoadFailure::Kind::unreadable, std::move(text.error().text)});
  }
  // The bytes are read as they are, and any text that is not valid UTF-8 is refused here.
  if (!utf8::is_valid(*text)) return std::unexpected(LoadFailure{LoadFailure::Kind::unreadable, "not UTF-8"});
  return std::move(*text);
}

Occupant FolderPresetStore::occupant(const PresetRef& ref) {
  const auto checked = check_preset_ref(ref);
  if (!checked) return Occupant::none;
  switch (files_->kind(preset_path(*checked))) {
    case EntryKind::missing: return Occupant::none;
    case EntryKind::file: return Occupant::file;
    // A folder, a link or anything else at the preset's path blocks the name.
    default: return Occupant::blocker;
  }
}

StoreResult FolderPresetStore::save(const PresetRef& ref, const std::string& text) {
  auto checked = check_preset_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // The length check comes before ensure_root, so a name that is too long touches nothing on disk.
  if (auto fits = check_path_length(*checked); !fits) return fits;
  if (auto root = ensure_root(); !root) return std::unexpected(std::move(root.error()));
  // A missing folder is created on the way. When a file holds the folder's name, creation is
  // skipped and ref_folder_path reports "not a folder".
  if (checked->folder && files_->kind(path_join(root_, *checked->folder)) == EntryKind::missing) {
    if (auto created = create_folder(*checked->folder); !created) return created;
  }
  auto dir = ref_folder_path(*checked);
  if (!dir) return std::unexpected(std::move(dir.error()));
  const FsPath target = path_join(*dir, preset_file_name(checked->name));
  // Only a missing target or a plain file passes, so a save never writes through a link or onto a
  // folder.
  if (auto taken = taken_text(*checked, files_->kind(target))) return std::unexpected(std::move(*taken));
  if (auto written = write_replacing(*files_, target, text); !written) {
    return fs_failure(written.error().path, written.error().error);
  }
  return {};
}

StoreResult FolderPresetStore::remove(const PresetRef& ref) {
  // listed_ref refuses any ref the name check would change, so only names shown by list can be
  // removed.
  auto checked = listed_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const FsPath path = preset_path(*checked);
  if (!files_->is_file(path)) return no_preset(*checked);
  // The folder must still resolve inside the root before the file is removed. The resolved path
  // itself is not used.
  if (auto dir = ref_folder_path(*checked); !dir) return std::unexpected(std::move(dir.error()));
  if (auto removed = files_->remove_file(path); !removed) return fs_failure(path, removed.error());
  return {};
}

}  // namespace mosswork
