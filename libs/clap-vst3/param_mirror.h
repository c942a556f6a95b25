#pragma once

#include <optional>
#include <vector>

#include "clap-vst3/vst3/controller.h"
#include "clap-abi/clap/ext/params.h"

namespace mosswork::vst3 {

// What a VST3 host sees of the plug-in's parameters: the plug-in's own
// parameters (plain values in their ranges, normalised 0..1 for the host),
// followed by hidden parameters that carry MIDI controllers, channel pressure
// and pitch bend for the host's MIDI mapping.
class ParamMirror {
 public:
  // MIDI parameter ids: base + channel * 130 + controller (0-127 controllers,
  // 128 channel pressure, 129 pitch bend).
  static constexpr ParamID MIDI_BASE = 0x01000000;
  static constexpr int MIDI_CHANNELS = 16;
  static constexpr int MIDI_CONTROLLERS = kCountCtrlNumber;

  struct MidiTarget {
    int channel;
    int controller;
  };

  // Reads the plug-in's parameter list (UI thread, before processing starts).
  void load(const clap_plugin_t* plugin, const clap_plugin_params_t* params);

  // Plug-in parameters plus the hidden MIDI ones.
  int32 count() const { return static_cast<int32>(params_.size()) + MIDI_CHANNELS * MIDI_CONTROLLERS; }
  int32 plugin_count() const { return static_cast<int32>(params_.size()); }
  bool info(int32 index, ParameterInfo& out) const;

  // The plug-in parameter with this id, or null; its position in the list.
  const clap_param_info_t* find(ParamID id) const;
  std::optional<std::size_t> position(ParamID id) const;

  // Conversions between the host's normalised values and plain values; stepped
  // parameters land on whole steps. Unknown ids map to 0.
  double to_plain(ParamID id, double normalized) const;
  double to_normalized(ParamID id, double plain) const;

  static ParamID midi_param(int channel, int controller) {
    return MIDI_BASE + static_cast<ParamID>(channel * MIDI_CONTROLLERS + controller);
  }
  static std::optional<MidiTarget> midi_target(ParamID id);

 private:
  std::vector<clap_param_info_t> params_;
  std::vector<std::pair<ParamID, std::size_t>> by_id_;  // sorted by id
};

// The three MIDI bytes a hidden MIDI parameter's normalised value stands for.
struct MidiBytes {
  unsigned char data[3];
};
MidiBytes midi_bytes(ParamMirror::MidiTarget target, double normalized);

}  // namespace mosswork::vst3
