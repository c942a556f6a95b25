/*
 * Builds the effects chain's FxSettings from plain parameter values and the tempo. Continuous
 * values are copied and each toggle counts as on from 0.5 up. The phaser's stereo angle becomes a
 * fraction of half a cycle, so 180 degrees gives 1. A synced delay turns its knob position into a
 * tempo division, converted to seconds.
 */
#include "engine/korvo_core_dsp/fx_settings.h"

#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"
#include "support/convert.h"
#include "tarvik-dsp/sync.h"

namespace korvo {

unsigned delay_sync_index(float time_seconds) noexcept {
  const float position = fx::clamp_lo((time_seconds - 0.01f) / 1.99f, 0.0f, 1.0f);
  // The knob's 0.01..2 s travel spans 18 divisions. For example, 0.35 s gives 0.34 / 1.99 = 0.171,
  // and 0.171 times 17 = 2.9, which rounds to index 3.
  const auto index = mosswork::saturating_round<unsigned>(position * 17.0f);
  return index > 17u ? 17u : index;
}

FxSettings FxSettings::from_values(const FxParamValues& v, float tempo) noexcept {
  FxSettings s;
  s.chorus_rate = v.chorus_rate;
  s.chorus_depth = v.chorus_depth;
  s.chorus_mix = v.chorus_mix;
  s.phaser_rate = v.phaser_rate;
  s.phaser_depth = v.phaser_depth;
  s.phaser_feedback = v.phaser_fb;
  s.phaser_mix = v.phaser_mix;
  s.phaser_stereo = v.phaser_stereo / 180.0f;
  s.delay_feedback = v.delay_feedback;
  s.delay_mix = v.delay_mix;
  s.reverb_size = v.reverb_size;
  s.reverb_decay = v.reverb_decay;
  s.reverb_damp = v.reverb_damp;
  s.reverb_mix = v.reverb_mix;
  s.dyn_threshold = v.dynamics_threshold;
  s.dyn_ratio = v.dynamics_ratio;
  s.dyn_attack = v.dynamics_attack;
  s.dyn_release = v.dynamics_release;
  s.dyn_makeup = v.dynamics_makeup;
  s.dyn_drive = v.dynamics_drive;
  s.dyn_mix = v.dynamics_mix;
  s.high_quality = mosswork::saturating_round<int>(v.quality) != 0;
  s.chorus_on = v.chorus_on >= 0.5f;
  s.phaser_on = v.phaser_on >= 0.5f;
  s.delay_on = v.delay_on >= 0.5f;
  s.delay_pingpong = v.delay_pingpong >= 0.5f;
  s.reverb_on = v.reverb_on >= 0.5f;
  s.dynamics_on = v.dynamics_on >= 0.5f;

  if (v.delay_sync >= 0.5f) {
    const float beats = tarvik::dsp::SYNC_DIVISIONS[delay_sync_index(v.delay_time)].beats;
    // The division's beats are divided by beats per second, so a one-beat division at 120 BPM
    // gives 0.5 s.
    s.delay_time = fx::clamp_lo(beats / (tempo / 60.0f), 0.0f, 4.0f);
  } else {
    s.delay_time = v.delay_time;
  }
  return s;
}

}  // namespace korvo
