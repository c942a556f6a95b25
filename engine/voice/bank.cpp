// A bank's life outside the render: construction, reset, note starts and the
// envelope settings.

#include "engine/voice/bank.h"

#include "engine/voice/voice_math.h"
#include "support/convert.h"
#include "support/fatal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvo {

using namespace voice_math;

namespace {

// Two rounds of xor-shift and multiply mix the input's bits across the word. The constructor uses
// only the top 24 bits of the result.
std::uint64_t splitmix_finalize(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x;
}

}  // namespace

Bank::Bank(float sample_rate, std::uint64_t seed) noexcept
    : sample_rate_(sample_rate),
      seed_(seed),
      osc_a_(PolyOscillator::make_default()),
      osc_b_(PolyOscillator::make_default()) {
  for (int k = 0; k < LANES; ++k) {
    const auto lane = static_cast<std::uint64_t>(k + 1);
    // OR-ing in 1 makes each lane's noise state odd, and therefore never zero.
    noise_rng_[k] = (seed * 0x2545F4914F6CDD1Dull + lane * 0x9E3779B1ull) | 1u;
    LfoState& lfo = lfo1_[k];
    lfo.rng = (seed * 0x9E3779B97F4A7C15ull | 1u) + lane * 0x632BE5A6ull;
    // rate_base is sample_rate / 32 and the increment is its inverse, 32 / sample_rate, which is
    // 1/1500 at 48 kHz.
    lfo.rate_base = sample_rate / 32.0f;
    lfo.phase = 0.0f;
    lfo.increment = 32.0f / sample_rate;
    lfo.held = 0.0f;
  }
  constexpr std::uint64_t rows[4] = {0xC3D90601ull, 0xD4EA0602ull, 0xE5FB0603ull, 0xF60C0604ull};
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < LANES; ++k) {
      const std::uint64_t x = splitmix_finalize(seed + rows[g] + static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull);
      // x >> 40 keeps 24 bits, the 2^-24 scale maps them into [0, 1), and the last step maps that
      // to [-1, 1). For example, the largest value, 2^24 − 1, gives just under 1. There are four
      // rows of draws, each with one value per lane.
      spread_[g][k] = static_cast<float>(x >> 40) * 0x1p-24f * 2.0f - 1.0f;
    }
  }
  for (int k = 0; k < LANES; ++k) {
    env1_[k].sample_rate = sample_rate;
    env2_[k].sample_rate = sample_rate;
  }
  lane_time_.fill(FAR_LANE_TIME);
  level_.fill(1.0f);
  env1_scale_applied_.fill(1.0f);
  env2_scale_applied_.fill(1.0f);
  ring_state_.l1.fill(std::numeric_limits<float>::quiet_NaN());
  // Clearing the whole ramp first zeroes its step, so the filter ramp starts at rest with current
  // equal to target.
  filter_g_ = {};
  filter_g_.current.fill(0.5f);
  filter_g_.target.fill(0.5f);
  filter_drive_.current.fill(1.0f);
  filter_drive_.target.fill(1.0f);
  // A shaper state of 1 paired with a ladder state of 0 is the starting pair; reset and start_slot
  // restore the same pair.
  for (auto& row : shaper_state_) row.fill(1.0f);
  const auto low = static_cast<std::uint32_t>(seed);
  // The oscillator seeds are the seed's low 32 bits plus a fixed offset for each oscillator. reset
  // uses the same sums, so it gives the oscillators back their starting seeds.
  osc_a_.seed(low + 0xA1F70501u);
  osc_b_.seed(low + 0xB2E80502u);
  for (int k = 0; k < LANES; ++k) {
    // Each memo's x starts as the bits of 0.0f, so its results are set to the functions at 0. A
    // first block whose argument is 0 then reuses correct values.
    rate_memo_[k].y = pm::exp2(0.0f);
    tan_memo_[k].y = pm::tan(0.0f);
    pan_memo_[k].y = pm::cos(0.0f);
    pan_memo_[k].y2 = pm::sin(0.0f);
  }
  // The time constant is (32 / sr) × (sr / 16) = 2 at any rate, giving a coefficient of 1 − e^-0.5
  // ≈ 0.393. maxf keeps each time constant at least 1, which caps the coefficient at about 0.632.
  pitch_smoothing_ = 1.0f - pm::exp(-1.0f / maxf((32.0f / sample_rate) * (sample_rate / 16.0f), 1.0f));
  // 5 ms divided by 16: at 48 kHz, 240 / 16 = 15, giving a coefficient of about 0.0645.
  control_smoothing_ = 1.0f - pm::exp(-1.0f / maxf(0.005f * sample_rate / 16.0f, 1.0f));
  // 5 ms in samples is 240 at 48 kHz, giving a coefficient of about 0.00416.
  amp_smoothing_ = 1.0f - pm::exp(-1.0f / maxf(0.005f * sample_rate, 1.0f));
}

