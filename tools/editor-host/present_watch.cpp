/*
 * Records which rectangles a module copies into a window's device context, by pointing the
 * module's imported GetDC, BitBlt and ReleaseDC slots at recording wrappers. A present is seen as
 * GetDC for a window, the BitBlts into that DC, then ReleaseDC of it; at release the collected
 * rectangles go to the log. All state sits in one global Watch, so one module at a time is
 * watched, and each wrapper forwards to the original saved by redirect.
 */
#include "tools/editor-host/present_watch.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace editor_host {
namespace {

struct Watch {
  PresentLog log;
  decltype(&GetDC) get_dc = nullptr;
  decltype(&BitBlt) bit_blt = nullptr;
  decltype(&ReleaseDC) release_dc = nullptr;
  HDC open_dc = nullptr;  // the window DC of the present under way
  std::vector<RECT> copied;
};
Watch g_watch;

// GetDC(nullptr) gives the screen DC, which is passed through without starting a present.
HDC WINAPI recording_get_dc(HWND window) {
  HDC dc = g_watch.get_dc(window);
  if (window != nullptr) {
    g_watch.open_dc = dc;
    g_watch.copied.clear();
  }
  return dc;
}

// Converts width and height to a RECT: x 10, y 20, w 100, h 50 is stored as {10, 20, 110, 70}.
BOOL WINAPI recording_bit_blt(HDC target, int x, int y, int w, int h, HDC source, int sx, int sy, DWORD rop) {
  if (target != nullptr && target == g_watch.open_dc) g_watch.copied.push_back({x, y, x + w, y + h});
  return g_watch.bit_blt(target, x, y, w, h, source, sx, sy, rop);
}

// Presents that copied nothing are not logged. exchange hands the list over and leaves copied
// empty for the next present.
int WINAPI recording_release_dc(HWND window, HDC dc) {
  if (dc != nullptr && dc == g_watch.open_dc) {
    g_watch.open_dc = nullptr;
    if (!g_watch.copied.empty()) g_watch.log(std::exchange(g_watch.copied, {}));
  }
  return g_watch.release_dc(window, dc);
}

// Points the module's import slot for `name` at `replacement`; answers the previous target.
void* redirect_import(HMODULE module, std::string_view name, void* replacement) {
  // Walks every imported DLL's descriptors. Names are read from OriginalFirstThunk when present,
  // because FirstThunk holds the slots that get patched. Imports by ordinal have no name and are
  // skipped.
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (name != reinterpret_cast<const char*>(by_name->Name)) continue;
      DWORD old = 0;
      // The slot is made writable only for the write, and its old protection is then restored.
      if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old)) return nullptr;
      void* previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
      return previous;
    }
  }
  return nullptr;
}

// original is left untouched when the import is not found.
template <typename F>
bool redirect(HMODULE module, std::string_view name, F replacement, F& original) {
  void* previous = redirect_import(module, name, reinterpret_cast<void*>(replacement));
  if (previous != nullptr) original = reinterpret_cast<F>(previous);
  return previous != nullptr;
}

}  // namespace

// Answers true only if all three imports were found. Any that were found stay redirected even when
// another was not.
bool watch_presents(HMODULE module, PresentLog log) {
  if (module == nullptr) return false;
  g_watch.log = std::move(log);
  const bool dc = redirect(module, "GetDC", &recording_get_dc, g_watch.get_dc);
  const bool blt = redirect(module, "BitBlt", &recording_bit_blt, g_watch.bit_blt);
  const bool release = redirect(module, "ReleaseDC", &recording_release_dc, g_watch.release_dc);
  return dc && blt && release;
}

// The reference count is left unchanged, so the returned handle does not keep the module loaded.
// It stays null when the address lies in no module.
HMODULE module_holding(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(address), &module);
  return module;
}

}  // namespace editor_host
