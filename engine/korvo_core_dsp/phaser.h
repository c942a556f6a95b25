#pragma once

// Stereo phaser: per channel four first-order allpasses around 600 Hz swept
// by a triangle LFO over up to +-2 octaves, with feedback through a soft
// clipper and a dry/wet mix. The right LFO runs ahead by up to half a cycle.

#include <array>
#include <cstdint>

#include "engine/korvo_core_dsp/fx_math.h"

namespace korvo {

struct AllpassStage {
  float coef = 0.0f;      // a of y = a(x - y1) + x1
  float last_in = 0.0f;   // x1
  float last_out = 0.0f;  // y1
};

class Phaser {
 public:
  explicit Phaser(float sample_rate);

  // rate in Hz, depth 0..1, feedback -0.9..0.9, stereo 0..1 (fraction of half a cycle), mix 0..1.
  void set_params(float rate, float depth, float feedback, float stereo, float mix, bool on) noexcept;

  // One frame in place.
  void process(float& left, float& right) noexcept;

  // Moves the LFO by n frames without processing audio; coefficients jump to the new phase.
  void advance(std::uint64_t frames) noexcept;

  // Clears the audio state and puts the sweep back at its start. Settings are kept.
  void reset() noexcept;

  // Clears the mix and the flags after a reset of the whole chain.
  void clear_mix() noexcept;

  // Hands the settings, LFO and mix of `source` to `destination` (which restarts its allpasses).
  static void copy_settings(Phaser& destination, const Phaser& source) noexcept;
  static void hand_over(Phaser& destination, const Phaser& source) noexcept { copy_settings(destination, source); }

  bool on() const noexcept { return mix_.on(); }
  float mix() const noexcept { return mix_.value(); }
  float mix_setting() const noexcept { return mix_.setting(); }
  bool active() const noexcept { return mix_.active(); }
  float lfo_phase() const noexcept { return lfo_phase_; }
  float sample_rate() const noexcept { return sample_rate_; }

  // Mix settled on its setting (or 0 when off) and every allpass and feedback state below 1e-5.
  bool quiet() const noexcept;

 private:
  struct Channel {
    std::array<AllpassStage, 4> stages{};
    std::array<float, 4> ratios{};
    std::array<float, 4> coefs{};
    std::array<float, 4> steps{};
    std::uint32_t ramp = 0;
    float feedback = 0.0f;
  };

  float coef_for(float frequency) const noexcept;
  float centre(double phase) const noexcept;
  void targets(const Channel& channel, double phase, std::array<float, 4>& out) const noexcept;
  void jump_to_targets() noexcept;
  float run_cascade(Channel& channel, float input) noexcept;

  float lfo_phase_ = 0.0f;
  float lfo_increment_ = 0.0f;
  float sample_rate_;
  float max_centre_;
  Channel left_;
  Channel right_;
  std::uint32_t refresh_counter_ = 0;
  float rate_ = 0.5f;
  float depth_ = 0.7f;
  float feedback_ = 0.0f;
  float stereo_ = 1.0f;
  fx::WetMix mix_;
  bool active_ = false;
};

}  // namespace korvo