void Bank::reset() noexcept {
  osc_a_ = PolyOscillator::make_default();
  osc_b_ = PolyOscillator::make_default();
  const auto low = static_cast<std::uint32_t>(seed_);
  osc_a_.seed(low + 0xA1F70501u);
  osc_b_.seed(low + 0xB2E80502u);
  // The ring state is zeroed and then l1 goes back to quiet NaN, the same as at construction.
  ring_state_ = {};
  ring_state_.l1.fill(std::numeric_limits<float>::quiet_NaN());
  noise_lowpass_state_.fill(0.0f);
  pink_state_.fill(0.0f);
  sub_phase_.fill(0.0f);
  for (auto& row : ladder_state_) row.fill(0.0f);
  for (auto& row : shaper_state_) row.fill(1.0f);
  for (int k = 0; k < LANES; ++k) {
    env1_[k].stage = EnvelopeStage::Idle;
    env1_[k].level = 0.0f;
    env2_[k].stage = EnvelopeStage::Idle;
    env2_[k].level = 0.0f;
    lfo1_[k].phase = 0.0f;
  }
  lane_time_.fill(FAR_LANE_TIME);
  glide_pitch_.fill(0.0f);
  glided_.fill(0);
  started_.fill(0);
  level_.fill(1.0f);
  for (Lanes* l : {&pitch_mod_1_, &pitch_mod_2_, &sweep_1_, &sweep_2_, &pw_a_mod_, &pw_b_mod_, &fm_amount_mod_, &pan_,
                   &amp_offset_, &env1_sustain_applied_, &env2_sustain_applied_, &lfo1_rate_mod_}) {
    l->fill(0.0f);
  }
  env1_scale_applied_.fill(1.0f);
  env2_scale_applied_.fill(1.0f);
  // This runs last, after each lane's envelope state and applied scales are back at their starting
  // values.
  for (int k = 0; k < LANES; ++k) refresh_envelopes(static_cast<std::size_t>(k));
}

void Bank::silence_lane(std::size_t lane) noexcept {
  // An out-of-range lane stops the program through fatal before any array is written.
  if (lane >= static_cast<std::size_t>(LANES)) mosswork::fatal("voice lane out of range");
  started_[lane] = 0;
  env1_[lane].stage = EnvelopeStage::Idle;
  env1_[lane].level = 0.0f;
  env2_[lane].stage = EnvelopeStage::Idle;
  env2_[lane].level = 0.0f;
}

void Bank::start_slot(std::size_t lane, std::uint32_t flags, std::optional<float> phase) noexcept {
  if (lane >= static_cast<std::size_t>(LANES)) mosswork::fatal("voice lane out of range");
  started_[lane] = 1;
  level_[lane] = 1.0f;
  lane_time_[lane] = 0.0f;
  if ((flags & START_LFO1_FREE) == 0) {
    // Bits 24 and up carry the LFO 1 shape set by start_flags_lfo1_shape, and the shape is clamped
    // to at most 5 before it indexes LFO_START_PHASE.
    const std::uint32_t shape = std::min<std::uint32_t>(flags >> 24, 5);
    lfo1_[lane].phase = LFO_START_PHASE[shape];
  }
  sub_phase_[lane] = 0.0f;
  // Without a given phase, each lane takes the fraction of (lane + 1) × 0.618034: lane 0 gives
  // 0.618034, lane 1 gives 1.236068 → 0.236068, and lane 2 gives 0.854102.
  float p = phase ? *phase : (static_cast<float>(lane + 1) * 0.618034f);
  if (!phase) p -= std::floor(p);
  // A given phase is not wrapped. A value outside [0, 1), or a NaN (which fails both comparisons),
  // falls back to 0.
  if (!(p >= 0.0f && p < 1.0f)) p = 0.0f;
  // Sync state is cleared on both oscillators, even when a free flag lets that oscillator's phase
  // run on.
  for (PolyOscillator* osc : {&osc_a_, &osc_b_}) {
    osc->sync_held[lane] = 0.0f;
    osc->sync_carry1[lane] = 0.0f;
    osc->sync_carry2[lane] = 0.0f;
    osc->sync_carry3[lane] = 0.0f;
    osc->sync_primed[lane] = 0.0f;
  }
  if ((flags & START_OSC1_FREE) == 0) osc_a_.phase[lane] = p;
  if ((flags & START_OSC2_FREE) == 0) osc_b_.phase[lane] = p;
  // A filter state that went non-finite never carries into a new note.
  for (int i = 0; i < 4; ++i) {
    // One non-finite value in any of the four stages resets all four stages of that lane; other
    // lanes are left as they are.
    if (!mosswork::is_finite(ladder_state_[i][lane]) || !mosswork::is_finite(shaper_state_[i][lane])) {
      for (int j = 0; j < 4; ++j) {
        ladder_state_[j][lane] = 0.0f;
        shaper_state_[j][lane] = 1.0f;
      }
      break;
    }
  }
}

void Bank::set_envelopes(const Adsr& env1, std::uint8_t env1_shape, const Adsr& env2, std::uint8_t env2_shape,
                         float drift) noexcept {
  env1_settings_ = env1;
  env2_settings_ = env2;
  env1_shape_ = env1_shape;
  env2_shape_ = env2_shape;
  drift_ = drift;
  // refresh_envelopes runs on all LANES lanes, whether sounding or idle.
  for (int k = 0; k < LANES; ++k) refresh_envelopes(static_cast<std::size_t>(k));
}

}  // namespace korvo
