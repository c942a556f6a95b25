#include "product/plugin/engine_adapter.h"

#include <algorithm>
#include <array>
#include <span>

#include "engine/synth/engine.h"

namespace korvo {
namespace {

using mosswork::TelemetryWriter;

class EngineAdapter final : public mosswork::AudioEngine {
 public:
  explicit EngineAdapter(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

  void apply_param(std::uint32_t index, float value) noexcept override { engine_->apply_param(index, value); }
  void apply_setting(std::uint16_t slot, std::uint16_t value) noexcept override {
    engine_->apply_setting(slot, value);
  }
  void reset() noexcept override { engine_->reset(); }
  void apply_transport(const Transport& t) noexcept override { engine_->apply_transport(t); }
  void handle_event(const EngineEvent& e) noexcept override { engine_->handle_event(e); }
  void render_block(float* const* channels, std::uint32_t channel_count, std::uint32_t start,
                    std::uint32_t end) noexcept override {
    std::array<std::span<float>, 2> spans;
    const std::uint32_t count = std::min<std::uint32_t>(channel_count, 2);
    for (std::uint32_t c = 0; c < count; ++c) spans[c] = std::span<float>(channels[c] + start, end - start);
    engine_->render_block(std::span<const std::span<float>>(spans.data(), count));
  }
  void drain_scope(TelemetryWriter& writer) noexcept override {
    engine_->drain_scope([&](std::span<const float> samples) { writer.write_scope(samples); });
  }
  void take_meters(TelemetryWriter& writer) noexcept override {
    engine_->take_meters([&](std::uint32_t k, float left, float right) { writer.max_peak_pair(k, left, right); });
  }
  void take_meter_word(TelemetryWriter& writer) noexcept override {
    engine_->take_meter_word([&](std::uint32_t slot, float value) { writer.write_meter(slot, value); });
  }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace

std::unique_ptr<mosswork::AudioEngine> build_engine(float sample_rate) {
  return std::make_unique<EngineAdapter>(init_engine(sample_rate));
}

}  // namespace korvo
