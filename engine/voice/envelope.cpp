/*
 * Turns ADSR seconds into per-frame steps and one-pole coefficients at sample_rate, and fixes both
 * release laws when a release begins.
 */
#include "engine/voice/envelope.h"

#include "tarvik-dsp/portable_math.h"

#include <cmath>

namespace korvo {

namespace {

float clamp01(float x) noexcept { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

}  // namespace

void Envelope::configure(const Adsr& s, float t, float u, float sustain_offset, std::uint8_t shape_byte) noexcept {
  sustain = clamp01(s.sustain * u + sustain_offset);
  // fmax ignores NaN: a NaN time becomes the 1e-4 s floor.
  const float a = std::fmax(s.attack * t, 1e-4f);
  const float d = std::fmax(s.decay * t, 1e-4f);
  const float na = a * sample_rate;
  const float nd = d * sample_rate;
  // Linear attack climbs from 0 to 1 in na frames, and decay goes from 1 to sustain in nd frames,
  // e.g. sustain 0.5 and nd 100 give 0.005 per frame.
  attack_step = 1.0f / na;
  decay_step = (1.0f - sustain) / nd;
  release_seconds = std::fmax(s.release * t, 1e-4f);
  attack_coef = clamp01(1.0f - tarvik::dsp::portable::exp(-1.7917595f / std::fmax(na, 1.0f)));
  decay_coef = clamp01(1.0f - tarvik::dsp::portable::exp(-5.0f / std::fmax(nd, 1.0f)));
  shape = shape_byte;
}

void Envelope::enter_release() noexcept {
  const float nr = release_seconds * sample_rate;
  release_coef = clamp01(1.0f - tarvik::dsp::portable::exp(-5.0f / std::fmax(nr, 1.0f)));
  // Taken from the current level, so the linear release lasts nr frames from wherever it starts;
  // Lin takes its first step at once.
  release_step = level / nr;
  stage = EnvelopeStage::Release;
  if (shape == 1) {
    if (level <= 1e-4f) {
      level = 0.0f;
      stage = EnvelopeStage::Idle;
    }
  } else {
    level -= release_step;
    if (level <= 0.0f) {
      level = 0.0f;
      stage = EnvelopeStage::Idle;
    }
  }
}

}  // namespace korvo
