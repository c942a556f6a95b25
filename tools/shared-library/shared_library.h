#pragma once

// A loaded shared library (a DLL on Windows), for the test hosts: opened by a
// UTF-8 path, symbols looked up by name, unloaded when the object goes.

#include <expected>
#include <string>

namespace mosswork {

class SharedLibrary {
 public:
  static std::expected<SharedLibrary, std::string> open(const std::string& path);
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The exported symbol, or null.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void close() noexcept;
  void* handle_ = nullptr;
};

}  // namespace mosswork
