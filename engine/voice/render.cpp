// The per-frame render of a bank: sources and filter over runs of frames, the
// amplitudes and the tail of every frame, the mix-down into the layer's buffers;
// and the grouped render of up to four banks whose filter runs go side by side.

#include "engine/voice/block_plan.h"
#include "engine/voice/ladder.h"
#include "engine/voice/voice_math.h"
#include "support/fatal.h"

#include <algorithm>
#include <cstddef>

namespace korvo {

using namespace voice_math;

namespace {

// Runs on render_group's local copy, so the caller's settings are never altered.
void sanitize(BlockSettings& s) noexcept {
  for (float* f : {&s.osc1_level, &s.osc2_level, &s.sub_level, &s.noise_level, &s.osc1_pulse_width,
                   &s.osc2_pulse_width, &s.osc1_offset, &s.osc2_offset, &s.fm_amount, &s.cutoff, &s.key_track,
                   &s.resonance, &s.drive, &s.layer_pitch, &s.lfo1_rate, &s.lfo1_delay, &s.lfo1_fade, &s.lfo2_value,
                   &s.glide, &s.drift, &s.spread, &s.unison_gain, &s.mod_wheel, &s.pitch_bend}) {
    *f = finite_or_zero(*f);
  }
  // Choice bytes beyond their range read as the last choice.
  s.cross_mod = static_cast<CrossMod>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.cross_mod), 4));
  s.osc1_wave = static_cast<Waveform>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.osc1_wave), 3));
  s.osc2_wave = static_cast<Waveform>(std::min<std::uint8_t>(static_cast<std::uint8_t>(s.osc2_wave), 3));
  s.filter_mode = std::min<std::uint8_t>(s.filter_mode, 3);
  s.ring = std::min<std::uint8_t>(s.ring, 2);
  s.lfo1_shape = std::min<std::uint8_t>(s.lfo1_shape, 5);
}

// Sums the lanes of four samples, each in lane order ((v0 + v1) + v2) + ... + v7, and adds them
// to out[0..3]. rows[k][0] and rows[k][1] hold lanes 0-3 and 4-7 of sample k.
inline void add_lane_sums(const F4 (&rows)[4][2], float* out) noexcept {
  F4 c0 = rows[0][0], c1 = rows[1][0], c2 = rows[2][0], c3 = rows[3][0];
  F4 c4 = rows[0][1], c5 = rows[1][1], c6 = rows[2][1], c7 = rows[3][1];
  // After the transposes, c0..c3 hold lanes 0..3 of the four samples side by side and c4..c7 hold
  // lanes 4..7, so each vector slot sums one sample in the same lane order as mix_down's scalar
  // tail.
  lanes::transpose(c0, c1, c2, c3);
  lanes::transpose(c4, c5, c6, c7);
  const F4 sum = ((((((c0 + c1) + c2) + c3) + c4) + c5) + c6) + c7;
  lanes::store(out, lanes::load(out) + sum);
}

}  // namespace

void Bank::render(const BlockSettings& settings, const VoiceSlices& voices, std::span<float> left,
                  std::span<float> right) noexcept {
  // A single bank is a group of one, so both entry points share the same path.
  Bank* const self[] = {this};
  render_group(self, settings, std::span<const VoiceSlices>(&voices, 1), left, right);
}

void Bank::render_group(std::span<Bank* const> banks, const BlockSettings& settings,
                        std::span<const VoiceSlices> voices, std::span<float> left, std::span<float> right) noexcept {
  // Both checks call fatal before any bank is prepared.
  if (settings.factor == 0) mosswork::fatal("oversampling factor 0");
  if (voices.size() < banks.size()) mosswork::fatal("render_group: fewer voice slices than banks");
  BlockSettings s = settings;
  sanitize(s);
  const std::size_t samples = std::min(left.size(), right.size());
  constexpr std::size_t GROUP_SIZE = 4;
  // Banks are taken in chunks of four; a bank whose prepare returns false is left out of its
  // chunk, so count may fall below the chunk size or reach zero.
  for (std::size_t first = 0; first < banks.size(); first += GROUP_SIZE) {
    std::array<BlockPlan, GROUP_SIZE> plans;
    std::array<Bank*, GROUP_SIZE> live{};
    std::array<const VoiceSlices*, GROUP_SIZE> live_voices{};
    int count = 0;
    // Each bank's state is its own and each adds into the buffers in bank order, sample by
    // sample, so preparing them all first and interleaving their runs leaves every sum as it was.
    for (std::size_t b = first; b < std::min(banks.size(), first + GROUP_SIZE); ++b) {
      BlockPlan& plan = plans[static_cast<std::size_t>(count)];
      if (banks[b]->prepare(plan, s, voices[b], samples)) {
        live[static_cast<std::size_t>(count)] = banks[b];
        live_voices[static_cast<std::size_t>(count)] = &voices[b];
        ++count;
      }
    }
    if (count > 0) {
      render_frames_group(live.data(), plans.data(), live_voices.data(), count, s, left.data(), right.data());
    }
  }
}

