// The folder store's renames, moves and folder changes: none replaces anything,
// and a change of letter case only goes through a hidden name.

#include <algorithm>

#include "mosswork/presets/folder_files.h"
#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/folder_store_text.h"
#include "support/quoted.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

using folder_files::preset_file_name;
using folder_files::renaming_name;
using namespace folder_text;

// Gives a file or folder a name that differs only in letter case on a file
// system that holds both names as one: through a hidden name in between, as
// some systems take a direct rename to the same file as done without doing it.
// Should both the second step and the way back fail, the next listing finds the
// hidden name and gives the file its name back.
StoreResult rename_case(FileLayer& files, const FsPath& from, const FsPath& to, const FsPath& between) {
  if (auto first = files.rename_no_replace(from, between); !first) return fs_failure(from, first.error());
  if (auto second = files.rename_no_replace(between, to); !second) {
    files.rename_no_replace(between, from);
    return fs_failure(from, second.error());
  }
  return {};
}

// Whether `a` and `b` name one file or folder under two letter cases (the file
// system folds case there), so a rename between them changes only the case.
bool same_under_other_case(FileLayer& files, const FsPath& a, const FsPath& b, std::string_view name_a,
                           std::string_view name_b) {
  if (unicode::to_lower(name_a) != unicode::to_lower(name_b) || files.kind(a) != files.kind(b)) return false;
  const auto id_a = files.file_id(a);
  const auto id_b = files.file_id(b);
  return id_a && id_b && *id_a == *id_b;
}

}  // namespace

StoreResult FolderPresetStore::create_folder(const std::string& name) {
  auto checked = check_folder_name(name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (auto fits = check_folder_path_length(*checked, {}); !fits) return fits;
  if (auto root = ensure_root(); !root) return std::unexpected(std::move(root.error()));
  const FsPath path = path_join(root_, *checked);
  if (files_->kind(path) != EntryKind::missing) return std::unexpected("a folder called " + straight_quoted(*checked) + " already exists");
  if (auto made = files_->create_dir(path); !made) return fs_failure(path, made.error());
  return {};
}

StoreResult FolderPresetStore::rename_folder(const std::string& old_name, const std::string& new_name) {
  auto checked = check_folder_name(new_name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto old_path = folder_path(old_name);
  if (!old_path) return std::unexpected(std::move(old_path.error()));
  if (old_name == *checked) return {};
  auto entries = files_->list(*old_path);
  if (!entries) return fs_failure(*old_path, entries.error());
  if (auto fits = check_folder_path_length(*checked, preset_names(*old_path, *entries)); !fits) return fits;
  const FsPath new_path = path_join(root_, *checked);
  if (files_->kind(new_path) != EntryKind::missing) {
    // Only the same folder under another letter case may be "renamed onto".
    if (!same_under_other_case(*files_, *old_path, new_path, old_name, *checked)) {
      return std::unexpected("a folder called " + straight_quoted(*checked) + " already exists");
    }
    return rename_case(*files_, *old_path, new_path, path_join(root_, renaming_name(*checked)));
  }
  if (auto renamed = files_->rename_no_replace(*old_path, new_path); !renamed) return fs_failure(*old_path, renamed.error());
  return {};
}

StoreResult FolderPresetStore::delete_folder(const std::string& name, std::span<const std::string> presets) {
  auto path = folder_path(name);
  if (!path) return std::unexpected(std::move(path.error()));
  // A preset a crash left under a hidden name is shown again first: it goes only
  // when the user was shown it.
  if (auto entries = list_restored(*path); !entries) return fs_failure(*path, entries.error());
  for (const std::string& preset : presets) {
    if (!is_exact_preset_name(preset)) continue;
    const FsPath file = path_join(*path, preset_file_name(preset));
    const EntryKind kind = files_->kind(file);
    // A link goes as a link; something else under the name stays.
    if (kind != EntryKind::file && kind != EntryKind::link) continue;
    if (auto removed = files_->remove_file(file); !removed) return fs_failure(file, removed.error());
  }
  auto entries = files_->list(*path);
  if (!entries) return fs_failure(*path, entries.error());
  // Our own temporary files from an interrupted save go too; anything else stays,
  // and so does the folder.
  std::vector<std::string> left;
  for (const DirEntry& entry : *entries) {
    if (folder_files::is_save_temporary(entry)) {
      const FsPath file = path_join(*path, entry.name);
      if (auto removed = files_->remove_file(file); !removed) return fs_failure(file, removed.error());
      continue;
    }
    left.push_back(folder_files::listed_stem(entry).value_or(entry.name));
  }
  if (!left.empty()) {
    sort_preset_names(left);
    return std::unexpected(folder_kept_text(name, left));
  }
  if (auto removed = files_->remove_dir(*path); !removed) return fs_failure(*path, removed.error());
  return {};
}

StoreResult FolderPresetStore::rename(const PresetRef& ref, const std::string& new_name) {
  auto from = listed_ref(ref);
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = check_preset_ref({new_name, from->folder});
  if (!to) return std::unexpected(std::move(to.error()));
  return move_file(*from, *to);
}

StoreResult FolderPresetStore::move_to(const PresetRef& ref, const std::optional<std::string>& folder) {
  auto from = listed_ref(ref);
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = check_preset_ref({from->name, folder});
  if (!to) return std::unexpected(std::move(to.error()));
  return move_file(*from, *to);
}

StoreResult FolderPresetStore::move_file(const PresetRef& from, const PresetRef& to) {
  if (from == to) return {};
  const FsPath source = preset_path(from);
  if (!files_->is_file(source)) return no_preset(from);
  if (auto fits = check_path_length(to); !fits) return fits;
  const FsPath target = preset_path(to);
  if (const EntryKind held = files_->kind(target); held != EntryKind::missing) {
    // Where the file system ignores letter case, bass and Bass are one file:
    // only then may the rename go ahead.
    if (from.folder != to.folder || !same_under_other_case(*files_, source, target, from.name, to.name)) {
      if (auto taken = taken_text(to, held)) return std::unexpected(std::move(*taken));
      return std::unexpected("a preset called " + straight_quoted(to.display()) + " already exists");
    }
    if (auto dir = ref_folder_path(from); !dir) return std::unexpected(std::move(dir.error()));
    return rename_case(*files_, source, target, path_join(target.parent_path(), renaming_name(to.name)));
  }
  if (to.folder) {
    if (auto dir = folder_path(*to.folder); !dir) return std::unexpected(std::move(dir.error()));
  } else if (auto inside = check_inside_root(root_); !inside) {
    return inside;
  }
  if (auto dir = ref_folder_path(from); !dir) return std::unexpected(std::move(dir.error()));
  if (auto renamed = files_->rename_no_replace(source, target); !renamed) return fs_failure(source, renamed.error());
  return {};
}

}  // namespace mosswork
