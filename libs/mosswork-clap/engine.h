#pragma once

// What the audio side drives: the engine's hooks, as the processor calls them.
// The processor owns one engine, built at activation for the sample rate by
// the product's engine factory.

#include <cstdint>

#include "mosswork-bridge/link.h"
#include "mosswork-bridge/telemetry.h"
#include "mosswork-events/events.h"

namespace mosswork {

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

}  // namespace mosswork
