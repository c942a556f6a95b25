/*
 * Runs the stereo chain over a block. Inputs are cleaned and measured, then dynamics, chorus,
 * phaser, delay and reverb each process the whole block in turn, and peaks and the lowest gain go
 * to an optional meter block. apply_settings copies one settings record into every unit and skips
 * a record equal to the last one. Both rate variants of the dynamics and phaser get identical
 * parameters, so either can take over. A silent block lets idle oversampled stages only advance
 * their detector or LFO.
 */
#include "engine/korvo_core_dsp/fx_chain.h"

#include <cmath>

#include "support/fatal.h"

namespace korvo {

namespace {

float checked_rate(float sample_rate) {
  // Written as a negated range test, so a non-number rate also fails.
  if (!(sample_rate >= 1000.0f && sample_rate <= 768000.0f)) {
    mosswork::fatal("effects chain built for a sample rate outside 1000 to 768000 Hz");
  }
  return sample_rate;
}

}  // namespace

DynamicsStage::DynamicsStage(float sample_rate)
    : OversampledStage<Dynamics>(sample_rate, Dynamics(sample_rate), Dynamics(2.0f * sample_rate)) {}

bool DynamicsStage::is_idle() const noexcept { return idle_gate() && settled_unit().quiet(); }

PhaserStage::PhaserStage(float sample_rate)
    : OversampledStage<Phaser>(sample_rate, Phaser(sample_rate), Phaser(2.0f * sample_rate)) {}

bool PhaserStage::is_idle() const noexcept { return idle_gate() && settled_unit().quiet(); }

// Units are built in the order chorus, phasers, delay, reverb, dynamics; the
// members are declared in the chain's record order, so the constructor
// initialises them in that order instead (no unit depends on another).
FxChain::FxChain(float sample_rate)
    : sample_rate_(checked_rate(sample_rate)),
      reverb_(sample_rate),
      phaser_stage_(sample_rate),
      dynamics_stage_(sample_rate),
      chorus_(sample_rate),
      delay_(sample_rate) {}

void FxChain::apply_settings(const FxSettings& s) noexcept {
  if (have_applied_ && s == applied_) return;
  applied_ = s;
  have_applied_ = true;

  // Chorus noise and drift are fixed here rather than taken from the settings.
  chorus_.set_params(s.chorus_rate, s.chorus_depth, s.chorus_mix, 0.0625f, 0.3f, s.chorus_on);

  for (Phaser* p : {&phaser_stage_.unit_1x, &phaser_stage_.unit_2x}) {
    p->set_params(s.phaser_rate, s.phaser_depth, s.phaser_feedback, s.phaser_stereo, s.phaser_mix, s.phaser_on);
  }
  phaser_stage_.want_2x = s.high_quality;

  // Settings hold the delay time in seconds and the unit takes milliseconds; the feedback tone is
  // fixed at 0.3.
  delay_.set_params(s.delay_time * 1000.0f, s.delay_feedback, 0.3f, s.delay_mix, s.delay_on, s.delay_pingpong);

  reverb_.set_params(s.reverb_size, s.reverb_decay, s.reverb_damp, s.reverb_mix, s.reverb_on);

  const DynamicsParams dyn{s.dyn_threshold, s.dyn_ratio, s.dyn_attack, s.dyn_release,
                           s.dyn_makeup,    s.dyn_drive, s.dyn_mix,    s.dynamics_on};
  dynamics_stage_.unit_1x.set_params(dyn);
  dynamics_stage_.unit_2x.set_params(dyn);
  // High quality with zero drive keeps the dynamics at the host rate.
  dynamics_stage_.want_2x = s.high_quality && s.dyn_drive > 0.0f;
}

void FxChain::process(std::span<float> left, std::span<float> right) noexcept {
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;

  // Entry: non-finite samples become 0; find the input peaks and whether the block is silent.
  bool silent = true;
  float in_peak_l = 0.0f;
  float in_peak_r = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float l = fx::finite_or_zero(left[i]);
    const float r = fx::finite_or_zero(right[i]);
    left[i] = l;
    right[i] = r;
    in_peak_l = std::fmax(in_peak_l, std::fabs(l));
    in_peak_r = std::fmax(in_peak_r, std::fabs(r));
  }
  silent = in_peak_l == 0.0f && in_peak_r == 0.0f;

  // Silent-block shortcuts for the two oversampled stages.
  const bool skip_dynamics = silent && dynamics_stage_.is_idle();
  // The phaser may skip only if nothing before it can put sound into the silent block: the chorus
  // must be inactive and the dynamics either skipped or reporting quiet_off.
  const bool skip_phaser = silent && !chorus_.active() && phaser_stage_.is_idle() &&
                           (skip_dynamics || dynamics_stage_.quiet_off());

  // Each unit runs over the whole block in turn; a unit's output depends only
  // on its own state and input, so this equals running the chain frame by frame.
  float dyn_peak_l = 0.0f;
  float dyn_peak_r = 0.0f;
  if (skip_dynamics) {
    const bool double_rate = dynamics_stage_.settled_on_double_rate();
    // At double rate the unit steps twice per host frame, so the detector decays 2n steps.
    dynamics_stage_.settled_unit().decay_envelope(double_rate ? 2 * n : n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      // Output peaks are taken after the stage; when it is skipped they stay 0, matching the
      // silent input.
      if (!dynamics_stage_.bypassed()) dynamics_stage_.step(left[i], right[i]);
      dyn_peak_l = std::fmax(dyn_peak_l, std::fabs(left[i]));
      dyn_peak_r = std::fmax(dyn_peak_r, std::fabs(right[i]));
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    // active() is checked every frame, so a unit fading out stops as soon as its mix reaches 0
    // while off.
    if (chorus_.active()) chorus_.process(left[i], right[i]);
  }

  if (skip_phaser) {
    const bool double_rate = phaser_stage_.settled_on_double_rate();
    phaser_stage_.settled_unit().advance(double_rate ? 2 * n : n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (!phaser_stage_.bypassed()) phaser_stage_.step(left[i], right[i]);
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    if (delay_.active()) delay_.process(left[i], right[i]);
  }

  for (std::size_t i = 0; i < n; ++i) {
    if (reverb_.active()) reverb_.process(left[i], right[i]);
  }

  if (meters_) {
    meters_->raise(MeterWords::FX_IN_LEFT, in_peak_l);
    meters_->raise(MeterWords::FX_IN_RIGHT, in_peak_r);
    meters_->raise(MeterWords::DYN_OUT_LEFT, dyn_peak_l);
    meters_->raise(MeterWords::DYN_OUT_RIGHT, dyn_peak_r);
    // Both units are drained every block so neither carries an old minimum forward; the lower of
    // the two is published.
    const float g1 = dynamics_stage_.unit_1x.take_lowest_gain_db();
    const float g2 = dynamics_stage_.unit_2x.take_lowest_gain_db();
    meters_->lower(MeterWords::DYN_GAIN, std::fmin(g1, g2));
  }
}

void FxChain::reset() noexcept {
  // Cleared so the next apply_settings pushes its record even if it equals the last one, letting
  // the reset units jump to their targets.
  have_applied_ = false;
  chorus_.reset();
  for (Phaser* p : {&phaser_stage_.unit_1x, &phaser_stage_.unit_2x}) {
    p->reset();
    p->clear_mix();
  }
  phaser_stage_.reset_fade();
  reverb_.reset();
  delay_.reset();
  dynamics_stage_.unit_1x.reset();
  dynamics_stage_.unit_2x.reset();
  dynamics_stage_.reset_fade();
}

}  // namespace korvo
