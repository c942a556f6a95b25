#pragma once

// The two envelopes of a voice lane: settings, coefficients and the linear and
// exponential step laws, one host frame per step.

#include <cstdint>

namespace korvo {

// Attack, decay and release in seconds, sustain 0..1.
struct Adsr {
  float attack = 0.0f;
  float decay = 0.0f;
  float sustain = 0.0f;
  float release = 0.0f;
};

enum class EnvelopeStage : std::uint8_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

struct Envelope {
  float level = 0.0f;          // 0..1 (1.2 is the Exp attack target, never reached)
  float attack_step = 0.0f;    // Lin attack increment per frame
  float decay_step = 0.0f;     // Lin decay decrement per frame
  float sustain = 0.0f;        // the lane's sustain level
  float release_seconds = 0.0f;
  float release_step = 0.0f;   // Lin release decrement, fixed when the release begins
  float attack_coef = 0.0f;    // Exp coefficients
  float decay_coef = 0.0f;
  float release_coef = 0.0f;   // Exp release coefficient, fixed when the release begins
  float sample_rate = 0.0f;    // host rate the envelope is stepped at
  EnvelopeStage stage = EnvelopeStage::Idle;
  std::uint8_t shape = 0;      // 0 Lin, 1 Exp

  // Recomputes the coefficients for settings (a, d, s, r) with the lane's time
  // factor t and sustain spread u plus a sustain offset; stage and level stay.
  void configure(const Adsr& settings, float time_factor, float sustain_factor, float sustain_offset,
                 std::uint8_t shape_byte) noexcept;

  // One frame of the linear law.
  void step(bool gate) noexcept;
  // One frame of the exponential law.
  void step_exp(bool gate) noexcept;
  // step_exp for shape Exp, step otherwise.
  void advance(bool gate) noexcept {
    if (shape == 1) {
      step_exp(gate);
    } else {
      step(gate);
    }
  }

 private:
  // Both the linear step and the exponential coefficient are fixed here, so a
  // shape change during the release still brings the level to Idle.
  void enter_release() noexcept;
};

// The steps run once per host frame and lane: inline in the bank's frame loop.
inline void Envelope::step(bool gate) noexcept {
  switch (stage) {
    case EnvelopeStage::Idle:
      return;
    case EnvelopeStage::Attack:
      if (!gate) return enter_release();
      level += attack_step;
      if (level >= 1.0f) {
        level = 1.0f;
        stage = EnvelopeStage::Decay;
      }
      return;
    case EnvelopeStage::Decay:
      if (!gate) return enter_release();
      level -= decay_step;
      if (level <= sustain) {
        level = sustain;
        stage = EnvelopeStage::Sustain;
      }
      return;
    case EnvelopeStage::Sustain:
      level = sustain;
      if (!gate) enter_release();
      return;
    case EnvelopeStage::Release:
      // The linear step was fixed at release entry; a release that began under
      // the other law still has one.
      level -= release_step;
      if (!(level > 0.0f)) {
        level = 0.0f;
        stage = EnvelopeStage::Idle;
      }
      return;
  }
}

inline void Envelope::step_exp(bool gate) noexcept {
  switch (stage) {
    case EnvelopeStage::Idle:
      return;
    case EnvelopeStage::Attack:
      if (!gate) return enter_release();
      level += (1.2f - level) * attack_coef;
      if (level >= 1.0f) {
        level = 1.0f;
        stage = EnvelopeStage::Decay;
      }
      return;
    case EnvelopeStage::Decay:
      if (!gate) return enter_release();
      level += (sustain - level) * decay_coef;
      if (level <= sustain + 1e-4f) {
        level = sustain;
        stage = EnvelopeStage::Sustain;
      }
      return;
    case EnvelopeStage::Sustain:
      level = sustain;
      if (!gate) enter_release();
      return;
    case EnvelopeStage::Release:
      level += (0.0f - level) * release_coef;
      if (!(level > 1e-4f)) {
        level = 0.0f;
        stage = EnvelopeStage::Idle;
      }
      return;
  }
}

}  // namespace korvo
