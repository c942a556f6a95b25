/*
 * Steps a phase accumulator, maps the phase to six shapes and redraws the held value at each wrap.
 */
#include "engine/voice/lfo.h"

#include <cmath>

#include "tarvik-dsp/xorshift.h"

namespace korvo {

void LfoState::advance(float frames) noexcept {
  float p = phase + increment * (frames / 32.0f);
  // NaN also lands here; e.g. phase 0.75, increment 0.5 and 16 frames give 1.0, which wraps to 0.
  if (!(p < 1.0f)) {
    p = p - std::floor(p);
    if (!(p >= 0.0f && p < 1.0f)) p = 0.0f;
    held = tarvik::dsp::signed_unit(tarvik::dsp::xorshift64_step(rng));
  }
  phase = p;
}

float LfoState::output(std::uint8_t shape) const noexcept {
  const float p = phase;
  switch (shape) {
    case 0: {
      // Parabolic sine: 0 at phase 0 and 1 at phase 0.25.
      const float x = p - 0.5f;
      const float y = 16.0f * x * (std::fabs(x) - 0.5f);
      return y + 0.225f * y * (std::fabs(y) - 1.0f);
    }
    case 1:
      return 1.0f - 4.0f * std::fabs(p - 0.5f);
    case 2:
      return 2.0f * p - 1.0f;
    case 3:
      return 1.0f - 2.0f * p;
    case 4:
      return p < 0.5f ? 1.0f : -1.0f;
    default:
      return held;
  }
}

}  // namespace korvo
