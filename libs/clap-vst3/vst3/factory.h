/*
 * Declares the records a plugin module's class factory fills in and the interfaces a host uses to
 * query it. IPluginFactory reports vendor data and a class count, gives class info by index, and
 * creates instances by class and interface id. IPluginFactory2 and IPluginFactory3 each add a
 * richer per-class record, the latter with char16 strings and a host-context setter. IPluginBase
 * is the initialize and terminate pair, and IHostApplication is an object that can be passed as
 * that context.
 */
#pragma once

// The module's class factory and the records it fills in.

#include "clap-vst3/vst3/base.h"

namespace mosswork::vst3 {

struct PFactoryInfo {
  // Bits combined into PFactoryInfo::flags; bit 2 has no name here.
  enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  // Fixed-size char8 arrays, so strings longer than the array cannot be stored whole.
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  // The largest int32, usable as a cardinality value.
  static constexpr int32 kManyInstances = 0x7FFFFFFF;
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Same layout as PClassInfo2, except that name, vendor, version and sdkVersion are char16.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

// Class categories and flags a factory reports.
inline constexpr const char* kAudioModuleClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";
inline constexpr uint32 kDistributable = 1 << 0;
inline constexpr uint32 kSimpleModeSupported = 1 << 1;

class IPluginFactory : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 KORVO_VST3_API countClasses() = 0;
  virtual tresult KORVO_VST3_API getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult KORVO_VST3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult KORVO_VST3_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult KORVO_VST3_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult KORVO_VST3_API setHostContext(FUnknown* context) = 0;
};

class IPluginBase : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API initialize(FUnknown* context) = 0;
  virtual tresult KORVO_VST3_API terminate() = 0;
};

class IHostApplication : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API getName(String128 name) = 0;
  virtual tresult KORVO_VST3_API createInstance(TUID cid, TUID iid, void** obj) = 0;
};

}  // namespace mosswork::vst3
