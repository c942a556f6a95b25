/*
 * Drives a Bank through fixed lane arrays and hand-set block settings. The constructor sets a
 * plain saw voice with Env 2 routed to the amplitude, and pushes the envelopes into the bank.
 * `start` and `release` edit the per-lane key, gate and active arrays, which `slices` hands to
 * each `bank.render` call. Changes to `env1`, `env2`, the shapes or `drift` reach the bank only
 * through `apply_envelopes`.
 */
#pragma once

// A voice bank driven the way its layer drives it: hand-built block settings,
// the eight voice arrays of the bank's lanes, 32-frame sub-blocks.

#include "engine/params/matrix_slot.h"
#include "engine/voice/bank.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvo::testing {

inline constexpr float RATE = 48000.0f;

struct BankHarness {
  explicit BankHarness(std::uint64_t factor = 2, std::uint64_t seed = 0x1B00000001ull) : bank(RATE, seed) {
    settings.factor = factor;
    // The bank runs at the oversampled rate: the default factor 2 gives 96000 Hz.
    settings.oversampled_rate = RATE * static_cast<float>(factor);
    // A plain voice: one saw, open filter, Env 2 on the amplitude.
    settings.osc1_wave = Waveform::Saw;
    settings.osc2_wave = Waveform::Saw;
    settings.osc1_level = 0.1f;
    settings.osc2_level = 0.0f;
    settings.osc2_offset = 0.0f;
    settings.cutoff = 16000.0f;
    settings.resonance = 0.0f;
    settings.drive = 1.0f;
    settings.filter_mode = 0;
    settings.slope24 = 1;
    slots[0] = route(ModSource::Env2, ModDest::Amp, 1.0f);
    env1 = {0.005f, 0.3f, 0.0f, 0.3f};
    env2 = {0.005f, 0.2f, 0.8f, 0.3f};
    apply_envelopes();
    velocity.fill(1.0f);
  }

  static Slot route(ModSource source, ModDest dest, float depth) {
    Slot s;
    s.on = 1;
    s.source = static_cast<std::uint8_t>(source);
    s.dest = static_cast<std::uint8_t>(dest);
    s.depth = depth;
    return s;
  }

  // Assigning the envelope fields alone changes nothing until this is called again.
  void apply_envelopes() { bank.set_envelopes(env1, env1_shape, env2, env2_shape, drift); }

  VoiceSlices slices() {
    return VoiceSlices{key, gate, velocity, pressure, note_random, detune, stack_position, active};
  }

  // Key, gate and active are written before `start_slot` is called.
  void start(std::size_t lane, std::uint8_t k, std::uint32_t flags = 0) {
    key[lane] = k;
    gate[lane] = 1;
    active[lane] = 1;
    bank.start_slot(lane, flags);
  }
  // Only the gate is cleared here; `active` is left as it is.
  void release(std::size_t lane) { gate[lane] = 0; }

  // Renders `frames` host frames in sub-blocks of `block` frames; appends the
  // oversampled left and right channels.
  void render(std::size_t frames, std::size_t block = 32) {
    // Each sub-block of `n` host frames yields `n * factor` samples. For example, 100 frames in
    // blocks of 32 render as 32, 32, 32 and 4.
    const std::size_t f = settings.factor;
    std::size_t done = 0;
    while (done < frames) {
      const std::size_t n = std::min(block, frames - done);
      // Zeroed each pass, so every sub-block starts from silence.
      scratch_l.assign(n * f, 0.0f);
      scratch_r.assign(n * f, 0.0f);
      settings.slots = &slots;
      // Recompiled for every sub-block, so slot edits between calls take effect.
      compile_routes(settings.routes, slots);
      bank.render(settings, slices(), scratch_l, scratch_r);
      left.insert(left.end(), scratch_l.begin(), scratch_l.end());
      right.insert(right.end(), scratch_r.begin(), scratch_r.end());
      done += n;
    }
  }

  // Renders without growing any vector: for the allocation check.
  void render_in_place(std::span<float> l, std::span<float> r, std::size_t block = 32) {
    const std::size_t f = settings.factor;
    settings.slots = &slots;
    compile_routes(settings.routes, slots);
    // The spans count oversampled samples, so each step is `block * factor`: 64 at the defaults.
    // The last piece may be shorter.
    for (std::size_t at = 0; at < l.size(); at += block * f) {
      const std::size_t len = std::min(block * f, l.size() - at);
      bank.render(settings, slices(), l.subspan(at, len), r.subspan(at, len));
    }
  }

  float fs_os() const { return settings.oversampled_rate; }

  Bank bank;
  BlockSettings settings;
  std::array<Slot, MATRIX_SLOTS> slots{};
  Adsr env1, env2;
  std::uint8_t env1_shape = 0, env2_shape = 1;
  float drift = 0.0f;
  // Indexed by lane; `slices` passes all eight arrays to the bank.
  std::array<std::uint8_t, LANES> key{}, gate{}, active{};
  std::array<float, LANES> velocity{}, pressure{}, note_random{}, detune{}, stack_position{};
  std::vector<float> left, right, scratch_l, scratch_r;
};

}  // namespace korvo::testing
