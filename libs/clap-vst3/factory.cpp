/*
 * Presents a linked CLAP plug-in to a VST3 host as a single audio-module class. Factory answers
 * the class queries from the first CLAP descriptor and the module's ClassConfig, and builds a new
 * Instance for each createInstance call. The module exports share one ModuleState:
 * get_plugin_factory initialises the CLAP entry and builds the factory once, init_dll and exit_dll
 * count loads, and the last exit_dll releases the module's factory reference, deinitialises the
 * entry and closes the timer window.
 */
#include "clap-vst3/factory.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "clap-vst3/instance.h"
#include "clap-vst3/log.h"
#include "clap-vst3/module_timers.h"
#include "support/utf8.h"

namespace mosswork::vst3 {

namespace {

// Reported to the host as the SDK version in getClassInfo2 and getClassInfoUnicode.
constexpr const char* SDK_VERSION = "VST 3.7.0";

// Zero-fills first and copies at most N - 1 bytes, so the field always ends in a zero byte; a null
// text leaves it empty.
template <std::size_t N>
void copy_text(char (&out)[N], const char* text) {
  std::memset(out, 0, N);
  if (text != nullptr) std::strncpy(out, text, N - 1);
}

template <std::size_t N>
void copy_wide(char16 (&out)[N], const char* text) {
  std::memset(out, 0, sizeof(out));
  const std::u16string wide = utf8::to_utf16(text != nullptr ? text : "");
  std::memcpy(out, wide.data(), std::min(wide.size(), N - 1) * sizeof(char16));
}

}  // namespace

Factory::Factory(const clap_plugin_factory_t* clap_factory, const clap_plugin_descriptor_t* descriptor,
                 ClassConfig config)
    : clap_factory_(clap_factory), descriptor_(descriptor), config_(config) {}

// One object serves all four factory interfaces; each success adds a reference for the caller, and
// a failure sets *obj to null.
tresult Factory::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (iid::FUnknown.matches(iid) || iid::IPluginFactory.matches(iid) || iid::IPluginFactory2.matches(iid) ||
      iid::IPluginFactory3.matches(iid)) {
    *obj = this;
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// A relaxed increment is enough: a new reference can only come from a holder of an existing one.
uint32 Factory::addRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Factory::release() {
  // acq_rel makes every earlier use by other holders visible before the last one deletes.
  const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult Factory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  copy_text(info->vendor, descriptor_->vendor);
  copy_text(info->url, descriptor_->url);
  copy_text(info->email, "");
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

// Always one class, so every per-index query accepts only index 0.
int32 Factory::countClasses() { return 1; }

tresult Factory::getClassInfo(int32 index, PClassInfo* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  // The class id comes from ClassConfig, the name, vendor and version from the CLAP descriptor.
  std::memcpy(info->cid, config_.class_id.bytes, 16);
  info->cardinality = PClassInfo::kManyInstances;
  copy_text(info->category, kAudioModuleClass);
  copy_text(info->name, descriptor_->name);
  return kResultOk;
}

tresult Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  std::memcpy(info->cid, config_.class_id.bytes, 16);
  info->cardinality = PClassInfo::kManyInstances;
  copy_text(info->category, kAudioModuleClass);
  copy_text(info->name, descriptor_->name);
  info->classFlags = 0;  // component and controller are one object: not distributable
  copy_text(info->subCategories, config_.sub_categories);
  copy_text(info->vendor, descriptor_->vendor);
  copy_text(info->version, descriptor_->version);
  copy_text(info->sdkVersion, SDK_VERSION);
  return kResultOk;
}

tresult Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  std::memcpy(info->cid, config_.class_id.bytes, 16);
  info->cardinality = PClassInfo::kManyInstances;
  copy_text(info->category, kAudioModuleClass);
  copy_wide(info->name, descriptor_->name);
  info->classFlags = 0;
  copy_text(info->subCategories, config_.sub_categories);
  copy_wide(info->vendor, descriptor_->vendor);
  copy_wide(info->version, descriptor_->version);
  copy_wide(info->sdkVersion, SDK_VERSION);
  return kResultOk;
}

tresult Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // A wrong class id answers kInvalidArgument with *obj already null.
  if (!config_.class_id.matches(cid)) return kInvalidArgument;
  // Each instance gets the CLAP factory and the descriptor's id, so create_plugin later makes this
  // same plug-in.
  auto* instance = new Instance(clap_factory_, descriptor_->id, config_.accepts_sample_rate);
  // On success queryInterface adds the caller's reference; the release right after gives up the
  // one held here, so a failed query leaves nothing behind.
  const tresult result = instance->queryInterface(iid, obj);
  instance->release();
  return result;
}

// The host context is accepted and not kept.
tresult Factory::setHostContext(FUnknown*) { return kResultOk; }

// ---- module exports ----

namespace {

// Held in a function-local static, so it exists on first use whatever order the module's globals
// are built in.
struct ModuleState {
  int init_count = 0;
  const clap_plugin_entry_t* entry = nullptr;  // set once its init succeeded
  Factory* factory = nullptr;                  // the module's own reference
};

ModuleState& module_state() {
  static ModuleState state;
  return state;
}

}  // namespace

IPluginFactory* get_plugin_factory(const clap_plugin_entry_t* entry, const char* module_path, ClassConfig config) {
  ModuleState& state = module_state();
  if (state.factory == nullptr) {
    // Without an entry, or when init fails, nothing is kept and the next call tries again; a null
    // path is passed as an empty string.
    if (entry == nullptr || !entry->init(module_path != nullptr ? module_path : "")) {
      log_line(CLAP_LOG_ERROR, "the plug-in entry failed to initialise");
      return nullptr;
    }
    // Only the plug-in at index 0 is presented, and only when the factory lists at least one.
    const auto* clap_factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor_t* descriptor =
        clap_factory != nullptr && clap_factory->get_plugin_count(clap_factory) > 0
            ? clap_factory->get_plugin_descriptor(clap_factory, 0)
            : nullptr;
    if (descriptor == nullptr) {
      log_line(CLAP_LOG_ERROR, "the plug-in entry offers no plug-in");
      entry->deinit();  // every init is matched; the next call starts over
      return nullptr;
    }
    state.entry = entry;
    // Built once; the config of this first successful call is the one every later call shares.
    state.factory = new Factory(clap_factory, descriptor, config);
  }
  // Every caller gets its own reference on top of the module's, so the factory outlives any host
  // that still holds it after exit_dll.
  state.factory->addRef();
  return state.factory;
}

bool init_dll() {
  ModuleState& state = module_state();
  // Only the first of nested loads opens the timer window; the call always answers true.
  if (state.init_count++ == 0) open_timer_window();
  return true;
}

bool exit_dll() {
  ModuleState& state = module_state();
  // An exit_dll with no matching init_dll answers false and changes nothing.
  if (state.init_count <= 0) return false;
  // Example: two init_dll calls then one exit_dll leave the count at 1 and tear nothing down.
  if (--state.init_count > 0) return true;
  if (state.factory != nullptr) {
    // The factory reference goes before the entry is deinitialised.
    state.factory->release();
    state.factory = nullptr;
  }
  if (state.entry != nullptr) {
    state.entry->deinit();
    state.entry = nullptr;
  }
  close_timer_window();
  return true;
}

// The current count of unmatched init_dll calls.
int dll_init_count() { return module_state().init_count; }

}  // namespace mosswork::vst3
