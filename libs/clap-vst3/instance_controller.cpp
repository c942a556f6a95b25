// The layer's edit controller and MIDI mapping: the plug-in's parameters as
// the host sees them, on the host's UI thread.

#include <algorithm>
#include <cmath>
#include <string>

#include "clap-vst3/instance.h"
#include "clap-vst3/string128.h"
#include "clap-vst3/view.h"
#include "support/convert.h"
#include "support/utf8.h"

namespace mosswork::vst3 {

tresult Instance::setComponentState(IBStream*) {
  // Component and controller are one object: the state is already in place.
  return kResultOk;
}

int32 Instance::getParameterCount() { return mirror_.count(); }

tresult Instance::getParameterInfo(int32 param_index, ParameterInfo& info) {
  return mirror_.info(param_index, info) ? kResultOk : kInvalidArgument;
}

// MIDI ids get their text without the plug-in: the value is clamped to 0..1 and scaled to 0..127,
// so 1.0 shows "127" and 2.0 is clamped and also shows "127".
tresult Instance::getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) {
  roles_.expect_main("getParamStringByValue");
  if (string == nullptr) return kInvalidArgument;
  if (ParamMirror::midi_target(id)) {
    copy_string128(string, std::to_string(saturating_round<int>(std::clamp(value_normalized, 0.0, 1.0) * 127.0)));
    return kResultOk;
  }
  // This check comes after the MIDI branch, so MIDI text works even when the plug-in has no params
  // extension.
  if (plugin_ == nullptr || params_ == nullptr || mirror_.find(id) == nullptr) return kInvalidArgument;
  char text[256] = {};
  // The plug-in formats plain values, so the host's normalised value is converted first; a
  // formatting failure returns kResultFalse, not kInvalidArgument.
  if (!params_->value_to_text(plugin_, id, mirror_.to_plain(id, value_normalized), text, sizeof(text))) {
    return kResultFalse;
  }
  // Forces a terminator even if the plug-in filled all 256 bytes, because copy_string128 reads the
  // buffer as a terminated string; the copy is then cut to 127 UTF-16 units.
  text[sizeof(text) - 1] = 0;
  copy_string128(string, text);
  return kResultOk;
}

tresult Instance::getParamValueByString(ParamID id, TChar* string, ParamValue& value_normalized) {
  roles_.expect_main("getParamValueByString");
  // Hidden MIDI ids are not in the mirror, so parsing text for them returns kInvalidArgument.
  if (string == nullptr || plugin_ == nullptr || params_ == nullptr || mirror_.find(id) == nullptr) {
    return kInvalidArgument;
  }
  // The scan stops after 1024 units when no terminator is found.
  std::size_t length = 0;
  while (length < 1024 && string[length] != 0) ++length;
  const std::string text = utf8::from_utf16(std::u16string_view(string, length));
  double plain = 0.0;
  if (!params_->text_to_value(plugin_, id, text.c_str(), &plain)) return kResultFalse;
  // The plug-in's plain result is clamped into 0..1, so 150 on a 0..100 parameter becomes 1.0.
  value_normalized = mirror_.to_normalized(id, plain);
  return kResultOk;
}

ParamValue Instance::normalizedParamToPlain(ParamID id, ParamValue value_normalized) {
  // For MIDI ids the plain and normalised values are the same number; unknown non-MIDI ids map to
  // 0 through the mirror.
  if (ParamMirror::midi_target(id)) return value_normalized;
  return mirror_.to_plain(id, value_normalized);
}

ParamValue Instance::plainParamToNormalized(ParamID id, ParamValue plain_value) {
  if (ParamMirror::midi_target(id)) return plain_value;
  return mirror_.to_normalized(id, plain_value);
}

ParamValue Instance::getParamNormalized(ParamID id) {
  roles_.expect_main("getParamNormalized");
  if (ParamMirror::midi_target(id)) {
    // The MIDI value is whatever setParamNormalized last stored at index id - MIDI_BASE.
    return midi_values_[static_cast<std::size_t>(id - ParamMirror::MIDI_BASE)].load(std::memory_order_relaxed);
  }
  const auto position = mirror_.position(id);
  if (plugin_ == nullptr || params_ == nullptr || !position) return 0.0;
  // A non-NaN entry was stored by setParamNormalized and takes precedence over asking the plug-in;
  // NaN marks an entry the host has not set.
  if (const double set = host_set_values_[*position]; !std::isnan(set)) return set;
  double plain = 0.0;
  // If the plug-in cannot report the value, the host sees 0.0.
  if (!params_->get_value(plugin_, id, &plain)) return 0.0;
  return mirror_.to_normalized(id, plain);
}

tresult Instance::setParamNormalized(ParamID id, ParamValue value) {
  roles_.expect_main("setParamNormalized");
  // The processor receives the same change through process(); the controller
  // answers with the value at once, until the plug-in reports that parameter.
  if (ParamMirror::midi_target(id)) {
    // Non-finite values are dropped but still answered with kResultOk; finite ones are clamped, so
    // 1.3 is stored as 1.0.
    if (is_finite(value)) {
      midi_values_[static_cast<std::size_t>(id - ParamMirror::MIDI_BASE)].store(std::clamp(value, 0.0, 1.0),
                                                                                std::memory_order_relaxed);
    }
    return kResultOk;
  }
  const auto position = mirror_.position(id);
  // Only ids in the mirror or the MIDI range are accepted; anything else is kInvalidArgument.
  if (!position) return kInvalidArgument;
  if (is_finite(value)) host_set_values_[*position] = std::clamp(value, 0.0, 1.0);
  return kResultOk;
}

tresult Instance::setComponentHandler(IComponentHandler* handler) {
  roles_.expect_main("setComponentHandler");
  // Passing the current handler again changes no reference counts; null drops the held handler.
  if (handler == handler_) return kResultOk;
  // A reference is taken on the new handler before the old one is released.
  if (handler != nullptr) handler->addRef();
  if (handler_ != nullptr) handler_->release();
  handler_ = handler;
  return kResultOk;
}

IPlugView* Instance::createView(FIDString name) {
  // Only the "editor" view is offered, and only when the plug-in's GUI extension accepts embedded
  // (not floating) Win32 windows.
  if (name == nullptr || std::strcmp(name, "editor") != 0 || plugin_ == nullptr) return nullptr;
  const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
  if (gui == nullptr || !gui->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false)) return nullptr;
  // The layer keeps a reference to the newest view, so resize requests and teardown can reach it.
  if (view_ != nullptr) view_->release();
  view_ = new EditorView(plugin_, gui);
  view_->addRef();
  return view_;
}

tresult Instance::getMidiControllerAssignment(int32 bus_index, int16 channel, CtrlNumber midi_controller_number,
                                              ParamID& id) {
  // Only the first event bus is mapped, for channels 0..15 and controller numbers
  // 0..MIDI_CONTROLLERS-1.
  if (bus_index != 0 || channel < 0 || channel >= ParamMirror::MIDI_CHANNELS || midi_controller_number < 0 ||
      midi_controller_number >= ParamMirror::MIDI_CONTROLLERS) {
    return kResultFalse;
  }
  // With 130 controllers per channel, channel 1 controller 7 maps to MIDI_BASE + 137.
  id = ParamMirror::midi_param(channel, midi_controller_number);
  return kResultTrue;
}

uint32 Instance::getProcessContextRequirements() {
  // Asks the host to fill in tempo, transport state, musical position, bar position and time
  // signature in every ProcessContext.
  return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState |
         IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedBarPositionMusic |
         IProcessContextRequirements::kNeedTimeSignature;
}

}  // namespace mosswork::vst3
