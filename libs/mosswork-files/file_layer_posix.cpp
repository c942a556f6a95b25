// The file layer on POSIX systems (the native build).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "mosswork-files/file_layer.h"

namespace mosswork {
namespace {

// The text std::generic_category gives for an errno code.
std::string error_text(int code) { return std::generic_category().message(code); }

// Reads errno straight away, so it must be called right after the failing call.
FsResult from_status(int status) {
  if (status == 0) return {};
  return std::unexpected(error_text(errno));
}

EntryKind kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::link;
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::directory;
  return EntryKind::other;
}

// Makes a completed rename or write in `dir` durable (best effort: some file
// systems refuse to sync a directory).
void sync_directory(const FsPath& dir) {
  // O_DIRECTORY makes the open fail on anything but a directory; any failure just skips the sync.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixFileLayer final : public FileLayer {
 public:
  EntryKind kind(const FsPath& path) override {
    struct stat st{};
    // ENOENT or ENOTDIR (a component that is not a directory) means nothing is there; any other
    // failure, such as EACCES, answers other. lstat looks at a link itself.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? EntryKind::missing : EntryKind::other;
    return kind_of(st.st_mode);
  }

  bool is_file(const FsPath& path) override {
    struct stat st{};
    // stat follows links, so a link to a regular file counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::expected<FileId, std::string> file_id(const FsPath& path) override {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(error_text(errno));
    // Device and inode number form the identity.
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

  std::expected<std::vector<DirEntry>, std::string> list(const FsPath& dir) override {
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return std::unexpected(error_text(errno));
    std::vector<DirEntry> entries;
    // readdir returns null both at the end and on an error; errno is cleared first so only an
    // error leaves it set.
    errno = 0;
    while (const dirent* entry = ::readdir(handle)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      EntryKind kind = EntryKind::other;
      switch (entry->d_type) {
        case DT_REG: kind = EntryKind::file; break;
        case DT_DIR: kind = EntryKind::directory; break;
        case DT_LNK: kind = EntryKind::link; break;
        // Some file systems leave d_type unknown; the entry is then examined with lstat through
        // kind.
        case DT_UNKNOWN: kind = this->kind(dir / std::string(name)); break;
        // FIFOs, sockets and devices stay other.
        default: break;
      }
      // POSIX names are taken as their bytes, so name_exact is always true here.
      entries.push_back({std::string(name), true, kind});
    }
    const int failure = errno;
    ::closedir(handle);
    if (failure != 0) return std::unexpected(error_text(failure));
    return entries;
  }

  // The entry type comes from the directory itself, or from lstat where it is not given.
  bool lists_links_as_links() const override { return true; }

  std::expected<std::string, ReadFailure> read(const FsPath& path, std::size_t max_bytes) override {
    const auto failure = [](int code) {
      const bool missing = code == ENOENT || code == ENOTDIR;
      return std::unexpected(ReadFailure{missing ? ReadFailure::Kind::missing : ReadFailure::Kind::other, error_text(code)});
    };
    const auto too_large = [] { return std::unexpected(ReadFailure{ReadFailure::Kind::too_large, error_text(EFBIG)}); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    std::string text;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      // Checked before any read, so an oversized regular file reads nothing; files that are not
      // regular are only stopped by the check inside the loop.
      if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return too_large();
      }
      // Reserving the size up front avoids growing the string while reading.
      text.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A read interrupted by a signal is retried.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int code = errno;
        ::close(fd);
        return failure(code);
      }
      if (n == 0) break;
      // A file that grows while it is read (or one that is not a regular file).
      if (text.size() + static_cast<std::size_t>(n) > max_bytes) {
        ::close(fd);
        return too_large();
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
  }

  FsResult write_new(const FsPath& path, std::string_view text) override {
    // O_CREAT with O_EXCL fails when the name exists, even as a link, so the new file is never
    // created through one; the 0666 mode is reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(error_text(errno));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write that makes no progress is reported as ENOSPC so the loop cannot spin.
      if (n <= 0) {
        const int failure = n < 0 ? errno : ENOSPC;
        ::close(fd);
        return std::unexpected(error_text(failure));
      }
      done += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the caller renames the file into place with replace.
    if (::fsync(fd) != 0) {
      const int failure = errno;
      ::close(fd);
      return std::unexpected(error_text(failure));
    }
    // A failing close is reported as well.
    return from_status(::close(fd));
  }

  FsResult replace(const FsPath& from, const FsPath& to) override {
    // rename replaces an existing target in one step; the parent directory is then synced so the
    // new name survives a crash.
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(error_text(errno));
    sync_directory(to.parent_path());
    return {};
  }

  FsResult rename_no_replace(const FsPath& from, const FsPath& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      sync_directory(to.parent_path());
      return {};
    }
    // EINVAL (the file system lacks the flag) or ENOSYS (no renameat2) take the fallback; any
    // other error, such as EEXIST, is returned.
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(error_text(errno));
    // A file system without the no-replace rename: a file is linked under its
    // new name (which fails when the name is taken) and then unlinked.
    struct stat st{};
    if (::lstat(from.c_str(), &st) != 0) return std::unexpected(error_text(errno));
    if (!S_ISDIR(st.st_mode)) {
      // link fails with EEXIST when the new name is taken; directories cannot be hard-linked,
      // hence their own branch below.
      if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(error_text(errno));
      // An unlink failure is returned after the file already has its new name.
      return from_status(::unlink(from.c_str()));
    }
    // For a directory the target is checked with lstat, so even a dangling link there counts as
    // taken.
    if (::lstat(to.c_str(), &st) == 0) return std::unexpected(error_text(EEXIST));
    return from_status(::rename(from.c_str(), to.c_str()));
  }

  FsResult remove_file(const FsPath& path) override { return from_status(::unlink(path.c_str())); }
  FsResult remove_dir(const FsPath& path) override {
    struct stat st{};
    // A link is unlinked itself, since rmdir does not remove a link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return from_status(::unlink(path.c_str()));
    return from_status(::rmdir(path.c_str()));
  }
  // The 0777 mode is reduced by the umask.
  FsResult create_dir(const FsPath& path) override { return from_status(::mkdir(path.c_str(), 0777)); }

  FsResult create_dirs(const FsPath& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    // EEXIST is fine only when the existing entry, links followed, is a directory; a file there
    // fails.
    if (errno == EEXIST) {
      struct stat st{};
      if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
      return std::unexpected(error_text(EEXIST));
    }
    // ENOENT means a parent is missing; any other failure is returned.
    if (errno != ENOENT) return std::unexpected(error_text(errno));
    const FsPath parent = path.parent_path();
    // Stops the recursion at the root or at a relative path with no parent left.
    if (parent.empty() || parent == path) return std::unexpected(error_text(ENOENT));
    if (auto made = create_dirs(parent); !made) return made;
    // EEXIST is accepted here too, in case something else created the directory after the parents
    // were made.
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return {};
    return std::unexpected(error_text(errno));
  }

  std::expected<FsPath, std::string> canonical(const FsPath& path) override {
    // realpath with a null buffer allocates the result with malloc, hence the std::free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::unexpected(error_text(errno));
    FsPath out(resolved);
    std::free(resolved);
    return out;
  }

  // PATH_MAX counts the terminating null.
  std::size_t path_limit() const override { return PATH_MAX - 1; }
};

}  // namespace

std::shared_ptr<FileLayer> native_file_layer() {
  // Created once on first call; a function-local static is initialised thread-safely, and every
  // caller shares it.
  static const auto layer = std::make_shared<PosixFileLayer>();
  return layer;
}

// On POSIX the native path is a narrow string, returned unchanged.
std::string path_text(const FsPath& path) { return path.native(); }

FsPath path_join(const FsPath& dir, std::string_view utf8_name) { return dir / std::string(utf8_name); }

FsPath path_from_utf8(std::string_view utf8_path) { return FsPath(std::string(utf8_path)); }

}  // namespace mosswork
