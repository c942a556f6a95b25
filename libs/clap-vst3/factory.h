#pragma once

#include <atomic>

#include "clap-vst3/vst3/factory.h"
#include "clap-abi/clap/entry.h"
#include "clap-abi/clap/factory.h"

namespace mosswork::vst3 {

// What the module tells the layer about the one class it presents.
struct ClassConfig {
  Uid class_id;
  const char* sub_categories;  // e.g. "Instrument|Synth"
  // Whether the plug-in activates at a sample rate, as its CLAP entry's owner
  // knows it: setupProcessing refuses a rate the plug-in would refuse, since
  // hosts trust an accepted setup to activate. Null: any finite positive rate.
  bool (*accepts_sample_rate)(double sample_rate) = nullptr;
};

// The VST3 class factory over the CLAP plug-in factory: one audio-module class
// named after the plug-in's descriptor.
class Factory final : public IPluginFactory3 {
 public:
  Factory(const clap_plugin_factory_t* clap_factory, const clap_plugin_descriptor_t* descriptor,
          ClassConfig config);

  tresult KORVO_VST3_API queryInterface(const TUID iid, void** obj) override;
  uint32 KORVO_VST3_API addRef() override;
  uint32 KORVO_VST3_API release() override;

  tresult KORVO_VST3_API getFactoryInfo(PFactoryInfo* info) override;
  int32 KORVO_VST3_API countClasses() override;
  tresult KORVO_VST3_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult KORVO_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult KORVO_VST3_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult KORVO_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult KORVO_VST3_API setHostContext(FUnknown* context) override;

 private:
  ~Factory() = default;

  std::atomic<uint32> refs_{1};
  const clap_plugin_factory_t* clap_factory_;
  const clap_plugin_descriptor_t* descriptor_;
  ClassConfig config_;
};

// The module's three exports, for a module that links the CLAP plug-in in.
// GetPluginFactory initialises the CLAP entry with the module's own path on
// first use and answers the same factory (one more reference) afterwards.
IPluginFactory* get_plugin_factory(const clap_plugin_entry_t* entry, const char* module_path, ClassConfig config);
// InitDll and ExitDll are counted: the first opens the hidden timer window, the
// last deinitialises the CLAP entry and closes the window.
bool init_dll();
bool exit_dll();
int dll_init_count();

}  // namespace mosswork::vst3
