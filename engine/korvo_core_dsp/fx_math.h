#pragma once

// Small numeric helpers shared by the effect units: one-pole smoothing,
// guards against non-finite values, and the rational tanh of the drive stages.
// Transcendentals come from tarvik-dsp/portable_math.h (the same bits on every build).

#include <cmath>
#include <cstdint>

#include "support/convert.h"
#include "tarvik-dsp/portable_math.h"

namespace korvo::fx {

namespace portable = tarvik::dsp::portable;

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float SNAP = 1e-6f;

// One-pole coefficient for a time constant of `seconds` at `rate` samples per second.
inline float time_coef(float seconds, float rate) noexcept {
  return 1.0f - portable::exp(-1.0f / std::fmax(seconds * rate, 1.0f));
}

// One step of a one-pole smoother that snaps to its target once within 1e-6.
// Near a target of large magnitude the step can round away to nothing long
// before the value is within 1e-6 (a 30 ms mix stalls about 4e-5 below 1, a
// delay time of 4800 samples about 1.2 samples short); a step that no longer
// moves the value snaps too, so every smoother reaches its target.
inline void smooth(float& value, float target, float coef) noexcept {
  const float next = value + (target - value) * coef;
  value = (next == value || std::fabs(target - next) < SNAP) ? target : next;
}

// Clamp in which a non-number takes the lower bound.
inline float clamp_lo(float value, float lo, float hi) noexcept {
  if (!(value >= lo)) return lo;
  return value > hi ? hi : value;
}

inline float finite_or_zero(float x) noexcept { return mosswork::is_finite(x) ? x : 0.0f; }

// Subnormal, infinite and non-number values become 0 (for feedback and output states).
inline float flush(float x) noexcept { return (x == 0.0f || std::isnormal(x)) ? x : 0.0f; }

// Smallest power of two that is >= n (and >= 1).
inline std::uint32_t next_pow2(std::uint64_t n) noexcept {
  std::uint64_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<std::uint32_t>(p);
}

// Rational tanh approximation, exactly +-1 beyond +-4.3731.
inline float tanh_p(float x) noexcept {
  if (x >= 4.3731f) return 1.0f;
  if (x <= -4.3731f) return -1.0f;
  const float x2 = x * x;
  const float x4 = x2 * x2;
  const float num = x * (10395.0f + 1260.0f * x2 + 21.0f * x4);
  const float den = 10395.0f + 4725.0f * x2 + 210.0f * x4 + x4 * x2;
  return num / den;
}

// Equal-power dry/wet gains, recomputed only when the mix moves.
class EqualPowerMix {
 public:
  void mix(float wet_mix, float in_l, float in_r, float wet_l, float wet_r, float& left, float& right) noexcept {
    if (wet_mix != mix_) {
      mix_ = wet_mix;
      dry_gain_ = std::sqrt(1.0f - wet_mix);
      wet_gain_ = std::sqrt(wet_mix);
    }
    left = dry_gain_ * in_l + wet_gain_ * wet_l;
    right = dry_gain_ * in_r + wet_gain_ * wet_r;
  }

 private:
  float mix_ = 0.0f;  // the mix the two gains were computed for
  float dry_gain_ = 1.0f;
  float wet_gain_ = 0.0f;
};

// The wet share of an effect. It follows the mix setting while the effect is
// on and falls to 0 when it is off, through a 30 ms smoother; the first
// settings after construction or a reset jump straight to their target.
class WetMix {
 public:
  explicit WetMix(float sample_rate) noexcept : coef_(time_coef(0.03f, sample_rate)) {}

  // mix 0..1 (a non-number counts as 0).
  void set(float mix, bool on) noexcept {
    on_ = on;
    setting_ = clamp_lo(mix, 0.0f, 1.0f);
    target_ = on ? setting_ : 0.0f;
    if (!seen_) {
      value_ = target_;
      seen_ = true;
    }
  }

  // One frame's smoothing step.
  void step() noexcept { smooth(value_, target_, coef_); }

  // Back to 0 and off; the next settings jump to their target.
  void reset() noexcept {
    value_ = 0.0f;
    target_ = 0.0f;
    on_ = false;
    seen_ = false;
  }

  // Takes the state of `other` and keeps this one's smoothing time.
  void copy_state(const WetMix& other) noexcept {
    const float coef = coef_;
    *this = other;
    coef_ = coef;
  }

  float value() const noexcept { return value_; }
  float setting() const noexcept { return setting_; }
  bool on() const noexcept { return on_; }
  bool active() const noexcept { return on_ || value_ > 0.0f; }

 private:
  float value_ = 0.0f;
  float target_ = 0.0f;
  float setting_ = 1.0f;
  float coef_;
  bool on_ = false;
  bool seen_ = false;
};

// Raised-cosine weight of a cross-fade position in [0, 1].
inline float raised_cosine(float position) noexcept { return 0.5f - 0.5f * portable::cos(PI * position); }

}  // namespace korvo::fx
