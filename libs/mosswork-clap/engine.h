#pragma once

// What the audio side drives: the engine's hooks, as the processor calls them.
// The processor owns one engine, built at activation for the sample rate.

#include <cstdint>
#include <memory>

#include "mosswork-bridge/link.h"
#include "mosswork-bridge/telemetry.h"

namespace mosswork {

enum class EngineEventKind : std::uint8_t { note_on = 0, note_off = 1, pitch_bend = 2, midi = 3, none = 4 };

// One event for the engine's event dispatch.
struct EngineEvent {
  EngineEventKind kind = EngineEventKind::none;
  std::uint8_t b1 = 0;  // channel (note on, note off, bend) or status byte (midi)
  std::uint8_t b2 = 0;  // key, low 8 bits of the 14-bit bend, or first data byte
  std::uint8_t b3 = 0;  // 0, high bits of the bend, or second data byte
  // velocity 0..1 (notes), bend -1..+1, or for midi the integer status & 0xF0 in the float's place
  union {
    float value;
    std::uint32_t status;
  };
  EngineEvent() : value(0.0f) {}
};

struct Transport {
  double tempo = 120.0;  // beats per minute
  double beats = 0.0;    // beat position
  bool playing = false;
};

// The engine's hooks. Built on the UI thread at activation; every other call
// runs on the audio thread and must not allocate, lock or wait.
class AudioEngine : public EngineSink, public TelemetrySource {
 public:
  // Back to the state right after building (voices silent, smoothers at their targets).
  virtual void reset() noexcept = 0;
  virtual void apply_transport(const Transport& transport) noexcept = 0;
  virtual void handle_event(const EngineEvent& event) noexcept = 0;
  // Renders frames [start, end) of `channel_count` (1 or 2) output channels.
  virtual void render_block(float* const* channels, std::uint32_t channel_count, std::uint32_t start,
                            std::uint32_t end) noexcept = 0;
};

// The synthesizer engine for a sample rate (8 000 to 768 000 Hz); all its
// memory is taken here. May throw std::bad_alloc.
std::unique_ptr<AudioEngine> build_engine(float sample_rate);

}  // namespace mosswork
