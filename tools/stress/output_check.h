#pragma once

// Output buffers are filled with NaN before each call, so a sample the plug-in
// did not write counts as not finite just as one it wrote wrongly does.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tools/stress/target.h"

namespace korvo::stress {

inline void poison(std::vector<float>& left, std::vector<float>& right, std::uint32_t frames) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::fill(left.begin(), left.begin() + frames, nan);
  std::fill(right.begin(), right.begin() + frames, nan);
}

// Counts the samples that are not finite and the peak over the written channels (null ones skipped).
inline void check_output(BlockResult& result, std::array<const float*, 2> channels, std::uint32_t frames) {
  for (const float* channel : channels) {
    if (channel == nullptr) continue;
    for (std::uint32_t i = 0; i < frames; ++i) {
      if (!std::isfinite(channel[i])) {
        ++result.non_finite;
      } else {
        result.peak = std::max(result.peak, std::fabs(channel[i]));
      }
    }
  }
}

}  // namespace korvo::stress
