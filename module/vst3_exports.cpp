// The VST3 module's three exports: the class factory over the plug-in's CLAP
// entry, and the counted module init and exit.

#include <string>

#include "clap-vst3/factory.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"

#if defined(_WIN32)
#include <windows.h>

#include "support/utf8.h"
#define KORVO_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define KORVO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The class id never changes: the name-based (SHA-1) UUID of the plug-in id
// "labs.tarvik.korvo7b" in the DNS namespace, 73a3019e-bd29-5f6b-b5e9-b54953a67445,
// its bytes in RFC order.
constexpr mosswork::vst3::Uid CLASS_ID{{'\x73', '\xa3', '\x01', '\x9e', '\xbd', '\x29', '\x5f', '\x6b', '\xb5', '\xe9',
                                        '\xb5', '\x49', '\x53', '\xa6', '\x74', '\x45'}};

std::string module_path() {
#if defined(_WIN32)
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&module_path), &module);
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
  if (n == 0 || n >= std::size(buffer)) return {};
  return mosswork::utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&module_path), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
#endif
}

}  // namespace

KORVO_MODULE_EXPORT mosswork::vst3::IPluginFactory* KORVO_VST3_API GetPluginFactory() {
  using Entry = mosswork::ProductEntry<korvo::product>;
  return mosswork::vst3::get_plugin_factory(&Entry::entry, module_path().c_str(),
                                            {CLASS_ID, "Instrument|Synth", &Entry::accepts_sample_rate});
}

KORVO_MODULE_EXPORT bool InitDll() { return mosswork::vst3::init_dll(); }

KORVO_MODULE_EXPORT bool ExitDll() { return mosswork::vst3::exit_dll(); }
