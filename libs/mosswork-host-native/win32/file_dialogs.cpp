// The Windows common item dialogs, each on a thread of its own. The thread pins this
// module while it runs and leaves through FreeLibraryAndExitThread, so a host may close
// the editor and unload the module while a dialog is still open. It is never joined:
// its answer is handed over through a shared slot the editor's tick polls.

#include <windows.h>
#include <shobjidl.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "mosswork-host-native/preset_dialogs.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

std::wstring wide(std::string_view text) {
  const std::u16string units = utf8::to_utf16(text);
  return std::wstring(units.begin(), units.end());
}

// Where a dialog's thread leaves its answer.
struct AnswerSlot {
  std::mutex lock;
  bool ready = false;
  std::optional<std::string> path;
};

struct DialogJob {
  FileDialogRequest request;
  std::shared_ptr<AnswerSlot> slot;
  HMODULE module = nullptr;
};

std::optional<std::string> run_dialog(const FileDialogRequest& request) {
  const bool save = request.kind == FileDialogRequest::Kind::save;
  IFileDialog* dialog = nullptr;
  const HRESULT made = CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                        CLSCTX_INPROC_SERVER, save ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                                        reinterpret_cast<void**>(&dialog));
  if (FAILED(made) || dialog == nullptr) return std::nullopt;
  const std::wstring title = wide(request.title), filter_name = wide(request.filter_name);
  std::wstring pattern;
  for (const std::string& extension : request.extensions) {
    if (!pattern.empty()) pattern += L';';
    pattern += L"*." + wide(extension);
  }
  const COMDLG_FILTERSPEC filter{filter_name.c_str(), pattern.c_str()};
  dialog->SetTitle(title.c_str());
  dialog->SetFileTypes(1, &filter);
  if (!request.extensions.empty()) dialog->SetDefaultExtension(wide(request.extensions.front()).c_str());
  if (save) dialog->SetFileName(wide(request.file_name).c_str());
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | (save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST);
  dialog->SetOptions(options);
  const HWND owner =
      request.parent.kind == NativeHandle::Kind::win32 ? reinterpret_cast<HWND>(request.parent.value) : nullptr;
  std::optional<std::string> chosen;
  if (SUCCEEDED(dialog->Show(IsWindow(owner) ? owner : nullptr))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item)) && item != nullptr) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
        const std::wstring_view units(path);
        chosen = utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
        CoTaskMemFree(path);
      }
      item->Release();
    }
  }
  dialog->Release();
  return chosen;
}

DWORD WINAPI dialog_thread(void* parameter) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(parameter));
    module = job->module;
    std::optional<std::string> chosen;
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
      chosen = run_dialog(job->request);
      CoUninitialize();
    }
    std::lock_guard guard(job->slot->lock);
    job->slot->path = std::move(chosen);
    job->slot->ready = true;
  }
  // Everything of this module the thread held is gone; only now may the module go.
  FreeLibraryAndExitThread(module, 0);
}

class PendingWin32Dialog final : public PendingFileDialog {
 public:
  explicit PendingWin32Dialog(std::shared_ptr<AnswerSlot> slot) : slot_(std::move(slot)) {}
  std::optional<std::optional<std::string>> poll() override {
    std::lock_guard guard(slot_->lock);
    if (!slot_->ready) return std::nullopt;
    return slot_->path;
  }

 private:
  std::shared_ptr<AnswerSlot> slot_;
};

class Win32FileDialogs final : public FileDialogFacility {
 public:
  std::unique_ptr<PendingFileDialog> start(const FileDialogRequest& request) override {
    auto job = std::make_unique<DialogJob>(DialogJob{request, std::make_shared<AnswerSlot>(), nullptr});
    // The thread's own reference on this module, given back as it exits.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&dialog_thread), &job->module)) {
      return nullptr;
    }
    auto pending = std::make_unique<PendingWin32Dialog>(job->slot);
    const HMODULE module = job->module;
    HANDLE thread = CreateThread(nullptr, 0, &dialog_thread, job.get(), 0, nullptr);
    if (thread == nullptr) {
      FreeLibrary(module);
      return nullptr;
    }
    job.release();  // the thread owns it now
    CloseHandle(thread);
    return pending;
  }
};

}  // namespace

std::shared_ptr<FileDialogFacility> native_file_dialogs() { return std::make_shared<Win32FileDialogs>(); }

}  // namespace mosswork