// Pointers into this bank's own filter members; the run writes states and ramps back through them.
LadderRun Bank::ladder() noexcept {
  return LadderRun{&ladder_state_, &shaper_state_, &filter_g_, &filter_k_, &filter_drive_};
}

void Bank::render_frames(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, float* left, float* right,
                         std::size_t n) noexcept {
  const std::size_t factor = plan.factor;
  const float frame_time = 1.0f / plan.sr;
  // Up to 16 frames run together: the sources of all their samples, then the filter over them
  // (its ramps stepping at each frame's end), then each frame's amplitudes, output and tail.
  // A factor above 8 runs frame by frame, in pieces of at most RUN_SAMPLES samples.
  const bool whole_frames = factor * REFRESH_FRAMES <= RUN_SAMPLES;
  alignas(16) std::array<float, RUN_SAMPLES * LANES> run;  // the mix, then the filter output in place
  alignas(16) std::array<float, REFRESH_FRAMES * LANES> amps;
  std::size_t i = 0;
  while (i < n) {
    // Runs start at multiples of 16 frames, so in the whole-frame path every run refreshes and in
    // the frame-by-frame path every 16th frame does; e.g. n = 40 at factor 4 runs 16, 16 and 8
    // frames of 64, 64 and 32 samples.
    if (i % REFRESH_FRAMES == 0 && plan.any_refresh) control_refresh(plan, s, voices);
    if (whole_frames) {
      const std::size_t frames = std::min(REFRESH_FRAMES - i % REFRESH_FRAMES, n - i);
      const std::size_t count = frames * factor;
      sources_run(plan, s, run.data(), count);
      run_ladder(ladder(), filter_mode_, slope24_ != 0, run.data(), run.data(), frames, factor, true);
      for (std::size_t k = 0; k < frames; ++k) {
        // Amplitudes are gathered one row per frame into amps, so mix_down can scale each frame's
        // factor samples by that frame's values.
        frame_amps(plan, s, voices, i + k);
        std::copy(plan.amp.begin(), plan.amp.end(), amps.begin() + static_cast<std::ptrdiff_t>(k * LANES));
        frame_tail(plan, voices, frame_time);
      }
      // per_frame is factor here, so mix_down moves to the next row of amps every factor samples.
      mix_down(plan, run.data(), amps.data(), factor, left + i * factor, right + i * factor, count);
      i += frames;
    } else {
      // One frame at a time: its amplitudes hold for all factor samples, which are split into
      // pieces of at most 128, e.g. factor 200 gives pieces of 128 and 72.
      frame_amps(plan, s, voices, i);
      for (std::size_t j = 0; j < factor; j += RUN_SAMPLES) {
        const std::size_t count = std::min(RUN_SAMPLES, factor - j);
        sources_run(plan, s, run.data(), count);
        // The ramps stay still within the pieces; step_ramps steps the coefficients once after the
        // last piece, matching the per-frame step of the other path.
        run_ladder(ladder(), filter_mode_, slope24_ != 0, run.data(), run.data(), 1, count, false);
        // per_frame equals count, so the whole piece uses the single row plan.amp.
        mix_down(plan, run.data(), plan.amp.data(), count, left + i * factor + j, right + i * factor + j, count);
      }
      step_ramps();
      frame_tail(plan, voices, frame_time);
      ++i;
    }
  }
}

