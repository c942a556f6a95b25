#include "mosswork/presets/folder_store.h"

#include <algorithm>

#include "support/unicode.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

constexpr std::string_view PRESET_EXTENSION = ".preset";

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::unexpected<std::string> fs_failure(const FsPath& path, const std::string& error) {
  return std::unexpected(path_text(path) + ": " + error);
}

std::unexpected<std::string> no_preset(const PresetRef& ref) {
  return std::unexpected("no preset " + in_quotes(ref.display()));
}

std::string file_name_of(std::string_view name) { return std::string(name) + std::string(PRESET_EXTENSION); }
std::string temp_name_of(std::string_view name) { return "." + file_name_of(name) + ".tmp"; }

// The preset name a directory entry stands for, when `list` would show it.
std::optional<std::string> listed_stem(const DirEntry& entry) {
  if (!entry.name_exact || !entry.name.ends_with(PRESET_EXTENSION)) return std::nullopt;
  const std::string_view stem = std::string_view(entry.name).substr(0, entry.name.size() - PRESET_EXTENSION.size());
  if (!is_exact_preset_name(stem)) return std::nullopt;
  return std::string(stem);
}

bool is_listed_folder(const DirEntry& entry) {
  return entry.kind == EntryKind::directory && entry.name_exact && is_exact_folder_name(entry.name);
}

// A ref the changing calls act on must be exactly what `list` shows.
std::expected<PresetRef, std::string> listed_ref(const PresetRef& ref) {
  auto checked = check_preset_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (*checked != ref) return no_preset(ref);
  return checked;
}

// Gives a file or folder a name that differs only in letter case on a file
// system that holds both names as one: through a hidden name in between, as
// some systems take a direct rename to the same file as done without doing it.
StoreResult rename_case(FileLayer& files, const FsPath& from, const FsPath& to, const FsPath& between) {
  if (auto first = files.rename_no_replace(from, between); !first) return fs_failure(from, first.error());
  if (auto second = files.rename_no_replace(between, to); !second) {
    files.rename_no_replace(between, from);
    return fs_failure(from, second.error());
  }
  return {};
}

}  // namespace

FolderPresetStore::FolderPresetStore(FsPath root, std::shared_ptr<FileLayer> files)
    : root_(std::move(root)), files_(std::move(files)) {}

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
  if (*canonical != *root && canonical->parent_path() != *root) {
    return std::unexpected(path_text(dir) + " is outside the preset folder " + path_text(*root));
  }
  return {};
}

