#pragma once

// The engine's stereo effects chain: dynamics, chorus, phaser, ping-pong
// delay and reverb, always in this order. The dynamics and the phaser can run
// at twice the host rate ("High" quality) with a cross-fade on every switch.
// All memory is taken when the chain is built for a sample rate; processing
// allocates nothing.

#include <cstddef>
#include <memory>
#include <span>

#include "engine/korvo_core_dsp/chorus.h"
#include "engine/korvo_core_dsp/delay.h"
#include "engine/korvo_core_dsp/dynamics.h"
#include "engine/korvo_core_dsp/fx_settings.h"
#include "engine/korvo_core_dsp/meter_words.h"
#include "engine/korvo_core_dsp/oversampled_stage.h"
#include "engine/korvo_core_dsp/phaser.h"
#include "engine/korvo_core_dsp/reverb.h"

namespace korvo {

class DynamicsStage : public OversampledStage<Dynamics> {
 public:
  explicit DynamicsStage(float sample_rate);
  // True when a silent block may skip the stage and only decay the detector.
  bool is_idle() const noexcept;
};

class PhaserStage : public OversampledStage<Phaser> {
 public:
  explicit PhaserStage(float sample_rate);
  // True when a silent block may skip the stage and only move the LFO.
  bool is_idle() const noexcept;
};

class FxChain {
 public:
  // Builds every unit for `sample_rate` (8 kHz to 768 kHz) and takes all memory.
  explicit FxChain(float sample_rate);

  FxChain(const FxChain&) = delete;
  FxChain& operator=(const FxChain&) = delete;

  // The meter block the chain publishes into (words 4 to 8); empty publishes nothing.
  void set_meters(std::shared_ptr<MeterWords> meters) noexcept { meters_ = std::move(meters); }

  // Pushes one sub-block's settings into the units; call before each process.
  void apply_settings(const FxSettings& settings) noexcept;

  // Processes min(left.size(), right.size()) frames in place. Audio thread only.
  void process(std::span<float> left, std::span<float> right) noexcept;

  // Clears all effect state; settings survive and the next ones jump to their targets.
  void reset() noexcept;

  float sample_rate() const noexcept { return sample_rate_; }

  // Read access for tests and meters.
  const DynamicsStage& dynamics_stage() const noexcept { return dynamics_stage_; }
  const PhaserStage& phaser_stage() const noexcept { return phaser_stage_; }
  const Chorus& chorus() const noexcept { return chorus_; }
  const PingPongDelay& delay() const noexcept { return delay_; }
  const Reverb& reverb() const noexcept { return reverb_; }

 private:
  float sample_rate_;
  std::shared_ptr<MeterWords> meters_;
  Reverb reverb_;
  PhaserStage phaser_stage_;
  DynamicsStage dynamics_stage_;
  Chorus chorus_;
  PingPongDelay delay_;
  // The settings last pushed into the units; pushing the same ones again changes
  // nothing, so apply_settings skips them until something differs or a reset.
  FxSettings applied_;
  bool have_applied_ = false;
};

}  // namespace korvo
