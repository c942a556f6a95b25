/*
 * Puts the synthesizer engine behind the glue's AudioEngine interface. build_engine creates the
 * engine for a sample rate and gives ownership of it to an EngineAdapter. Each of the adapter's
 * overrides forwards to the engine's free function of the same name, passing the owned engine.
 * Only render_block does work of its own: it turns the glue's channel pointers and sample range
 * into spans.
 */
#include "product/plugin/engine_adapter.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/synth/engine.h"

namespace korvo {
namespace {

using mosswork::TelemetryWriter;

// The glue's engine interface over the engine's hooks (qualified: the overrides share their names).
class EngineAdapter final : public mosswork::AudioEngine {
 public:
  explicit EngineAdapter(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

  void apply_param(std::uint32_t index, float value) noexcept override { korvo::apply_param(*engine_, index, value); }
  void apply_setting(std::uint16_t slot, std::uint16_t value) noexcept override {
    korvo::apply_setting(*engine_, slot, value);
  }
  void reset() noexcept override { reset_engine(*engine_); }
  void apply_transport(const Transport& t) noexcept override { korvo::apply_transport(*engine_, t); }
  void handle_event(const EngineEvent& e) noexcept override { korvo::handle_event(*engine_, e); }
  void render_block(float* const* channels, std::uint32_t channel_count, std::uint32_t start,
                    std::uint32_t end) noexcept override {
    // At most two channels are passed on. With channel_count 4, start 64 and end 192, the engine
    // gets two spans of 128 samples, each beginning at sample 64 of its channel.
    std::array<std::span<float>, 2> spans;
    const std::uint32_t count = std::min<std::uint32_t>(channel_count, 2);
    for (std::uint32_t c = 0; c < count; ++c) spans[c] = std::span<float>(channels[c] + start, end - start);
    korvo::render_block(*engine_, std::span<const std::span<float>>(spans.data(), count));
  }
  void drain_scope(TelemetryWriter& writer) noexcept override {
    // The lambdas bridge the engine's callbacks to the writer. The writer is captured by reference
    // and used only during the call.
    korvo::drain_scope(*engine_, [&](std::span<const float> samples) { writer.write_scope(samples); });
  }
  void take_meters(TelemetryWriter& writer) noexcept override {
    korvo::take_meters(*engine_,
                       [&](std::uint32_t k, float left, float right) { writer.max_peak_pair(k, left, right); });
  }
  void take_meter_word(TelemetryWriter& writer) noexcept override {
    korvo::take_meter_word(*engine_, [&](std::uint32_t slot, float value) { writer.write_meter(slot, value); });
  }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace

std::unique_ptr<mosswork::AudioEngine> build_engine(float sample_rate) {
  return std::make_unique<EngineAdapter>(init_engine(sample_rate));
}

}  // namespace korvo
