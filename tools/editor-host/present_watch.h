#pragma once

// What the plug-in's presenter copies to its window, seen from the host: the plug-in
// module's own imports of GetDC, BitBlt and ReleaseDC are redirected through recorders
// (nothing else in the process changes). A present is the copies made between taking
// a window's device context and releasing it.

#include <windows.h>

#include <functional>
#include <vector>

namespace editor_host {

using PresentLog = std::function<void(const std::vector<RECT>& copied)>;

// Starts reporting the module's presents; false when its imports lack those calls.
bool watch_presents(HMODULE module, PresentLog log);

// The module that holds `address` (code or data), or null.
HMODULE module_holding(const void* address);

}  // namespace editor_host
