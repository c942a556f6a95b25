/*
 * Translates host input into engine terms. read_param_event checks that a header is a core
 * parameter-value event and maps its id to a table row with a clamped value. convert_event turns
 * note and MIDI events into EngineEvents, using decode_midi for the raw bytes. read_transport
 * copies only the transport fields the host flags as present.
 */
#include "mosswork-clap/host_events.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mosswork {

std::optional<std::pair<std::uint32_t, float>> read_param_event(const clap_event_header_t& event,
                                                                const ParamIdMap& id_map,
                                                                std::span<const ParamSpec> rows) noexcept {
  // The size check keeps the reinterpret_cast below from reading past a header shorter than the
  // parameter event struct.
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE ||
      event.size < sizeof(clap_event_param_value_t)) {
    return std::nullopt;
  }
  const auto& param = reinterpret_cast<const clap_event_param_value_t&>(event);
  if (param.param_id == CLAP_INVALID_ID || !std::isfinite(param.value)) return std::nullopt;
  const auto index = param_index_of(id_map, param.param_id);
  if (!index || *index >= rows.size()) return std::nullopt;
  // The double is clamped to float range before narrowing, so a finite value such as 1e300 becomes
  // the float maximum instead of an out-of-range conversion; the row then clamps it to its own
  // range.
  constexpr double top = std::numeric_limits<float>::max();
  const float value = static_cast<float>(std::clamp(param.value, -top, top));
  return std::pair{*index, rows[*index].clamp_value(value)};
}

EngineEvent decode_midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
  // A byte below 0x80 is not a status byte, so the default EngineEvent (kind none) is returned.
  if (status < 0x80) return {};
  const std::uint8_t channel = status & 0x0F;
  const std::uint8_t d1 = data1 & 0x7F;
  const std::uint8_t d2 = data2 & 0x7F;
  switch (status & 0xF0) {
    case 0x80:
      return EngineEvent::note_off(channel, d1, static_cast<float>(d2) / 127.0f);
    case 0x90:
      // By MIDI convention, a note on with velocity 0 is a note off.
      if (d2 == 0) return EngineEvent::note_off(channel, d1, 0.0f);
      return EngineEvent::note_on(channel, d1, static_cast<float>(d2) / 127.0f);
    case 0xE0: {
      const int v = d2 * 128 + d1;
      // The center, 8192, maps to 0. Up-bends divide by 8191 and down-bends by 8192, so both ends
      // reach exactly ±1: 16383 gives 8191/8191 = 1 and 0 gives -8192/8192 = -1.
      const float bend = d2 >= 64 ? static_cast<float>(v - 8192) / 8191.0f : static_cast<float>(v - 8192) / 8192.0f;
      // The raw bytes ride along for whoever wants the 14-bit value.
      return {EventKind::pitch_bend, channel, d1, d2, {bend}};
    }
    default:
      // Other messages pass through with their unmasked bytes.
      return EngineEvent::midi(status, data1, data2);
  }
}

EngineEvent convert_event(const clap_event_header_t& event) noexcept {
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return {};
  switch (event.type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE: {
      if (event.size < sizeof(clap_event_note_t)) return {};
      const auto& note = reinterpret_cast<const clap_event_note_t&>(event);
      // Any port above 0 is dropped; 0 and negative indexes pass.
      if (note.port_index > 0) return {};
      // -1 matches every channel or key, for the events that end notes.
      const bool ending = event.type != CLAP_EVENT_NOTE_ON;
      const auto field = [ending](std::int16_t value, std::int16_t top) -> std::optional<std::uint8_t> {
        if (value == -1 && ending) return ANY_NOTE;
        if (value < 0 || value > top) return std::nullopt;
        return static_cast<std::uint8_t>(value);
      };
      const auto channel_field = field(note.channel, 15);
      const auto key_field = field(note.key, 127);
      if (!channel_field || !key_field) return {};
      const std::uint8_t channel = *channel_field;
      const std::uint8_t key = *key_field;
      if (event.type == CLAP_EVENT_NOTE_CHOKE) return EngineEvent::note_choke(channel, key);
      // A NaN velocity counts as 0.
      const auto velocity = static_cast<float>(std::isnan(note.velocity) ? 0.0 : std::clamp(note.velocity, 0.0, 1.0));
      if (event.type == CLAP_EVENT_NOTE_ON) return EngineEvent::note_on(channel, key, velocity);
      return EngineEvent::note_off(channel, key, velocity);
    }
    case CLAP_EVENT_MIDI: {
      if (event.size < sizeof(clap_event_midi_t)) return {};
      const auto& midi = reinterpret_cast<const clap_event_midi_t&>(event);
      // Unlike notes, MIDI requires port exactly 0.
      if (midi.port_index != 0) return {};
      return decode_midi(midi.data[0], midi.data[1], midi.data[2]);
    }
    default:
      return {};
  }
}

Transport read_transport(const clap_event_transport_t* t) noexcept {
  Transport transport;
  if (t == nullptr) return transport;
  // A tempo that is flagged absent, not finite or not above 0 leaves the Transport default.
  if ((t->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite(t->tempo) && t->tempo > 0.0) {
    transport.tempo = t->tempo;
  }
  transport.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
  if ((t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0) {
    // song_pos_beats is fixed point, so dividing by CLAP_BEATTIME_FACTOR gives beats.
    transport.beats = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
  }
  return transport;
}

}  // namespace mosswork
