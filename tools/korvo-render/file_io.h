#pragma once

// Files by UTF-8 path on every platform (the wide API on Windows), always in binary mode.

#include <cstdio>
#include <expected>
#include <memory>
#include <string>

namespace korvo::render {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// mode is "rb" or "wb".
File open_file(const std::string& path, const char* mode);
bool remove_file(const std::string& path);

// The whole file, refused when it is larger than max_bytes.
std::expected<std::string, std::string> read_file(const std::string& path, std::size_t max_bytes);

}  // namespace korvo::render
