/*
 * Gives each test a private APPDATA. The constructor remembers the process's current value, makes
 * a fresh, uniquely named temporary folder and points APPDATA at it. The destructor restores the
 * remembered value, or unsets the variable, and removes the folder. presets_root reads APPDATA
 * back instead of using dir_, so it follows what the process now sees. The file, listing and link
 * helpers work on raw bytes and report failure without throwing.
 */
#include "mosswork/presets/testing/store_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork::testing {
namespace {

std::optional<std::wstring> get_appdata() {
#if defined(_WIN32)
  // Called with no buffer, the function returns the size needed including the terminating null.
  // The second call returns the length without it, so the resize drops the null.
  const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(L"APPDATA", value.data(), needed));
  return value;
#else
  const char* value = std::getenv("APPDATA");
  if (value == nullptr) return std::nullopt;
  return fs::path(value).wstring();
#endif
}

void set_appdata(const std::optional<std::wstring>& value) {
#if defined(_WIN32)
  // A null value deletes the variable, which restores "was unset".
  SetEnvironmentVariableW(L"APPDATA", value ? value->c_str() : nullptr);
#else
  if (value) {
    setenv("APPDATA", fs::path(*value).c_str(), 1);
  } else {
    unsetenv("APPDATA");
  }
#endif
}

}  // namespace

PrivateAppData::PrivateAppData() : saved_(get_appdata()) {
  // The steady-clock stamp together with the process-wide counter keeps two fixtures in one
  // process from choosing the same folder name.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  dir_ = fs::temp_directory_path() / ("korvo-presets-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(dir_);
  // canonical needs the folder to exist, hence after creation. It gives dir_ and APPDATA the
  // resolved path, even when the temporary folder is reached through a link.
  dir_ = fs::canonical(dir_);
  set_appdata(dir_.wstring());
}

PrivateAppData::~PrivateAppData() {
  // APPDATA is restored before the folder is removed. The error_code overload keeps a failed
  // removal from throwing out of the destructor.
  set_appdata(saved_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

fs::path PrivateAppData::presets_root() const {
  // value() throws when APPDATA is unset, for example after something else cleared it during the
  // test.
  return fs::path(get_appdata().value()) / "Tarvik Labs" / "korvo-7b" / "Presets";
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overload, a missing or unreadable folder yields no entries, so the answer
  // is an empty list.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  // Names are sorted by their bytes, so upper-case names come before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

bool make_directory_link(const fs::path& link, const fs::path& target) {
#if defined(_WIN32)
  // The unprivileged flag lets a non-administrator process make the link where the system permits
  // it. A zero return means no link was made.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
#else
  std::error_code error;
  // std::filesystem takes the target first and the link second, the reverse of this helper's
  // parameters.
  fs::create_directory_symlink(target, link, error);
  return !error;
#endif
}

bool make_file_link(const fs::path& link, const fs::path& target) {
#if defined(_WIN32)
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
#else
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
#endif
}

}  // namespace mosswork::testing
