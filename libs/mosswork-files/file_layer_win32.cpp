// The file layer on Windows: the wide Win32 calls only. Links and junctions
// are reparse points; they are reported as links and never entered, so a
// removal or a containment check cannot be led outside the preset folder.

#include <windows.h>

#include <string>

#include "mosswork-files/file_layer.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// Lets the system allocate the UTF-16 message for code, converts it to UTF-8 and frees the buffer;
// with no message the text becomes "Windows error " and the number.
std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  }
  if (buffer != nullptr) LocalFree(buffer);
  // One line for the status text: no trailing line break or blanks.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

// Reads GetLastError at once, so it must follow the failed call before any other Win32 call can
// overwrite the code.
std::unexpected<std::string> last_error() { return std::unexpected(error_text(GetLastError())); }

FsResult from_bool(BOOL ok) {
  if (ok) return {};
  return last_error();
}

bool is_link_tag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// When the reparse-point bit is set, dwReserved0 holds the reparse tag, so a link is known from
// the find data without being opened; a device is other even with the directory bit.
EntryKind kind_from_find_data(const WIN32_FIND_DATAW& data) {
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link_tag(data.dwReserved0)) {
    return EntryKind::link;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory : EntryKind::file;
}

// Closes a handle at the end of a scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Opens the object a path names, links followed, to ask about it.
HANDLE open_for_query(const FsPath& path) {
  // Every share mode, so the open blocks no other program; FILE_FLAG_BACKUP_SEMANTICS lets a
  // directory be opened, and a link is followed to its target.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class Win32FileLayer final : public FileLayer {
 public:
  EntryKind kind(const FsPath& path) override {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD code = GetLastError();
      // Only the not-found codes mean missing; any other refusal, such as access denied, is other,
      // not absent.
      return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? EntryKind::missing : EntryKind::other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // The reparse tag tells a link from other reparse points (cloud placeholders).
      WIN32_FIND_DATAW data{};
      const HANDLE find = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
      // If the name cannot be looked up again, the entry is other, so it is neither entered nor
      // taken for a file.
      if (find == INVALID_HANDLE_VALUE) return EntryKind::other;
      FindClose(find);
      return kind_from_find_data(data);
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory : EntryKind::file;
  }

  bool is_file(const FsPath& path) override {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    }
    // The handle follows the link, so the answer is about the target: a non-directory disk file; a
    // broken link fails the open and gives false.
    const HandleCloser file{open_for_query(path)};
    BY_HANDLE_FILE_INFORMATION info{};
    return file.handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileType(file.handle) == FILE_TYPE_DISK;
  }

  std::expected<FileId, std::string> file_id(const FsPath& path) override {
    const HandleCloser file{open_for_query(path)};
    if (file.handle == INVALID_HANDLE_VALUE) return last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.handle, &info)) return last_error();
    // Example: index halves high 1 and low 2 give 0x100000002; with the volume serial this names
    // one file whatever path reaches it.
    return FileId{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }

  std::expected<std::vector<DirEntry>, std::string> list(const FsPath& dir) override {
    WIN32_FIND_DATAW data{};
    const FsPath pattern = dir / L"*";
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return last_error();
    std::vector<DirEntry> entries;
    do {
      const std::wstring_view name = data.cFileName;
      // continue in a do-while goes to the condition, so FindNextFileW still moves past these two.
      if (name == L"." || name == L"..") continue;
      const std::u16string_view wide(reinterpret_cast<const char16_t*>(name.data()), name.size());
      std::string utf8_name = utf8::from_utf16(wide);
      // exact is false when the UTF-8 name does not convert back to the same UTF-16 name, so
      // joining it would not reach this entry.
      const bool exact = utf8::to_utf16(utf8_name) == wide;
      entries.push_back({std::move(utf8_name), exact, kind_from_find_data(data)});
    } while (FindNextFileW(find, &data));
    // Read before FindClose can overwrite it; any code but ERROR_NO_MORE_FILES discards the
    // partial list.
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) return std::unexpected(error_text(code));
    return entries;
  }

  std::expected<std::string, ReadFailure> read(const FsPath& path, std::size_t max_bytes) override {
    const auto failure = [](DWORD code) {
      const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
      return std::unexpected(ReadFailure{missing ? ReadFailure::Kind::missing : ReadFailure::Kind::other, error_text(code)});
    };
    const HandleCloser file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return failure(GetLastError());
    // Pipes and devices are refused: only a disk file has a size to check.
    if (GetFileType(file.handle) != FILE_TYPE_DISK) return failure(ERROR_INVALID_FUNCTION);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle, &size)) return failure(GetLastError());
    // Checked before memory is reserved: with max_bytes 1000, a 1001-byte file is too_large and
    // nothing is read.
    if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > max_bytes) {
      return std::unexpected(ReadFailure{ReadFailure::Kind::too_large, error_text(ERROR_FILE_TOO_LARGE)});
    }
    std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
      if (!ReadFile(file.handle, text.data() + done, want, &got, nullptr)) return failure(GetLastError());
      if (got == 0) break;  // the file shrank meanwhile
      done += got;
    }
    // Keeps only the bytes read when the file shrank; bytes added after the size was taken are not
    // read.
    text.resize(done);
    return text;
  }

  FsResult write_new(const FsPath& path, std::string_view text) override {
    // CREATE_NEW fails when anything has the name, a link included, so nothing is written through
    // a link; share mode 0 keeps others out meanwhile.
    const HandleCloser file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) return last_error();
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD wrote = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
      if (!WriteFile(file.handle, text.data() + done, want, &wrote, nullptr)) return last_error();
      // A write of zero bytes would loop forever, so it is reported as a full disk.
      if (wrote == 0) return std::unexpected(error_text(ERROR_DISK_FULL));
      done += wrote;
    }
    // The text reaches the disk before a caller renames the file into place.
    return from_bool(FlushFileBuffers(file.handle));
  }

  FsResult replace(const FsPath& from, const FsPath& to) override {
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk; without REPLACE_EXISTING, as
    // in rename_no_replace, an existing target makes the move fail.
    return from_bool(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }

  FsResult rename_no_replace(const FsPath& from, const FsPath& to) override {
    return from_bool(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
  }

  FsResult remove_file(const FsPath& path) override { return from_bool(DeleteFileW(path.c_str())); }
  // RemoveDirectoryW removes a junction or a directory link itself, never its target.
  FsResult remove_dir(const FsPath& path) override { return from_bool(RemoveDirectoryW(path.c_str())); }
  FsResult create_dir(const FsPath& path) override { return from_bool(CreateDirectoryW(path.c_str(), nullptr)); }

  FsResult create_dirs(const FsPath& path) override {
    // Recurses from the top down: for a\b\c with only a present, making c fails with path not
    // found, so a\b is made, then c.
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      // An existing name is success only if it is a directory.
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
      return std::unexpected(error_text(code));
    }
    if (code != ERROR_PATH_NOT_FOUND) return std::unexpected(error_text(code));
    const FsPath parent = path.parent_path();
    if (parent.empty() || parent == path) return std::unexpected(error_text(code));
    if (auto made = create_dirs(parent); !made) return made;
    // Already-exists at this point is taken as success, as when another process made the directory
    // meanwhile.
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return {};
    return last_error();
  }

  std::expected<FsPath, std::string> canonical(const FsPath& path) override {
    const HandleCloser file{open_for_query(path)};
    if (file.handle == INVALID_HANDLE_VALUE) return last_error();
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetFinalPathNameByHandleW(file.handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return last_error();
      // A too-small buffer makes the call return the size needed including the null, otherwise the
      // length without it, so a length under the size means the name fit.
      if (length < buffer.size()) {
        buffer.resize(length);
        return FsPath(buffer);
      }
      buffer.resize(length + 1);
    }
  }

  // Paths are never given the extended-length prefix (it would also turn off the
  // checks that keep names such as "CON" or "Pads." out), so MAX_PATH holds.
  std::size_t path_limit() const override { return MAX_PATH - 1; }
};

}  // namespace

// One layer, made on the first call and shared by all callers; the function-local static is
// initialised once even across threads.
std::shared_ptr<FileLayer> native_file_layer() {
  static const auto layer = std::make_shared<Win32FileLayer>();
  return layer;
}

std::string path_text(const FsPath& path) {
  // On Windows wchar_t and char16_t are both UTF-16 units, so the native string is viewed as
  // char16_t.
  const std::wstring& wide = path.native();
  return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

FsPath path_join(const FsPath& dir, std::string_view utf8_name) {
  const std::u16string wide = utf8::to_utf16(utf8_name);
  return dir / std::wstring(wide.begin(), wide.end());
}

FsPath path_from_utf8(std::string_view utf8_path) {
  const std::u16string wide = utf8::to_utf16(utf8_path);
  return FsPath(std::wstring(wide.begin(), wide.end()));
}

}  // namespace mosswork
