#pragma once

// The framebuffer surface of a Win32 window: a top-down 32-bit DIB section in a
// memory device context, copied to the window with BitBlt.

#include <windows.h>

#include <expected>
#include <memory>
#include <string>

#include "mosswork-host-native/framebuffer.h"

namespace mosswork::win32 {

// A surface bound to `window`; fails when the window has no device context.
std::expected<std::unique_ptr<FramebufferSurface>, std::string> make_gdi_surface(HWND window);

}  // namespace mosswork::win32
