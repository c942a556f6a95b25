#pragma once

// The few file-system calls the preset store and the preset export make, behind
// an interface so that tests can make one of them fail (a full disk, a vanished
// file). The native layer uses POSIX calls on Linux and the wide Win32 calls on
// Windows; neither ever follows a link where the caller asks for the link itself.
// Failures carry the platform's own error text (one line).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mosswork {

enum class EntryKind : std::uint8_t {
  missing,
  file,
  directory,
  link,   // a symbolic link or a junction, never looked through
  other,  // a device, a socket, or something the platform would not describe
};

struct DirEntry {
  std::string name;  // UTF-8 (on Windows converted; unpaired surrogates become U+FFFD)
  bool name_exact;   // false when the name could not be converted exactly
  EntryKind kind;    // link-free
};

// Identity of a file (volume and file number), links followed.
struct FileId {
  std::uint64_t volume;
  std::uint64_t index;
  friend bool operator==(const FileId&, const FileId&) = default;
};

using FsResult = std::expected<void, std::string>;
using FsPath = std::filesystem::path;

// Why a file could not be read.
struct ReadFailure {
  enum class Kind : std::uint8_t {
    missing,    // nothing at the path (or a link to nothing)
    too_large,  // larger than the caller's limit; nothing was read
    other,
  };
  Kind kind;
  std::string text;  // the platform's error text
};

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // What is at the path itself (a link is a link). A failure other than
  // "not found" answers `other`, so callers treat the name as taken.
  virtual EntryKind kind(const FsPath& path) = 0;
  // True when the path, links followed, is an existing regular file.
  virtual bool is_file(const FsPath& path) = 0;
  virtual std::expected<FileId, std::string> file_id(const FsPath& path) = 0;
  // The entries of a directory ("." and ".." left out).
  virtual std::expected<std::vector<DirEntry>, std::string> list(const FsPath& dir) = 0;
  // True when `list` shows every link as a link, so that a listed directory is a real
  // one inside the listed directory. Wine shows a Unix link to a folder as a plain folder.
  virtual bool lists_links_as_links() const { return false; }
  // The whole file (links followed); refused past `max_bytes`.
  virtual std::expected<std::string, ReadFailure> read(const FsPath& path, std::size_t max_bytes) = 0;
  // Creates a new file (never through an existing name or link), writes the
  // text and flushes it to the disk.
  virtual FsResult write_new(const FsPath& path, std::string_view text) = 0;
  // Renames `from` onto `to`, replacing a file there in one step.
  virtual FsResult replace(const FsPath& from, const FsPath& to) = 0;
  // Renames `from` to `to` unless something exists at `to` (except the same
  // file under another letter case, where the file system says so).
  virtual FsResult rename_no_replace(const FsPath& from, const FsPath& to) = 0;
  // Removes a file or a link itself.
  virtual FsResult remove_file(const FsPath& path) = 0;
  // Removes an empty directory, or a directory link itself.
  virtual FsResult remove_dir(const FsPath& path) = 0;
  virtual FsResult create_dir(const FsPath& path) = 0;
  // Creates the directory and its missing parents; an existing one is fine.
  virtual FsResult create_dirs(const FsPath& path) = 0;
  // The absolute path with every link resolved; the path must exist.
  virtual std::expected<FsPath, std::string> canonical(const FsPath& path) = 0;
  // The longest path, in the units of `FsPath::native()`, that the platform's
  // calls take: 259 UTF-16 units on Windows (MAX_PATH less its terminator).
  virtual std::size_t path_limit() const = 0;
};

// The platform's layer (shared: it holds no state).
std::shared_ptr<FileLayer> native_file_layer();

// A path as UTF-8 text for messages.
std::string path_text(const FsPath& path);
// `dir` with one more component, given as UTF-8.
FsPath path_join(const FsPath& dir, std::string_view utf8_name);
// A whole path given as UTF-8 (as a file dialog answers it).
FsPath path_from_utf8(std::string_view utf8_path);

}  // namespace mosswork
