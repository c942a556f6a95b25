/*
 * Snapshots the CLAP plug-in's parameter list and answers a VST3 host's questions about it:
 * ParameterInfo records, lookup by id, and conversion between plain and 0..1 values. load() fills
 * params_ in the plug-in's order and builds a sorted (id, index) table that position() and find()
 * binary-search, so load must run before any lookup. The plug-in's parameters take the first
 * plugin_count() indexes, and the hidden MIDI parameters after them are described from their index
 * alone. midi_bytes turns a hidden parameter's value into a MIDI channel message.
 */
#include "clap-vst3/param_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "support/convert.h"
#include "support/utf8.h"

namespace mosswork::vst3 {

namespace {

void copy_title(String128 out, std::string_view utf8_text) {
  const std::u16string wide = utf8::to_utf16(utf8_text);
  // Cut at 127 UTF-16 units so the terminator still fits in the 128-unit field.
  const std::size_t n = std::min<std::size_t>(wide.size(), 127);
  std::memcpy(out, wide.data(), n * sizeof(char16_t));
  out[n] = 0;
}

bool is_stepped(const clap_param_info_t& p) { return (p.flags & CLAP_PARAM_IS_STEPPED) != 0; }

}  // namespace

void ParamMirror::load(const clap_plugin_t* plugin, const clap_plugin_params_t* params) {
  params_.clear();
  by_id_.clear();
  if (params == nullptr) return;
  const uint32 n = params->count(plugin);
  params_.reserve(n);
  for (uint32 i = 0; i < n; ++i) {
    clap_param_info_t info{};
    // Entries whose get_info fails are skipped, so the indexes that follow shift down and no
    // longer equal the plug-in's own.
    if (params->get_info(plugin, i, &info)) {
      // Terminates the name in place so later copies stop inside the array.
      info.name[sizeof(info.name) - 1] = 0;
      params_.push_back(info);
    }
  }
  for (std::size_t i = 0; i < params_.size(); ++i) by_id_.emplace_back(params_[i].id, i);
  // Pairs sort by id and then by index, so for a repeated id the lookup finds the lowest index.
  std::sort(by_id_.begin(), by_id_.end());
}

bool ParamMirror::info(int32 index, ParameterInfo& out) const {
  if (index < 0 || index >= count()) return false;
  out = ParameterInfo{};
  if (index < plugin_count()) {
    const clap_param_info_t& p = params_[static_cast<std::size_t>(index)];
    out.id = p.id;
    copy_title(out.title, p.name);
    copy_title(out.shortTitle, p.name);
    // Stepped parameters report their span as the step count; a stepped 0..4 range has 4 steps
    // (five values).
    out.stepCount = is_stepped(p) ? saturating_round<int32>(p.max_value - p.min_value) : 0;
    out.defaultNormalizedValue = to_normalized(p.id, p.default_value);
    out.unitId = 0;
    int32 flags = 0;
    if (p.flags & CLAP_PARAM_IS_AUTOMATABLE) flags |= ParameterInfo::kCanAutomate;
    if (p.flags & CLAP_PARAM_IS_READONLY) flags |= ParameterInfo::kIsReadOnly;
    if (p.flags & CLAP_PARAM_IS_HIDDEN) flags |= ParameterInfo::kIsHidden;
    if (p.flags & CLAP_PARAM_IS_PERIODIC) flags |= ParameterInfo::kIsWrapAround;
    if (p.flags & CLAP_PARAM_IS_BYPASS) flags |= ParameterInfo::kIsBypass;
    if ((p.flags & CLAP_PARAM_IS_ENUM) && is_stepped(p)) flags |= ParameterInfo::kIsList;
    out.flags = flags;
    return true;
  }
  // Example with 130 controllers per channel: plugin_count() + 135 gives midi_index 135, channel 1
  // and controller 5, titled "MIDI 2 CC 5".
  const int32 midi_index = index - plugin_count();
  const int channel = midi_index / MIDI_CONTROLLERS;
  const int controller = midi_index % MIDI_CONTROLLERS;
  out.id = midi_param(channel, controller);
  std::string title = "MIDI " + std::to_string(channel + 1) + " ";
  title += controller == kAfterTouch ? std::string("Channel Pressure")
           : controller == kPitchBend ? std::string("Pitch Bend")
                                      : "CC " + std::to_string(controller);
  copy_title(out.title, title);
  copy_title(out.shortTitle, title);
  // Pitch bend defaults to the centre; the others default to 0.
  out.defaultNormalizedValue = controller == kPitchBend ? 0.5 : 0.0;
  out.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsHidden;
  return true;
}

std::optional<std::size_t> ParamMirror::position(ParamID id) const {
  // Searching with (id, 0) lands on the first pair carrying that id.
  const auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair<ParamID, std::size_t>(id, 0));
  if (it == by_id_.end() || it->first != id) return std::nullopt;
  return it->second;
}

