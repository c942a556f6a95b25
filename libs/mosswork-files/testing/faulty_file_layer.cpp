/*
 * Wraps the native layer and changes only what a test switches on. resolved finds a name under
 * another ASCII letter case when the exact name is missing. kind and list report links as what
 * they lead to. write_new stops after a byte budget, and replace and rename_no_replace answer
 * errors the test has set.
 */
#include "mosswork-files/testing/faulty_file_layer.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "support/ascii.h"

namespace mosswork::testing {

FsPath FaultyFileLayer::resolved(const FsPath& path) {
  // Example: bass.preset missing with Bass.preset present gives the path to Bass.preset; a failed
  // listing or no match keeps the path as given.
  if (!fold_case || real->kind(path) != EntryKind::missing) return path;
  auto entries = real->list(path.parent_path());
  if (!entries) return path;
  const std::string wanted = path_text(path.filename());
  for (const DirEntry& entry : *entries) {
    if (equals_ignoring_ascii_case(entry.name, wanted)) return path_join(path.parent_path(), entry.name);
  }
  return path;
}

EntryKind FaultyFileLayer::kind(const FsPath& path) {
  const FsPath found = resolved(path);
  const EntryKind kind = real->kind(found);
  if (!hide_links || kind != EntryKind::link) return kind;
  // is_file follows the link, so a link to a file shows as a file and anything else, a broken link
  // included, as a directory.
  return real->is_file(found) ? EntryKind::file : EntryKind::directory;
}

std::expected<std::vector<DirEntry>, std::string> FaultyFileLayer::list(const FsPath& dir) {
  auto entries = real->list(dir);
  if (entries && hide_links) {
    for (DirEntry& entry : *entries) entry.kind = kind(path_join(dir, entry.name));
  }
  return entries;
}

FsResult FaultyFileLayer::write_new(const FsPath& path, std::string_view text) {
  // Example: budget 3 with "new text" writes "new", then fails as a full disk does.
  if (!write_budget || *write_budget >= text.size()) return real->write_new(path, text);
  if (auto partial = real->write_new(path, text.substr(0, *write_budget)); !partial) return partial;
#if !defined(_WIN32)
  if (die_mid_write) _exit(3);
#endif
  return std::unexpected(std::string("There is not enough space on the disk."));
}

FsResult FaultyFileLayer::replace(const FsPath& from, const FsPath& to) {
  if (replace_error) return std::unexpected(*replace_error);
  return real->replace(from, to);
}

FsResult FaultyFileLayer::rename_no_replace(const FsPath& from, const FsPath& to) {
  if (refuse_rename) {
    if (auto refused = refuse_rename(from, to)) return std::unexpected(*refused);
  }
  const FsPath source = resolved(from);
  // A name taken under another letter case is taken, unless it is the source itself.
  if (const FsPath target = resolved(to); target != to && target != source) {
    return std::unexpected(std::string("File exists"));
  }
  return real->rename_no_replace(source, to);
}

}  // namespace mosswork::testing
