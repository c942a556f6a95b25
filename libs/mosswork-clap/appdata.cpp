/*
 * Builds the per-user preset folder path. read_appdata supplies the APPDATA value, and
 * user_presets_folder turns away a value that is absent, empty or relative before it appends the
 * vendor, product and "Presets" segments.
 */
#include "mosswork-clap/appdata.h"

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork {
namespace {

// Names are UTF-8; a narrow path would read them in the system's code page on Windows.
std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::optional<std::filesystem::path> user_presets_folder(const std::optional<std::filesystem::path>& appdata,
                                                         std::string_view vendor, std::string_view product) {
  if (!appdata || appdata->empty() || !appdata->is_absolute()) return std::nullopt;
  return *appdata / utf8_path(vendor) / utf8_path(product) / "Presets";
}

std::optional<std::filesystem::path> read_appdata() {
#if defined(_WIN32)
  // Called with no buffer, the function returns the size needed including the terminating null,
  // and 0 when the variable is unset.
  const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), needed);
  // A length at or above `needed` means the value grew between the two calls; 0 here also covers
  // an empty value.
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return std::filesystem::path(value);
#else
  const char* value = std::getenv("APPDATA");
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
#endif
}

}  // namespace mosswork
