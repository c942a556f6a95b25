#pragma once

// The records the plug-in runtime hands the engine: one packed event at its
// sample position, and the host transport before the events of a block.

#include <cstdint>

namespace korvo {

enum class EventKind : std::uint8_t { NoteOn = 0, NoteOff = 1, PitchBend = 2, Midi = 3, None = 4 };

struct EngineEvent {
  EventKind kind = EventKind::None;
  std::uint8_t b1 = 0;  // channel (notes, bend) or status byte (MIDI)
  std::uint8_t b2 = 0;  // key, low bits of the 14-bit bend, or first data byte
  std::uint8_t b3 = 0;  // 0, high bits of the bend, or second data byte
  float value = 0.0f;   // velocity 0..1 or bend -1..1; unused for MIDI (the status is in b1)

  static constexpr EngineEvent note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept {
    return {EventKind::NoteOn, channel, key, 0, velocity};
  }
  static constexpr EngineEvent note_off(std::uint8_t channel, std::uint8_t key, float velocity = 0.0f) noexcept {
    return {EventKind::NoteOff, channel, key, 0, velocity};
  }
  static constexpr EngineEvent bend(std::uint8_t channel, float value) noexcept {
    return {EventKind::PitchBend, channel, 0, 0, value};
  }
  static constexpr EngineEvent midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    return {EventKind::Midi, status, data1, data2, 0.0f};
  }
};

struct Transport {
  double tempo = 120.0;  // beats per minute
  double beats = 0.0;    // beat position
  bool playing = false;
};

// Where an arpeggiator sends the notes it plays and ends: a plain function with
// a context pointer, so nothing is allocated to call it.
struct EventSink {
  void* context = nullptr;
  void (*fn)(void*, const EngineEvent&) = nullptr;

  void operator()(const EngineEvent& e) const noexcept {
    if (fn != nullptr) fn(context, e);
  }
};

}  // namespace korvo
