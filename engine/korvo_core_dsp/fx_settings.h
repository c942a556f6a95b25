#pragma once

// The effects chain's settings for one sub-block, built from the effect
// parameters' plain values and the tempo.

namespace korvo {

// Plain values of the global effect parameters, each in its parameter's own
// range (toggles 0 or 1, "quality" 0 Standard or 1 High). The defaults are the
// parameters' defaults.
struct FxParamValues {
  float quality = 0.0f;
  float chorus_on = 0.0f;
  float chorus_rate = 0.6f;
  float chorus_depth = 0.5f;
  float chorus_mix = 0.4f;
  float phaser_on = 0.0f;
  float phaser_rate = 0.5f;
  float phaser_depth = 0.7f;
  float phaser_fb = 0.0f;
  float phaser_mix = 0.5f;
  float phaser_stereo = 180.0f;  // degrees
  float delay_on = 0.0f;
  float delay_time = 0.35f;  // seconds, 0.01..2; with sync on the knob position picks a division
  float delay_feedback = 0.4f;
  float delay_mix = 0.25f;
  float delay_sync = 0.0f;
  float delay_pingpong = 1.0f;
  float reverb_on = 0.0f;
  float reverb_size = 0.5f;
  float reverb_decay = 2.5f;  // seconds
  float reverb_damp = 0.4f;
  float reverb_mix = 0.3f;
  float dynamics_on = 0.0f;
  float dynamics_threshold = -12.0f;  // dB
  float dynamics_ratio = 4.0f;
  float dynamics_attack = 10.0f;    // ms
  float dynamics_release = 100.0f;  // ms
  float dynamics_makeup = 0.0f;     // dB
  float dynamics_drive = 0.0f;      // dB
  float dynamics_mix = 1.0f;
};

struct FxSettings {
  float chorus_rate = 0.6f;
  float chorus_depth = 0.5f;
  float chorus_mix = 0.4f;
  float phaser_rate = 0.5f;
  float phaser_depth = 0.7f;
  float phaser_feedback = 0.0f;
  float phaser_mix = 0.5f;
  float phaser_stereo = 1.0f;  // fraction of half a cycle
  float delay_time = 0.35f;    // seconds, already resolved from the tempo when synced
  float delay_feedback = 0.4f;
  float delay_mix = 0.25f;
  float reverb_size = 0.5f;
  float reverb_decay = 2.5f;
  float reverb_damp = 0.4f;
  float reverb_mix = 0.3f;
  float dyn_threshold = -12.0f;
  float dyn_ratio = 4.0f;
  float dyn_attack = 10.0f;
  float dyn_release = 100.0f;
  float dyn_makeup = 0.0f;
  float dyn_drive = 0.0f;
  float dyn_mix = 1.0f;
  bool high_quality = false;
  bool chorus_on = false;
  bool phaser_on = false;
  bool delay_on = false;
  bool delay_pingpong = true;
  bool reverb_on = false;
  bool dynamics_on = false;

  bool operator==(const FxSettings&) const = default;

  // tempo in beats per minute.
  static FxSettings from_values(const FxParamValues& values, float tempo) noexcept;
};

// Index of the tempo division a synced delay-time knob at `time_seconds` picks (0..17).
unsigned delay_sync_index(float time_seconds) noexcept;

}  // namespace korvo
