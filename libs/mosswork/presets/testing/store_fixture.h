#pragma once

// Test helpers for the preset stores: a private APPDATA folder set in-process
// for the life of a test, plain file helpers and link creation.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/presets/store.h"

namespace mosswork::testing {

namespace fs = std::filesystem;

// A store call's outcome as text, so a failing check prints it: "ok" or the message.
template <typename T>
std::string outcome(const std::expected<T, std::string>& result) {
  return result ? std::string("ok") : result.error();
}

// A load's text, or "(gone)", or "(unreadable: {why})".
inline std::string loaded(const LoadResult& result) {
  if (result) return *result;
  if (result.error().kind == LoadFailure::Kind::gone) return "(gone)";
  return "(unreadable: " + result.error().why + ")";
}

// A fresh temporary folder set as APPDATA (the old value comes back at the end).
class PrivateAppData {
 public:
  PrivateAppData();
  ~PrivateAppData();
  PrivateAppData(const PrivateAppData&) = delete;
  PrivateAppData& operator=(const PrivateAppData&) = delete;

  // The temporary folder itself (APPDATA's value).
  const fs::path& dir() const { return dir_; }
  // APPDATA as the process now reads it, joined with the product's preset folder.
  fs::path presets_root() const;

 private:
  fs::path dir_;
  std::optional<std::wstring> saved_;
};

void write_file(const fs::path& path, const std::string& text);
std::string read_file(const fs::path& path);
// The names in a folder, sorted; links are not entered.
std::vector<std::string> folder_names(const fs::path& dir);
// A directory link (symbolic link, or what the platform offers); false when it cannot be made.
bool make_directory_link(const fs::path& link, const fs::path& target);
bool make_file_link(const fs::path& link, const fs::path& target);

}  // namespace mosswork::testing
