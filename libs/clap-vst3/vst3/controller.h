/*
 * Declares by hand the VST3 edit-controller interfaces and their data. These are ParameterInfo
 * with its flag bits, the restart flags, the extra MIDI controller numbers, and pure virtual
 * classes for the component handler, edit controller, MIDI mapping, attribute lists, messages and
 * connection points. Each class lists its methods in vtable order after those of its base,
 * FUnknown or IPluginBase, so their order must not change.
 */
#pragma once

// The edit controller, the host's component handler, MIDI mapping and the
// messages between component and controller.

#include "clap-vst3/vst3/factory.h"
#include "clap-vst3/vst3/stream.h"

namespace mosswork::vst3 {

// A forward declaration is enough, since createView only returns a pointer.
class IPlugView;

struct ParameterInfo {
  enum ParameterFlags : int32 {
    // Each flag is a single bit, combined with OR into ParameterInfo::flags. Bits 5 to 14 are left
    // unnamed here.
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  // Titles and units are fixed char16 buffers of 128 units, part of the struct's binary layout.
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

// Flags for IComponentHandler::restartComponent.
enum RestartFlags : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
};

// MIDI controller numbers beyond the 128 plain controllers.
enum ControllerNumbers : CtrlNumber {
  // These follow the plain controller numbers 0 to 127, and kCountCtrlNumber is the total of 130.
  kAfterTouch = 128,
  kPitchBend = 129,
  kCountCtrlNumber = 130,
};

class IComponentHandler : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API beginEdit(ParamID id) = 0;
  virtual tresult KORVO_VST3_API performEdit(ParamID id, ParamValue value_normalized) = 0;
  virtual tresult KORVO_VST3_API endEdit(ParamID id) = 0;
  // flags combine RestartFlags bits, so kParamValuesChanged | kLatencyChanged is 12.
  virtual tresult KORVO_VST3_API restartComponent(int32 flags) = 0;
};

// Derives from IPluginBase, so IPluginBase's slots come first and setComponentState follows them.
class IEditController : public IPluginBase {
 public:
  virtual tresult KORVO_VST3_API setComponentState(IBStream* state) = 0;
  virtual tresult KORVO_VST3_API setState(IBStream* state) = 0;
  virtual tresult KORVO_VST3_API getState(IBStream* state) = 0;
  virtual int32 KORVO_VST3_API getParameterCount() = 0;
  // A reference parameter is passed as a pointer at the binary level, so the host receives a
  // pointer to fill.
  virtual tresult KORVO_VST3_API getParameterInfo(int32 param_index, ParameterInfo& info) = 0;
  virtual tresult KORVO_VST3_API getParamStringByValue(ParamID id, ParamValue value_normalized,
                                                       String128 string) = 0;
  virtual tresult KORVO_VST3_API getParamValueByString(ParamID id, TChar* string,
                                                       ParamValue& value_normalized) = 0;
  virtual ParamValue KORVO_VST3_API normalizedParamToPlain(ParamID id, ParamValue value_normalized) = 0;
  virtual ParamValue KORVO_VST3_API plainParamToNormalized(ParamID id, ParamValue plain_value) = 0;
  virtual ParamValue KORVO_VST3_API getParamNormalized(ParamID id) = 0;
  virtual tresult KORVO_VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult KORVO_VST3_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* KORVO_VST3_API createView(FIDString name) = 0;
};

class IMidiMapping : public FUnknown {
 public:
  // The answer comes back through id. The 16-bit controller number also admits kAfterTouch and
  // kPitchBend beyond 127.
  virtual tresult KORVO_VST3_API getMidiControllerAssignment(int32 bus_index, int16 channel,
                                                             CtrlNumber midi_controller_number,
                                                             ParamID& id) = 0;
};

class IAttributeList : public FUnknown {
 public:
  using AttrID = const char*;
  virtual tresult KORVO_VST3_API setInt(AttrID id, int64 value) = 0;
  virtual tresult KORVO_VST3_API getInt(AttrID id, int64& value) = 0;
  virtual tresult KORVO_VST3_API setFloat(AttrID id, double value) = 0;
  virtual tresult KORVO_VST3_API getFloat(AttrID id, double& value) = 0;
  virtual tresult KORVO_VST3_API setString(AttrID id, const TChar* string) = 0;
  // The size is in bytes, not TChar units, so a String128 buffer is 256 bytes.
  virtual tresult KORVO_VST3_API getString(AttrID id, TChar* string, uint32 size_in_bytes) = 0;
  virtual tresult KORVO_VST3_API setBinary(AttrID id, const void* data, uint32 size_in_bytes) = 0;
  virtual tresult KORVO_VST3_API getBinary(AttrID id, const void*& data, uint32& size_in_bytes) = 0;
};

class IMessage : public FUnknown {
 public:
  virtual FIDString KORVO_VST3_API getMessageID() = 0;
  virtual void KORVO_VST3_API setMessageID(FIDString id) = 0;
  virtual IAttributeList* KORVO_VST3_API getAttributes() = 0;
};

class IConnectionPoint : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API connect(IConnectionPoint* other) = 0;
  virtual tresult KORVO_VST3_API disconnect(IConnectionPoint* other) = 0;
  virtual tresult KORVO_VST3_API notify(IMessage* message) = 0;
};

}  // namespace mosswork::vst3
