#pragma once

// The Win32 window shell: editor windows as child windows of a host's window.
// A window's scale is the host's scale when the host gives one, otherwise the
// window's DPI / 96; a DPI change after the parent moved monitors rescales it.

#include <windows.h>

#include <optional>

#include "mosswork-host-native/shell.h"

namespace mosswork::win32 {

class Win32Shell final : public WindowShell {
 public:
  explicit Win32Shell(std::optional<double> host_scale = std::nullopt) : host_scale_(host_scale) {}
  std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent, const OpenOptions& options,
                                                                     const WindowBuilder& builder) override;

 private:
  std::optional<double> host_scale_;
};

inline NativeHandle native_handle(HWND window) {
  return {NativeHandle::Kind::win32, reinterpret_cast<std::uintptr_t>(window)};
}

// The editor window class name in this module.
std::wstring editor_class_name();

// Unregisters the editor window class (module unload; no editor window may be open).
void unregister_editor_class();

}  // namespace mosswork::win32
