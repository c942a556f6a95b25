/*
 * Runs the stereo phaser one frame at a time. set_params stores clamped settings and the per-frame
 * LFO increment. process advances one LFO phase shared by both channels. Every 16 frames it
 * recomputes each channel's four allpass coefficient targets from the swept centre and ramps to
 * them over those 16 frames. It then runs both cascades and blends dry and wet. advance and
 * copy_settings skip the ramp and jump the coefficients straight to the current phase.
 */
#include "engine/korvo_core_dsp/phaser.h"

#include <algorithm>
#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"

namespace korvo {

namespace {

constexpr std::array<float, 4> LEFT_RATIOS{0.9987436f, 1.0223615f, 1.0257484f, 1.0039043f};
constexpr std::array<float, 4> RIGHT_RATIOS{0.9789190f, 0.9914528f, 0.9769502f, 0.9883956f};
constexpr float BASE_CENTRE = 600.0f;

float frac(double x) noexcept { return static_cast<float>(x - std::floor(x)); }

// Triangle of the wrapped phase: -1 at phase 0, 0 at 0.25, +1 at 0.5 and 0 again at 0.75.
float triangle(double phase) noexcept {
  const float p = frac(phase);
  return std::clamp(4.0f * std::fabs(p - std::floor(p + 0.5f)) - 1.0f, -1.0f, 1.0f);
}

}  // namespace

Phaser::Phaser(float sample_rate)
    : sample_rate_(sample_rate),
      max_centre_(0.45f * sample_rate),
      mix_(sample_rate) {
  left_.ratios = LEFT_RATIOS;
  right_.ratios = RIGHT_RATIOS;
  reset();
}

float Phaser::coef_for(float frequency) const noexcept {
  // Gives the first-order allpass coefficient from the bilinear tangent, with the frequency held
  // between 0.0001 and 0.49 of the rate. A quarter of the rate gives t = 1 and a coefficient of 0.
  const float t = fx::portable::tan(fx::PI * fx::clamp_lo(frequency / sample_rate_, 0.0001f, 0.49f));
  return (t - 1.0f) / (t + 1.0f);
}

float Phaser::centre(double phase) const noexcept {
  // At depth 1 the centre sweeps two octaves each way, from 150 Hz to 2400 Hz. It is then kept
  // between 40 Hz and 0.45 of the sample rate.
  const float c = BASE_CENTRE * fx::portable::exp2(2.0f * depth_ * triangle(phase));
  return std::fmin(std::fmax(40.0f, c), max_centre_);
}

void Phaser::targets(const Channel& channel, double phase, std::array<float, 4>& out) const noexcept {
  const float c = centre(phase);
  for (std::size_t k = 0; k < 4; ++k) out[k] = coef_for(channel.ratios[k] * c);
}

void Phaser::jump_to_targets() noexcept {
  targets(left_, lfo_phase_, left_.coefs);
  // The right channel reads the LFO 0.5 * stereo cycles ahead. A phase past 1 wraps inside
  // triangle.
  targets(right_, static_cast<double>(lfo_phase_) + 0.5 * stereo_, right_.coefs);
  for (Channel* ch : {&left_, &right_}) {
    for (std::size_t k = 0; k < 4; ++k) ch->stages[k].coef = ch->coefs[k];
    ch->ramp = 0;
    ch->steps = {};
  }
  refresh_counter_ = 0;
}

void Phaser::set_params(float rate, float depth, float feedback, float stereo, float mix, bool on) noexcept {
  rate_ = fx::clamp_lo(rate, 0.05f, 10.0f);
  depth_ = fx::clamp_lo(depth, 0.0f, 1.0f);
  feedback_ = fx::clamp_lo(feedback, -0.9f, 0.9f);
  stereo_ = fx::clamp_lo(stereo, 0.0f, 1.0f);
  lfo_increment_ = rate_ / sample_rate_;
  mix_.set(mix, on);
}

float Phaser::run_cascade(Channel& ch, float input) noexcept {
  // The previous cascade output, scaled by the feedback and soft-clipped, is added to the input.
  float x = input + fx::tanh_p(feedback_ * ch.feedback);
  for (auto& s : ch.stages) {
    const float y = s.coef * (x - s.last_out) + s.last_in;
    s.last_in = x;
    s.last_out = y;
    x = y;
  }
  if (!std::isfinite(x)) {
    // An overflow somewhere in the cascade: start the channel afresh.
    for (auto& s : ch.stages) s.last_in = s.last_out = 0.0f;
    ch.feedback = 0.0f;
    return 0.0f;
  }
  ch.feedback = fx::flush(x);
  return x;
}

void Phaser::process(float& left, float& right) noexcept {
  if (!mix_.active()) return;
  const float dry_l = fx::finite_or_zero(left);
  const float dry_r = fx::finite_or_zero(right);

  lfo_phase_ += lfo_increment_;
  // One subtraction is enough to wrap, because the increment is at most 10 Hz over the rate, which
  // stays below 1.
  if (lfo_phase_ >= 1.0f) lfo_phase_ -= 1.0f;

  // When the counter is 0, this sets the targets and steps of one sixteenth of each gap. The
  // counter then runs 1 to 15 and back to 0. So the 16 ramp steps, this frame's included, finish
  // exactly as the next refresh begins.
  if (refresh_counter_ == 0) {
    std::array<float, 4> t{};
    targets(left_, lfo_phase_, t);
    for (std::size_t k = 0; k < 4; ++k) left_.steps[k] = (t[k] - left_.coefs[k]) * 0.0625f;
    targets(right_, static_cast<double>(lfo_phase_) + 0.5 * stereo_, t);
    for (std::size_t k = 0; k < 4; ++k) right_.steps[k] = (t[k] - right_.coefs[k]) * 0.0625f;
    left_.ramp = right_.ramp = 16;
    refresh_counter_ = 1;
  } else {
    refresh_counter_ = (refresh_counter_ + 1) % 16;
  }
  for (Channel* ch : {&left_, &right_}) {
    if (ch->ramp > 0) {
      for (std::size_t k = 0; k < 4; ++k) {
        ch->coefs[k] += ch->steps[k];
        ch->stages[k].coef = ch->coefs[k];
      }
      --ch->ramp;
    }
  }

  const float wet_l = run_cascade(left_, dry_l);
  const float wet_r = run_cascade(right_, dry_r);

  mix_.step();
  active_ = mix_.active();

  const float mix = mix_.value();
  const float dry_gain = 1.0f - mix;
  // The wet gain bulges above a linear mix in the middle. Mix 0.5 gives dry 0.5 and wet 0.6875,
  // while mix 0 and 1 stay plain dry and plain wet.
  const float wet_gain = mix * (1.0f + 1.5f * mix * (1.0f - mix));
  left = dry_l * dry_gain + wet_l * wet_gain;
  right = dry_r * dry_gain + wet_r * wet_gain;
}

void Phaser::advance(std::uint64_t frames) noexcept {
  // The sum is done in double so that a large frame count keeps the phase's fraction precise.
  const double p = static_cast<double>(lfo_phase_) +
                   static_cast<double>(lfo_increment_) * static_cast<double>(frames);
  lfo_phase_ = frac(p);
  if (lfo_phase_ >= 1.0f) lfo_phase_ = 0.0f;  // a tiny negative fraction rounds up to 1
  jump_to_targets();
}

void Phaser::reset() noexcept {
  lfo_phase_ = 0.0f;
  for (Channel* ch : {&left_, &right_}) {
    for (std::size_t k = 0; k < 4; ++k) {
      ch->stages[k].last_in = ch->stages[k].last_out = 0.0f;
      // Coefficients return to the unswept 600 Hz centre times each stage's ratio.
      ch->coefs[k] = coef_for(ch->ratios[k] * BASE_CENTRE);
      ch->stages[k].coef = ch->coefs[k];
    }
    ch->steps = {};
    ch->feedback = 0.0f;
    ch->ramp = 0;
  }
  refresh_counter_ = 0;
}

void Phaser::clear_mix() noexcept {
  mix_.reset();
  active_ = false;
}

void Phaser::copy_settings(Phaser& d, const Phaser& s) noexcept {
  d.rate_ = fx::clamp_lo(s.rate_, 0.05f, 10.0f);
  d.depth_ = fx::clamp_lo(s.depth_, 0.0f, 1.0f);
  d.feedback_ = fx::clamp_lo(s.feedback_, -0.9f, 0.9f);
  d.stereo_ = fx::clamp_lo(s.stereo_, 0.0f, 1.0f);
  // The increment uses the destination's own rate, so a unit at twice the rate steps half as far
  // per frame.
  d.lfo_increment_ = d.rate_ / d.sample_rate_;
  d.lfo_phase_ = s.lfo_phase_;
  d.mix_.copy_state(s.mix_);
  d.active_ = s.active_;
  for (Channel* ch : {&d.left_, &d.right_}) {
    // Only settings, LFO and mix carry across; the destination's filter memory starts from zero.
    for (auto& st : ch->stages) st.last_in = st.last_out = 0.0f;
    ch->feedback = 0.0f;
  }
  d.jump_to_targets();
}

bool Phaser::quiet() const noexcept {
  if (mix_.on()) {
    // An on mix counts as settled within 1e-4 of its setting.
    if (!(std::fabs(mix_.value() - mix_.setting()) < 1e-4f)) return false;
  } else if (mix_.value() != 0.0f) {
    return false;
  }
  float m = 0.0f;
  for (const Channel* ch : {&left_, &right_}) {
    m = std::fmax(m, std::fabs(ch->feedback));
    for (const auto& st : ch->stages) {
      m = std::fmax(m, std::fabs(st.last_in));
      m = std::fmax(m, std::fabs(st.last_out));
    }
  }
  return m < 1e-5f;
}

}  // namespace korvo
