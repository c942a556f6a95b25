/*
 * Defines the two draws that call the project's portable single-precision math, so results match
 * on every build.
 */
#include "product/random/draws.h"

#include "tarvik-dsp/portable_math.h"

namespace korvo::random_draw {

float log_lerp(float a, float b, float t) noexcept {
  const float ratio = b / a;
  return tarvik::dsp::portable::pow(ratio, t) * a;
}

float exp2(float x) noexcept { return tarvik::dsp::portable::exp2(x); }

}  // namespace korvo::random_draw
