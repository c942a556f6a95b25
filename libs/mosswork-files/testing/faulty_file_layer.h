#pragma once

// The native file layer with faults a test switches on, as a full disk, another
// program, a crash or a different file system would bring them.

#include <functional>
#include <optional>
#include <string>

#include "mosswork-files/file_layer.h"

namespace mosswork::testing {

class FaultyFileLayer final : public FileLayer {
 public:
  std::shared_ptr<FileLayer> real = native_file_layer();

  // Writes this many bytes of a new file, then fails as a full disk does.
  std::optional<std::size_t> write_budget;
  // Ends the process once the partial write is on disk, as a crash would (POSIX only).
  bool die_mid_write = false;
  std::optional<std::string> replace_error;
  // Answers an error for a rename without replacing that should fail, or nothing.
  std::function<std::optional<std::string>(const FsPath& from, const FsPath& to)> refuse_rename;
  // Shows links as what they lead to, as a layer that cannot see them would.
  bool hide_links = false;
  // Finds names ignoring ASCII letter case, as Windows does: bass.preset and
  // Bass.preset are one file.
  bool fold_case = false;
  std::optional<std::size_t> path_limit_override;

  EntryKind kind(const FsPath& path) override;
  bool is_file(const FsPath& path) override { return real->is_file(resolved(path)); }
  std::expected<FileId, std::string> file_id(const FsPath& path) override { return real->file_id(resolved(path)); }
  std::expected<std::vector<DirEntry>, std::string> list(const FsPath& dir) override;
  bool lists_links_as_links() const override { return !hide_links && real->lists_links_as_links(); }
  std::expected<std::string, ReadFailure> read(const FsPath& path, std::size_t max_bytes) override {
    return real->read(resolved(path), max_bytes);
  }
  FsResult write_new(const FsPath& path, std::string_view text) override;
  FsResult replace(const FsPath& from, const FsPath& to) override;
  FsResult rename_no_replace(const FsPath& from, const FsPath& to) override;
  FsResult remove_file(const FsPath& path) override { return real->remove_file(resolved(path)); }
  FsResult remove_dir(const FsPath& path) override { return real->remove_dir(resolved(path)); }
  FsResult create_dir(const FsPath& path) override { return real->create_dir(path); }
  FsResult create_dirs(const FsPath& path) override { return real->create_dirs(path); }
  std::expected<FsPath, std::string> canonical(const FsPath& path) override { return real->canonical(resolved(path)); }
  std::size_t path_limit() const override { return path_limit_override.value_or(real->path_limit()); }

 private:
  // With `fold_case`, the entry whose name equals the path's last part ignoring
  // ASCII case, when the exact name is missing.
  FsPath resolved(const FsPath& path);
};

}  // namespace mosswork::testing
