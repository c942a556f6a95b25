#pragma once

// The per-layer output stage: brings a layer rendered at 2, 4 or 8 times the
// host rate down to the host rate. Factor 8 runs two halfband stages and the
// steep 2:1 decimator, factor 4 one halfband stage and the steep decimator,
// factor 2 the steep decimator and a 4-sample delay, factor 1 copies. A factor
// change restarts the filters and cross-fades from the last output sample over
// 5 ms; after 128 host frames of silence the stage writes zeros without running
// its filters. All state is fixed in size; nothing allocates.

#include "tarvik-dsp/steep.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvo {

// One linear-phase 2:1 halfband stage, 31 samples wide (odd-distance taps only).
struct Halfband {
  // Side taps, the first pairs with the samples at distance 15 from the centre, the last with distance 1.
  static constexpr std::array<float, 8> TAPS = {-0.00188788f, 0.00386248f, -0.00824247f, 0.01594711f,
                                                -0.02867656f, 0.05071856f, -0.09801591f, 0.31594175f};
  static constexpr float CENTRE = 0.50070578f;
  static constexpr std::size_t MASK = 63;
  static constexpr std::size_t CENTRE_OFFSET = 48;

  std::array<float, 64> ring{};
  std::size_t write_pos = 0;

  // Takes two consecutive input samples (a first) and returns one output sample;
  // the pair written here enters later outputs only (17 input samples of delay).
  float process(float a, float b) noexcept;
  void reset() noexcept {
    ring.fill(0.0f);
    write_pos = 0;
  }
};

struct Decimator {
  Halfband first;
  Halfband second;
  tarvik::dsp::SteepDownsampler steep;

  void reset() noexcept;
};

// Decimates `source` (factor x destination.size() samples; destination.size()
// for a copy) into `destination` by factor 2, 4 or 8; any other factor copies.
void decimate(Decimator& decimator, std::span<const float> source, std::span<float> destination,
              std::uint64_t factor) noexcept;

class Output {
 public:
  static constexpr std::uint64_t SILENCE_FRAMES = 128;

  explicit Output(float sample_rate) noexcept;

  // Before each render: the first call after build or reset only stores the
  // factor; a different factor later restarts the filters with a 5 ms fade.
  void set_factor(std::uint64_t factor) noexcept;

  // Renders min(left_out.size(), right_out.size()) host frames from the
  // oversampled sources (factor x frames samples each). `silent` says the layer
  // produced only silence in this block.
  void render(std::span<const float> left_in, std::span<const float> right_in, std::span<float> left_out,
              std::span<float> right_out, std::uint64_t factor, bool silent) noexcept;

  // Zeroes the filters, the delays and the fade, and forgets the factor.
  void reset() noexcept;

  std::uint64_t factor() const noexcept { return factor_; }
  std::uint64_t fade_remaining() const noexcept { return fade_remaining_; }
  std::uint64_t fade_length() const noexcept { return fade_length_; }
  std::uint64_t silent_frames() const noexcept { return silent_frames_; }
  bool primed() const noexcept { return primed_; }

 private:
  void restart_filters() noexcept;

  Decimator left_;
  Decimator right_;
  std::uint64_t silent_frames_ = 0;
  std::uint64_t factor_ = 1;
  std::uint64_t fade_remaining_ = 0;
  std::uint64_t fade_length_ = 0;
  std::array<float, 4> delay_left_{};
  std::array<float, 4> delay_right_{};
  std::size_t delay_pos_ = 0;
  float last_left_ = 0.0f;
  float last_right_ = 0.0f;
  float hold_left_ = 0.0f;
  float hold_right_ = 0.0f;
  bool primed_ = false;
};

}  // namespace korvo
