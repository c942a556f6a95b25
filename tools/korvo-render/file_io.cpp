/*
 * Opens, removes and reads files given UTF-8 paths. On Windows each path is converted to UTF-16
 * for the wide C runtime calls; elsewhere it goes straight to the C library. read_file reads in 64
 * KiB chunks and enforces a byte limit.
 */
#include "file_io.h"

#include "support/utf8.h"

#if defined(_WIN32)
#include <wchar.h>
#endif

namespace korvo::render {

File open_file(const std::string& path, const char* mode) {
#if defined(_WIN32)
  const std::u16string wide_path = mosswork::utf8::to_utf16(path);
  const std::string narrow_mode(mode);
  // Widening each char on its own works only because the mode is plain ASCII such as "rb".
  const std::wstring wide_mode(narrow_mode.begin(), narrow_mode.end());
  return File(_wfopen(reinterpret_cast<const wchar_t*>(wide_path.c_str()), wide_mode.c_str()));
#else
  return File(std::fopen(path.c_str(), mode));
#endif
}

bool remove_file(const std::string& path) {
#if defined(_WIN32)
  const std::u16string wide_path = mosswork::utf8::to_utf16(path);
  return _wremove(reinterpret_cast<const wchar_t*>(wide_path.c_str())) == 0;
#else
  return std::remove(path.c_str()) == 0;
#endif
}

std::expected<std::string, std::string> read_file(const std::string& path, std::size_t max_bytes) {
  File file = open_file(path, "rb");
  if (!file) return std::unexpected("cannot open " + path);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    // Checked before appending, so the string never passes max_bytes and the subtraction cannot
    // wrap. A file of exactly max_bytes is accepted; with max_bytes 0, only an empty file is.
    if (n > max_bytes - bytes.size()) {
      return std::unexpected(path + " is larger than " + std::to_string(max_bytes) + " bytes");
    }
    bytes.append(chunk, n);
    // A short read means end of file or an error; ferror below tells them apart.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::unexpected("cannot read " + path);
  return bytes;
}

}  // namespace korvo::render
