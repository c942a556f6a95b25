#pragma once

// The per-block plan of a bank: what the block control works out once per
// sub-block (targets, smoother flags, pan gains, envelope and source plans) and
// the per-frame render reads and updates. Internal to the voice bank.

#include "engine/voice/bank.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvo {

// Frames between two control refreshes, and the most oversampled samples one run buffers.
inline constexpr std::size_t REFRESH_FRAMES = 16;
inline constexpr std::size_t RUN_SAMPLES = 128;

struct Bank::BlockPlan {
  std::size_t n = 0;
  std::uint64_t factor = 2;
  float fs_os = 0.0f;
  float sr = 0.0f;
  // Targets of the smoothers and the block's unmodulated pitches.
  alignas(16) Lanes pw_a_target{}, pw_b_target{}, pitch_a{}, pitch_b{}, pitch_target{}, sweep_target{};
  alignas(16) Lanes fm_target{}, pan_target{}, amp_target{};
  alignas(16) Lanes pw_a{}, pw_b{}, fm_amount{};
  alignas(16) Lanes pan_left{}, pan_right{};
  alignas(16) Lanes env1_weight{}, env2_weight{};
  alignas(16) Lanes amp{};
  std::array<std::uint8_t, LANES> refresh_pitch{}, refresh_pw{}, refresh_fm{}, refresh_pan{};
  bool any_refresh = false;
  bool fm_refresh_any = false;
  std::array<std::uint8_t, LANES> started{};
  bool envelopes_static = false;
  bool amp_per_frame = true;
  std::uint8_t amp_env_sources = 0;
  FundamentalBlend fade_a{}, fade_b{}, fade_sub{};
  bool any_fade_a = false, any_fade_b = false, any_fade_sub = false;
  bool fm_active = false;
  bool osc_a_needed = false, osc_b_needed = false;
  float gain_a = 1.0f, gain_b = 1.0f;  // sweep gains of the mode
  float level_step = 0.0f;
  float delay_fade = 0.0f;
  // Per-sample oscillator outputs; an oscillator that is not rendered keeps its last values.
  alignas(16) Lanes out_a{}, out_b{};
};

struct Bank::RouteSums {
  std::array<Lanes, MOD_DEST_COUNT> sum{};
  float operator()(ModDest d, int l) const noexcept { return sum[static_cast<std::size_t>(d) - 1][l]; }
};

}  // namespace korvo
