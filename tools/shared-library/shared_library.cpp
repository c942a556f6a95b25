/*
 * Loads a shared library and holds its handle until close releases it. On Windows it calls
 * LoadLibraryW with the UTF-8 path converted to UTF-16; elsewhere it calls dlopen. A null handle
 * means nothing is loaded, so symbol returns null and close does nothing, and moved-from objects
 * can be destroyed harmlessly. Errors come back as text naming the path with GetLastError's code
 * or dlerror's message.
 */
#include "tools/shared-library/shared_library.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>

#include "support/utf8.h"
#else
#include <dlfcn.h>
#endif

namespace mosswork {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& path) {
#if defined(_WIN32)
  const std::u16string wide = utf8::to_utf16(path);
  HMODULE handle = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (handle == nullptr) return std::unexpected("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  return SharedLibrary(handle);
#else
  // RTLD_NOW resolves every symbol at load, so unresolved ones fail here rather than at first
  // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return std::unexpected("cannot load " + path + ": " + (error != nullptr ? error : "unknown error"));
  }
  return SharedLibrary(handle);
#endif
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this guard, moving an object into itself would close the handle and then take back the
  // handle it had just freed.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() { close(); }

void* SharedLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

void SharedLibrary::close() noexcept {
  if (handle_ == nullptr) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
}

}  // namespace mosswork
