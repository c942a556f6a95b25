#pragma once

// Reverb: an eight-line feedback delay network. The eight lines share one
// ring of eight-float frames, are read at slowly modulated fractional
// positions, damped by one-pole lowpasses and mixed by an 8 x 8 Hadamard
// matrix scaled by a feedback gain derived from the decay time. The ring is
// cleared lazily (4 MiB at 768 kHz is too much to sweep in one sample call).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/korvo_core_dsp/fx_math.h"
#include "engine/korvo_core_dsp/lazy_ring.h"

namespace korvo {

class Reverb {
 public:
  using Frame = std::array<float, 8>;  // one sample of each line

  explicit Reverb(float sample_rate);

  // size 0..1, decay in seconds, damp 0..1, mix 0..1.
  void set_params(float size, float decay, float damp, float mix, bool on) noexcept;

  // One frame in place.
  void process(float& left, float& right) noexcept;

  // Clears the network and the mix; the next settings jump to their targets.
  // Forgets the ring's frames without touching its memory.
  void reset() noexcept;

  bool on() const noexcept { return mix_.on(); }
  float mix() const noexcept { return mix_.value(); }
  bool active() const noexcept { return mix_.active(); }
  float feedback_gain() const noexcept { return gain_; }
  float size() const noexcept { return size_; }
  std::uint32_t frames() const noexcept { return ring_.length; }
  // The ring's memory as it is, stale frames included.
  const std::vector<Frame>& ring_memory() const noexcept { return ring_.ring; }

 private:
  std::array<float, 8> line_lengths_{};
  std::array<float, 8> tap_phases_{};
  std::array<float, 8> damp_states_{};
  LazyRing<Frame> ring_;
  float sample_rate_;
  float inverse_rate_;
  float max_pos_;
  float size_ = 1.19f;
  float size_target_ = 1.19f;
  float size_coef_;
  float phase_increment_;
  float damp_;
  float gain_;
  fx::WetMix mix_;
  fx::EqualPowerMix gains_;
  bool active_ = false;
  bool size_seen_ = true;
};

}  // namespace korvo