const clap_param_info_t* ParamMirror::find(ParamID id) const {
  const auto at = position(id);
  return at ? &params_[*at] : nullptr;
}

double ParamMirror::to_plain(ParamID id, double normalized) const {
  const clap_param_info_t* p = find(id);
  if (p == nullptr) return 0.0;
  // Non-finite input is treated as 0 before clamping.
  if (!is_finite(normalized)) normalized = 0.0;
  normalized = std::clamp(normalized, 0.0, 1.0);
  const double span = p->max_value - p->min_value;
  // Stepped values round to a whole step: on 0..4, 0.6 gives round(2.4) = 2.
  if (is_stepped(*p)) return p->min_value + std::round(normalized * span);
  return p->min_value + normalized * span;
}

double ParamMirror::to_normalized(ParamID id, double plain) const {
  const clap_param_info_t* p = find(id);
  if (p == nullptr || !is_finite(plain)) return 0.0;
  const double span = p->max_value - p->min_value;
  // A zero, negative or NaN span yields 0 instead of dividing by it; otherwise 25 on 0..100 gives
  // 0.25.
  if (!(span > 0.0)) return 0.0;
  return std::clamp((plain - p->min_value) / span, 0.0, 1.0);
}

std::optional<ParamMirror::MidiTarget> ParamMirror::midi_target(ParamID id) {
  if (id < MIDI_BASE) return std::nullopt;
  const ParamID offset = id - MIDI_BASE;
  // Only ids in [MIDI_BASE, MIDI_BASE + 16 × MIDI_CONTROLLERS) are MIDI targets.
  if (offset >= static_cast<ParamID>(MIDI_CHANNELS * MIDI_CONTROLLERS)) return std::nullopt;
  return MidiTarget{static_cast<int>(offset / MIDI_CONTROLLERS), static_cast<int>(offset % MIDI_CONTROLLERS)};
}

MidiBytes midi_bytes(ParamMirror::MidiTarget target, double normalized) {
  if (!is_finite(normalized)) normalized = 0.0;
  normalized = std::clamp(normalized, 0.0, 1.0);
  // The channel is masked to the four bits a status byte holds.
  const auto channel = static_cast<unsigned char>(target.channel & 0x0F);
  if (target.controller == kPitchBend) {
    // Pitch bend is 14 bits sent low seven bits first, so 1.0 gives 16383 and data bytes 0x7F,
    // 0x7F.
    const int bend = saturating_round<int>(normalized * 16383.0);
    return {{static_cast<unsigned char>(0xE0 | channel), static_cast<unsigned char>(bend & 0x7F),
             static_cast<unsigned char>((bend >> 7) & 0x7F)}};
  }
  const auto value = static_cast<unsigned char>(saturating_round<int>(normalized * 127.0));
  // Channel pressure carries one data byte, so the third byte is 0; every other controller becomes
  // a control change with controller number and value.
  if (target.controller == kAfterTouch) return {{static_cast<unsigned char>(0xD0 | channel), value, 0}};
  return {{static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(target.controller & 0x7F), value}};
}

}  // namespace mosswork::vst3
