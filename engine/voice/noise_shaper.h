#pragma once

// The noise filters of a voice bank for its oversampling factor: the pink filter's
// three one-pole sections and, above factor 2, a fourth-order low-pass that keeps
// the noise band-limited as if it were made at factor 2.

#include <array>
#include <cstdint>

namespace korvo {

struct NoiseShaper {
  std::uint64_t factor = 2;
  std::array<float, 6> pink{0.99765f, 0.099046f, 0.963f, 0.2965164f, 0.57f, 1.0526913f};  // (pole, gain) x 3
  std::uint32_t lowpass_on = 0;
  std::array<float, 5> section1{};  // b0, b1, b2, a1, a2
  std::array<float, 5> section2{};
  float white_gain = 1.0f;
};

// The pink prototype of factor 2: (pole, gain) pairs.
inline constexpr std::array<float, 6> PINK_PROTOTYPE = {0.99765f, 0.0990460f, 0.96300f,
                                                        0.2965164f, 0.57000f, 1.0526913f};

NoiseShaper design_antialias(std::uint64_t factor) noexcept;

// The pink pairs moved to a new ratio of rates (ratio 1 returns the prototype).
std::array<float, 6> warp_antialias_poles(const std::array<float, 6>& prototype, float ratio) noexcept;

}  // namespace korvo