void Bank::render_frames_group(Bank* const* banks, BlockPlan* plans, const VoiceSlices* const* voices, int count,
                               const BlockSettings& s, float* left, float* right) noexcept {
  const std::size_t factor = plans[0].factor;
  const std::size_t n = plans[0].n;
  // Grouping needs the whole-frame path and at least two banks, and, as checked below, the same
  // filter mode, slope, factor and frame count in all of them.
  bool together = factor * REFRESH_FRAMES <= RUN_SAMPLES && count > 1;
  for (int b = 1; b < count; ++b) {
    together = together && banks[b]->filter_mode_ == banks[0]->filter_mode_ &&
               banks[b]->slope24_ == banks[0]->slope24_ && plans[b].factor == factor && plans[b].n == n;
  }
  if (!together) {
    // Otherwise each bank renders in turn into the same left and right buffers, adding in bank
    // order.
    for (int b = 0; b < count; ++b) banks[b]->render_frames(plans[b], s, *voices[b], left, right, plans[b].n);
    return;
  }
  constexpr std::size_t GROUP_SIZE = 4;
  alignas(16) std::array<std::array<float, RUN_SAMPLES * LANES>, GROUP_SIZE> runs;
  alignas(16) std::array<float, REFRESH_FRAMES * LANES> amps;
  std::array<float*, GROUP_SIZE> buf{};
  std::array<LadderRun, GROUP_SIZE> ladders{};
  const auto nb = static_cast<std::size_t>(count);
  // The ladders hold pointers into the banks, so they are built once for the whole call.
  for (std::size_t b = 0; b < nb; ++b) {
    Bank& k = *banks[b];
    buf[b] = runs[b].data();
    ladders[b] = k.ladder();
  }
  const bool slope24 = banks[0]->slope24_ != 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run_frames = std::min(REFRESH_FRAMES - i % REFRESH_FRAMES, n - i);
    const std::size_t run_count = run_frames * factor;
    // Each bank refreshes and fills its own run buffer before the shared filter pass, which then
    // filters all of them in place.
    for (std::size_t b = 0; b < nb; ++b) {
      BlockPlan& plan = plans[b];
      if (i % REFRESH_FRAMES == 0 && plan.any_refresh) banks[b]->control_refresh(plan, s, *voices[b]);
      banks[b]->sources_run(plan, s, buf[b], run_count);
    }
    run_ladder_group(ladders.data(), buf.data(), nb, banks[0]->filter_mode_, slope24, run_frames, factor);
    // Amplitudes, tail and mix-down go bank by bank, so the single amps buffer is filled and used
    // before the next bank refills it. Each output sample also receives its bank sums in bank
    // order, as in the one-by-one path.
    for (std::size_t b = 0; b < nb; ++b) {
      Bank& k = *banks[b];
      BlockPlan& plan = plans[b];
      const float frame_time = 1.0f / plan.sr;
      for (std::size_t q = 0; q < run_frames; ++q) {
        k.frame_amps(plan, s, *voices[b], i + q);
        std::copy(plan.amp.begin(), plan.amp.end(), amps.begin() + static_cast<std::ptrdiff_t>(q * LANES));
        k.frame_tail(plan, *voices[b], frame_time);
      }
      k.mix_down(plan, buf[b], amps.data(), factor, left + i * factor, right + i * factor, run_count);
    }
    i += run_frames;
  }
}

void Bank::frame_amps(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, std::size_t i) noexcept {
  // Without per-frame amplitudes, plan.amp is left as it stands for the whole block.
  if (!plan.amp_per_frame) return;
  alignas(16) Lanes e1, e2;
  if (!plan.envelopes_static) {
    for (int l = 0; l < LANES; ++l) {
      const bool gate = voices.gate[l] != 0;
      // On the block's first frame, a started lane's envelopes are put into Attack before their
      // first step, keeping their current level.
      if (i == 0 && plan.started[l]) {
        env1_[l].stage = EnvelopeStage::Attack;
        env2_[l].stage = EnvelopeStage::Attack;
      }
      env1_[l].advance(gate);
      env2_[l].advance(gate);
      e1[l] = env1_[l].level;
      e2[l] = env2_[l].level;
    }
  } else {
    for (int l = 0; l < LANES; ++l) {
      e1[l] = env1_[l].level;
      e2[l] = env2_[l].level;
    }
  }
  const F4 smoothing = splat(amp_smoothing_);
  for (int g = 0; g < LANES; g += 4) {
    F4 v1 = lanes::load(&e1[g]), v2 = lanes::load(&e2[g]);
    // Static levels are used as they are; stepped levels are clamped to 0..1 first.
    if (!plan.envelopes_static) {
      v1 = min_with(1.0f, max_with(0.0f, v1));
      v2 = min_with(1.0f, max_with(0.0f, v2));
    }
    const F4 o = lanes::load(&amp_offset_[g]);
    // One-pole glide of the offset toward its target each frame, e.g. smoothing 0.5 from 0 toward
    // 1 gives 0.5, then 0.75.
    const F4 offset = o + (lanes::load(&plan.amp_target[g]) - o) * smoothing;
    lanes::store(&amp_offset_[g], offset);
    const F4 level = lanes::load(&level_[g]);
    I4 active{}, gate{};
    for (int l = 0; l < 4; ++l) {
      active[l] = voices.active[g + l] != 0 ? -1 : 0;
      gate[l] = voices.gate[g + l] != 0 ? -1 : 0;
    }
    F4 amp;
    // With amp_gate the envelopes and offset are ignored, and the amplitude follows only the gate
    // times level_.
    if (s.amp_gate != 0) {
      amp = lanes::one_if(gate) * level;
    } else {
      amp = max_with(0.0f, (offset + v1 * lanes::load(&plan.env1_weight[g])) + v2 * lanes::load(&plan.env2_weight[g])) *
            level;
    }
    // Inactive lanes are silenced whatever their envelopes hold.
    lanes::store(&plan.amp[g], lanes::select(active, amp, splat(0.0f)));
  }
}

