/*
 * Supplies the default engine factory. build_engine ignores the sample rate and returns an engine
 * whose hooks do nothing, except that render_block writes zeros, so the processor outputs silence.
 */
#include "mosswork-clap/engine.h"

#include <algorithm>

namespace mosswork {
namespace {

class SilentEngine final : public AudioEngine {
 public:
  void apply_param(std::uint32_t, float) noexcept override {}
  void apply_setting(std::uint16_t, std::uint16_t) noexcept override {}
  void reset() noexcept override {}
  void apply_transport(const Transport&) noexcept override {}
  void handle_event(const EngineEvent&) noexcept override {}
  void render_block(float* const* channels, std::uint32_t channel_count, std::uint32_t start,
                    std::uint32_t end) noexcept override {
    // Only frames [start, end) of each channel are zeroed; the rest of each buffer is left as the
    // caller had it.
    for (std::uint32_t c = 0; c < channel_count; ++c) std::fill(channels[c] + start, channels[c] + end, 0.0f);
  }
  void drain_scope(TelemetryWriter&) noexcept override {}
  void take_meters(TelemetryWriter&) noexcept override {}
  void take_meter_word(TelemetryWriter&) noexcept override {}
};

}  // namespace

std::unique_ptr<AudioEngine> build_engine(float) { return std::make_unique<SilentEngine>(); }

}  // namespace mosswork