std::expected<FsPath, std::string> FolderPresetStore::folder_path(const std::string& name) {
  // The root itself, "." and ".." never pass, so no call can reach the root through a folder name.
  auto checked = check_folder_name(name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (*checked != name) return std::unexpected("no folder " + in_quotes(name));
  const FsPath path = path_join(root_, name);
  const EntryKind kind = files_->kind(path);
  if (kind == EntryKind::missing) return std::unexpected("no folder " + in_quotes(name));
  if (kind != EntryKind::directory) return std::unexpected(in_quotes(name) + " is not a folder");
  if (auto inside = check_inside_root(path); !inside) return std::unexpected(std::move(inside.error()));
  return path;
}

std::expected<FsPath, std::string> FolderPresetStore::ref_folder_path(const PresetRef& ref) {
  if (ref.folder) return folder_path(*ref.folder);
  if (auto inside = check_inside_root(root_); !inside) return std::unexpected(std::move(inside.error()));
  return root_;
}

FsPath FolderPresetStore::preset_path(const PresetRef& ref) const {
  const FsPath dir = ref.folder ? path_join(root_, *ref.folder) : root_;
  return path_join(dir, file_name_of(ref.name));
}

std::vector<std::string> FolderPresetStore::preset_names(const FsPath& dir, const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const DirEntry& entry : entries) {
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

std::vector<PresetFolder> FolderPresetStore::list() {
  std::vector<PresetFolder> out(1);
  auto entries = files_->list(root_);
  if (!entries) return out;
  out[0].names = preset_names(root_, *entries);
  std::vector<std::string> folders;
  for (const DirEntry& entry : *entries) {
    if (is_listed_folder(entry)) folders.push_back(entry.name);
  }
  // A folder counts only where it resolves inside the root: some systems show
  // a link to a folder elsewhere as a plain folder (wine does with Unix links).
  if (!folders.empty() && !files_->lists_links_as_links()) {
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
    auto inside = files_->list(dir);
    out.push_back({inside ? preset_names(dir, *inside) : std::vector<std::string>{}, std::move(folder)});
  }
  return out;
}

std::optional<std::string> FolderPresetStore::load(const PresetRef& ref) {
  const auto checked = check_preset_ref(ref);
  if (!checked) return std::nullopt;
  auto text = files_->read(preset_path(*checked), MAX_PRESET_BYTES);
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  return std::move(*text);
}

StoreResult FolderPresetStore::save(const PresetRef& ref, const std::string& text) {
  auto checked = check_preset_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (auto root = ensure_root(); !root) return std::unexpected(std::move(root.error()));
  if (checked->folder && files_->kind(path_join(root_, *checked->folder)) == EntryKind::missing) {
    if (auto created = create_folder(*checked->folder); !created) return created;
  }
  auto dir = ref_folder_path(*checked);
  if (!dir) return std::unexpected(std::move(dir.error()));

  // A temporary file left by a crash is ours; it goes before the new one is made
  // (exclusively, so a link planted under its name is never written through).
  const FsPath temp = path_join(*dir, temp_name_of(checked->name));
  if (files_->kind(temp) != EntryKind::missing) {
    if (auto removed = files_->remove_file(temp); !removed) return fs_failure(temp, removed.error());
  }
  if (auto written = files_->write_new(temp, text); !written) {
    files_->remove_file(temp);
    return fs_failure(temp, written.error());
  }
  const FsPath target = path_join(*dir, file_name_of(checked->name));
  if (auto replaced = files_->replace(temp, target); !replaced) {
    files_->remove_file(temp);
    return fs_failure(target, replaced.error());
  }
  return {};
}

StoreResult FolderPresetStore::remove(const PresetRef& ref) {
  auto checked = listed_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const FsPath path = preset_path(*checked);
  if (!files_->is_file(path)) return no_preset(*checked);
  if (auto dir = ref_folder_path(*checked); !dir) return std::unexpected(std::move(dir.error()));
  if (auto removed = files_->remove_file(path); !removed) return fs_failure(path, removed.error());
  return {};
}

StoreResult FolderPresetStore::create_folder(const std::string& name) {
  auto checked = check_folder_name(name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (auto root = ensure_root(); !root) return std::unexpected(std::move(root.error()));
  const FsPath path = path_join(root_, *checked);
  if (files_->kind(path) != EntryKind::missing) return std::unexpected("a folder called " + in_quotes(*checked) + " already exists");
  if (auto made = files_->create_dir(path); !made) return fs_failure(path, made.error());
  return {};
}

StoreResult FolderPresetStore::rename_folder(const std::string& old_name, const std::string& new_name) {
  auto checked = check_folder_name(new_name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto old_path = folder_path(old_name);
  if (!old_path) return std::unexpected(std::move(old_path.error()));
  if (old_name == *checked) return {};
  const FsPath new_path = path_join(root_, *checked);
  if (files_->kind(new_path) != EntryKind::missing) {
    // Only the same folder under another letter case may be "renamed onto".
    const auto a = files_->file_id(*old_path);
    const auto b = files_->file_id(new_path);
    const bool same_folder = unicode::to_lower(old_name) == unicode::to_lower(*checked) && a && b && *a == *b;
    if (!same_folder) return std::unexpected("a folder called " + in_quotes(*checked) + " already exists");
    return rename_case(*files_, *old_path, new_path, path_join(root_, "." + *checked + ".renaming"));
  }
  if (auto renamed = files_->rename_no_replace(*old_path, new_path); !renamed) return fs_failure(*old_path, renamed.error());
  return {};
}

StoreResult FolderPresetStore::delete_folder(const std::string& name) {
  auto path = folder_path(name);
  if (!path) return std::unexpected(std::move(path.error()));
  // Only what the browser shows in the folder goes (and our own temporary
  // files from an interrupted save); anything else stays, and so does the folder.
  auto entries = files_->list(*path);
  if (!entries) return fs_failure(*path, entries.error());
  for (const DirEntry& entry : *entries) {
    if (entry.kind != EntryKind::file && entry.kind != EntryKind::link) continue;
    const bool ours_left_over = entry.kind == EntryKind::file && entry.name.starts_with('.') &&
                                entry.name.ends_with(".preset.tmp") &&
                                listed_stem({entry.name.substr(1, entry.name.size() - 5), entry.name_exact, entry.kind});
    const FsPath file = path_join(*path, entry.name);
    const bool listed = listed_stem(entry) && (entry.kind == EntryKind::file || files_->is_file(file));
    if (!listed && !ours_left_over) continue;
    if (auto removed = files_->remove_file(file); !removed) return fs_failure(file, removed.error());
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
  const FsPath target = preset_path(to);
  if (files_->kind(target) != EntryKind::missing) {
    // Where the file system ignores letter case, bass and Bass are one file:
    // only then may the rename go ahead.
    const auto a = files_->file_id(source);
    const auto b = files_->file_id(target);
    const bool same_file = from.folder == to.folder && unicode::to_lower(from.name) == unicode::to_lower(to.name) &&
                           a && b && *a == *b;
    if (!same_file) return std::unexpected("a preset called " + in_quotes(to.display()) + " already exists");
    if (auto dir = ref_folder_path(from); !dir) return std::unexpected(std::move(dir.error()));
    return rename_case(*files_, source, target, path_join(target.parent_path(), "." + file_name_of(to.name) + ".renaming"));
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