void Bank::frame_tail(const BlockPlan& plan, const VoiceSlices& voices, float frame_time) noexcept {
  for (int l = 0; l < LANES; ++l) {
    // lane_time_ climbs by one frame time per frame and stops at delay_fade.
    if (lane_time_[l] < plan.delay_fade) lane_time_[l] = minf(plan.delay_fade, lane_time_[l] + frame_time);
  }
  if (!plan.envelopes_static) {
    for (int l = 0; l < LANES; ++l) {
      if (voices.active[l] == 0) continue;
      // A held gate keeps level_ at 1, so the fade below starts only after release.
      if (voices.gate[l] != 0) {
        level_[l] = 1.0f;
        continue;
      }
      // Mask 1 selects envelope 1 and mask 2 selects envelope 2 as feeding the amplitude; an
      // envelope that does not feed it counts as done.
      const bool env1_done = (plan.amp_env_sources & 1) == 0 || env1_[l].stage == EnvelopeStage::Idle;
      const bool env2_done = (plan.amp_env_sources & 2) == 0 || env2_[l].stage == EnvelopeStage::Idle;
      if (env1_done && env2_done) {
        // Once both are done, level_ falls by level_step per frame, e.g. 0.25 silences the lane
        // after 4 frames; the lane is then freed and level_ reset to 1 for its next note.
        level_[l] -= plan.level_step;
        if (level_[l] <= 0.0f) {
          voices.active[l] = 0;
          level_[l] = 1.0f;
        }
      }
    }
  }
}

// The same per-frame coefficient step that ladder_loop takes with ramp, used where the filter runs
// without it.
void Bank::step_ramps() noexcept {
  for (Ramp* ramp : {&filter_g_, &filter_k_, &filter_drive_}) {
    for (int g = 0; g < LANES; g += 4) {
      lanes::store(&ramp->current[g], lanes::load(&ramp->current[g]) + lanes::load(&ramp->step[g]));
    }
  }
}

// Filtered samples y[t] times the amplitude of their frame and the pan gains, summed in lane order
// into the output. amps holds eight amplitudes per frame of `per_frame` samples.
void Bank::mix_down(const BlockPlan& plan, const float* y, const float* amps, std::size_t per_frame, float* left,
                    float* right, std::size_t count) const noexcept {
  const F4 pl0 = lanes::load(&plan.pan_left[0]), pl1 = lanes::load(&plan.pan_left[4]);
  const F4 pr0 = lanes::load(&plan.pan_right[0]), pr1 = lanes::load(&plan.pan_right[4]);
  std::size_t frame = 0, j = 0;
  std::size_t t = 0;
  // Takes four samples at a time, with frame and j carrying into the scalar tail; e.g. factor 2
  // and count 6 put samples 0-1 in frame 0, 2-3 in frame 1 and, in the tail, 4-5 in frame 2.
  for (; t + 4 <= count; t += 4) {
    F4 rl[4][2], rr[4][2];
    for (int k = 0; k < 4; ++k) {
      const float* amp = amps + frame * LANES;
      const float* yt = y + (t + static_cast<std::size_t>(k)) * LANES;
      const F4 v0 = lanes::load(yt) * lanes::load(amp);
      const F4 v1 = lanes::load(yt + 4) * lanes::load(amp + 4);
      rl[k][0] = v0 * pl0;
      rl[k][1] = v1 * pl1;
      rr[k][0] = v0 * pr0;
      rr[k][1] = v1 * pr1;
      if (++j == per_frame) {
        j = 0;
        ++frame;
      }
    }
    add_lane_sums(rl, left + t);
    add_lane_sums(rr, right + t);
  }
  for (; t < count; ++t) {
    const float* amp = amps + frame * LANES;
    const float* yt = y + t * LANES;
    alignas(16) Lanes pl, pr;
    const F4 v0 = lanes::load(yt) * lanes::load(amp);
    const F4 v1 = lanes::load(yt + 4) * lanes::load(amp + 4);
    lanes::store(&pl[0], v0 * pl0);
    lanes::store(&pl[4], v1 * pl1);
    lanes::store(&pr[0], v0 * pr0);
    lanes::store(&pr[4], v1 * pr1);
    // Sums in lane order, as add_lane_sums does, so a sample gets the same result on either path.
    float sum_l = pl[0], sum_r = pr[0];
    for (int l = 1; l < LANES; ++l) {
      sum_l += pl[l];
      sum_r += pr[l];
    }
    // Adds to what earlier banks wrote rather than overwriting it.
    left[t] += sum_l;
    right[t] += sum_r;
    if (++j == per_frame) {
      j = 0;
      ++frame;
    }
  }
}

}  // namespace korvo
