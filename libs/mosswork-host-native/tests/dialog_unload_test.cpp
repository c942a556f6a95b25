// A host unloads a module while the module's file dialog is still open: the module
// stays loaded until the dialog ends, and then goes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HWND find_window_titled(const wchar_t* title) {
  struct Search {
    const wchar_t* title;
    HWND found;
  } search{title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t text[128] = {};
        GetWindowTextW(window, text, 128);
        if (std::wstring(text) != s->title) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

template <typename Done>
bool wait_for(Done done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

TEST(DialogUnload, TheModuleOutlivesItsUnloadWhileItsDialogIsOpenAndGoesAfterIt) {
  const std::wstring path = L"" PROBE_PATH;
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  using Open = int (*)();
  auto open = reinterpret_cast<Open>(reinterpret_cast<void*>(GetProcAddress(module, "open_import_and_close")));
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open(), 1);
  ASSERT_TRUE(FreeLibrary(module));

  // The host has let go; the dialog's thread still holds the module.
  HMODULE still = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &still));
  HWND dialog = nullptr;
  ASSERT_TRUE(wait_for([&] { return (dialog = find_window_titled(L"Import Presets")) != nullptr; }))
      << "the import dialog never showed";
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &still));

  // The user cancels: the thread ends and takes the module with it, and nothing breaks.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_for([&] {
    HMODULE h = nullptr;
    return !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &h);
  })) << "the module stayed loaded after the dialog ended";
}

}  // namespace
