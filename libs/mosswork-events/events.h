#pragma once

// What the plug-in runtime hands an engine on the audio thread: one packed
// event at its sample position, and the host transport before the events of
// a block. The CLAP glue writes these records and the engine reads them; no
// other event or transport type sits between the two.

#include <cstdint>
#include <optional>

namespace mosswork {

// A choke ends its notes at once, without their release.
enum class EventKind : std::uint8_t { note_on, note_off, pitch_bend, midi, none, note_choke };

// The channel or key of a note off or choke that matches every channel or key.
inline constexpr std::uint8_t ANY_NOTE = 0xFF;

struct EngineEvent {
  EventKind kind = EventKind::none;
  std::uint8_t b1 = 0;  // channel (notes, bend) or status byte (MIDI)
  std::uint8_t b2 = 0;  // key, low bits of the 14-bit bend, or first data byte
  std::uint8_t b3 = 0;  // 0, high bits of the bend, or second data byte
  // Velocity 0..1 or bend -1..1; for MIDI the integer status & 0xF0 in the same 32 bits
  // (the engine reads the status byte in b1 and never this field of a MIDI event).
  union {
    float value = 0.0f;
    std::uint32_t status;
  };

  static constexpr EngineEvent note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept {
    return {EventKind::note_on, channel, key, 0, {velocity}};
  }
  static constexpr EngineEvent note_off(std::uint8_t channel, std::uint8_t key, float velocity = 0.0f) noexcept {
    return {EventKind::note_off, channel, key, 0, {velocity}};
  }
  static constexpr EngineEvent note_choke(std::uint8_t channel, std::uint8_t key) noexcept {
    return {EventKind::note_choke, channel, key, 0, {0.0f}};
  }
  static constexpr EngineEvent bend(std::uint8_t channel, float value) noexcept {
    return {EventKind::pitch_bend, channel, 0, 0, {value}};
  }
  static constexpr EngineEvent midi(std::uint8_t status_byte, std::uint8_t data1, std::uint8_t data2) noexcept {
    EngineEvent e{EventKind::midi, status_byte, data1, data2};
    e.status = status_byte & 0xF0u;
    return e;
  }
};

// What the host told about its transport; what it left out is absent. Without
// a tempo the engine keeps the last one it had; playing without a beat
// position, the engine's beat runs on from the tempo.
struct Transport {
  std::optional<double> tempo;  // beats per minute
  std::optional<double> beats;  // beat position, when the host has a timeline
  bool playing = false;
};

}  // namespace mosswork
