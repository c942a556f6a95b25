#pragma once

// The Win32 window shell: editor windows as child windows of a host's window.
// A window's scale is the host's scale when the host gives one, otherwise the
// window's DPI / 96; a DPI change after the parent moved monitors rescales it.

#include <windows.h>

#include <optional>

#include "mosswork-host-native/shell.h"
#include "mosswork-host-native/win32/dpi.h"

namespace mosswork::win32 {

// Where a window's scale comes from when the host gives none (tests put a monitor of
// their choosing behind it).
using ScaleSource = double (*)(HWND window);

class Win32Shell final : public WindowShell {
 public:
  explicit Win32Shell(std::optional<double> host_scale = std::nullopt, ScaleSource scale_source = &window_scale)
      : host_scale_(host_scale), scale_source_(scale_source) {}
  std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent, const OpenOptions& options,
                                                                     const WindowBuilder& builder) override;

 private:
  std::optional<double> host_scale_;
  ScaleSource scale_source_;
};

inline NativeHandle native_handle(HWND window) {
  return {NativeHandle::Kind::win32, reinterpret_cast<std::uintptr_t>(window)};
}

// The editor window class name in this module.
std::wstring editor_class_name();

// Unregisters the editor window class (module unload; no editor window may be open).
void unregister_editor_class();

}  // namespace mosswork::win32
