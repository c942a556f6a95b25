#pragma once

// The LFO record that serves LFO 1 of every voice lane (and LFO 2 of a layer).

#include <cstdint>

namespace korvo {

enum class LfoShape : std::uint8_t { Sine = 0, Tri = 1, SawUp = 2, SawDown = 3, Square = 4, SampleHold = 5 };

// Start phases by shape, when a note restarts the LFO.
inline constexpr float LFO_START_PHASE[6] = {0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.0f};

struct LfoState {
  std::uint64_t rng = 1;   // xorshift64 (13, 7, 17), never zero
  float rate_base = 1.0f;  // host rate / 32: the nominal steps per second
  float phase = 0.0f;      // cycles, [0, 1)
  float increment = 0.0f;  // phase advance of one nominal 32-frame step
  float held = 0.0f;       // sample-and-hold value

  // Advances by `increment` scaled by frames / 32 (a short sub-block moves the LFO
  // less, so its rate does not depend on how the host cuts its blocks); a wrap draws
  // a new held value.
  void advance(float frames) noexcept;

  // The output at the current phase.
  float output(std::uint8_t shape) const noexcept;
};

}  // namespace korvo
