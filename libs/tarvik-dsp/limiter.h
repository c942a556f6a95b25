#pragma once

// Stereo-linked look-ahead peak limiter for the engine's output: both channels
// are delayed by 2 ms while a sliding-window maximum over the look-ahead finds the
// coming peak; the gain that keeps it at the ceiling (0.931) is smoothed with a
// 2 ms attack and a 100 ms release, and whatever still exceeds ±1 is clipped.
// All memory is taken when the limiter is built for a sample rate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::dsp {

struct StereoFrame {
  float left;
  float right;
};

class Limiter {
 public:
  static constexpr float CEILING = 0.931f;

  explicit Limiter(float sample_rate);

  StereoFrame process(float left, float right) noexcept;

  // Clears the delay and the peak window and sets the gain back to 1.
  void reset() noexcept;

  std::uint32_t lookahead() const noexcept { return lookahead_; }
  std::uint32_t window() const noexcept { return window_; }
  float gain() const noexcept { return gain_; }

 private:
  std::vector<float> left_;
  std::vector<float> right_;
  std::uint32_t mask_;
  std::uint32_t write_pos_ = 0;  // next index to write
  std::vector<float> peaks_;
  std::vector<std::uint32_t> order_;  // monotonic queue of indices into peaks_
  std::uint32_t peak_mask_;
  std::uint32_t peak_pos_ = 0;  // newest entry of peaks_
  std::uint32_t order_head_ = 0;
  std::uint32_t order_len_ = 0;
  std::uint32_t window_;
  std::uint32_t lookahead_;
  std::uint32_t delay_;
  float gain_ = 1.0f;
  float attack_coef_;
  float release_coef_;
};

}  // namespace tarvik::dsp
