#pragma once

// A voice bank: eight voice lanes of one layer, rendered together at the layer's
// oversampled rate. Per call (one sub-block of at most 32 host frames) the bank
// advances LFO 1, takes note starts, evaluates the layer's modulation matrix and
// prepares per-lane targets; then per host frame it steps the envelopes and per
// oversampled sample it runs the oscillators, ring modulators, sub oscillator and
// noise into the saturating ladder filter, the amplifier and the pan, adding into
// the layer's two oversampled buffers.
//
// The layer (its voice arrays, LFO 2 and the building of BlockSettings) owns the
// bank; here it is represented by the plain records BlockSettings and VoiceSlices.
// Nothing here allocates after construction; everything runs on the audio thread.

#include "engine/korvo_dsp/poly/oscillator.h"
#include "engine/params/matrix_slot.h"
#include "engine/voice/envelope.h"
#include "engine/voice/lfo.h"
#include "engine/voice/noise_shaper.h"
#include "engine/voice/routes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvo {

inline constexpr int LANES = 8;

using Lanes = std::array<float, LANES>;

// What the layer hands to each of its four banks once per sub-block.
struct BlockSettings {
  CrossMod cross_mod = CrossMod::Off;
  RouteList routes{};
  const std::array<Slot, MATRIX_SLOTS>* slots = nullptr;  // for the Amp routes; none when null
  std::uint64_t factor = 2;                              // oversampling factor N (2, 4 or 8)
  float oversampled_rate = 96000.0f;                     // host rate x N
  float osc1_level = 0.8f, osc2_level = 0.6f, sub_level = 0.0f, noise_level = 0.0f;
  float osc1_pulse_width = 0.5f, osc2_pulse_width = 0.5f;
  float osc1_offset = 0.0f, osc2_offset = -12.0f;  // semitones: octave x 12 + coarse + fine / 100
  float fm_amount = 0.0f;                          // Cross Mod Amt in FM, else 0
  float cutoff = 1000.0f;                          // Hz
  float key_track = 0.0f;
  float resonance = 0.2f, drive = 1.0f;
  float layer_pitch = 0.0f;  // semitones: bend range x bend + master tune + layer detune / 100
  float lfo1_rate = 5.0f;    // Hz (already tempo-synced where LFO 1 Sync is on)
  float lfo1_delay = 0.0f, lfo1_fade = 0.0f;
  float lfo2_value = 0.0f;
  float glide = 0.0f;  // seconds
  float drift = 0.0f, spread = 0.0f;
  float unison_gain = 1.0f;
  float mod_wheel = 0.0f, pitch_bend = 0.0f;
  std::uint8_t noise_colour = 0;  // 0 White, 1 Pink
  std::uint8_t sync = 0;
  std::uint8_t slope24 = 1;
  std::uint8_t amp_gate = 0;
  std::uint8_t ring = 0;  // 0 none, 1 Ring 1, 2 Ring 2
  Waveform osc1_wave = Waveform::Saw, osc2_wave = Waveform::Saw;
  std::uint8_t filter_mode = 0;  // 0 LP, 1 HP, 2 BP, 3 Notch
  std::uint8_t lfo1_shape = 0;
};

// The layer's per-voice arrays for this bank's eight lanes.
struct VoiceSlices {
  std::span<const std::uint8_t, LANES> key;
  std::span<const std::uint8_t, LANES> gate;
  std::span<const float, LANES> velocity;
  std::span<const float, LANES> pressure;
  std::span<const float, LANES> note_random;
  std::span<const float, LANES> detune;  // cents
  std::span<const float, LANES> stack_position;
  std::span<std::uint8_t, LANES> active;  // cleared here when a lane ends
};

// Flags of Bank::start_slot.
inline constexpr std::uint32_t START_LFO1_FREE = 1u << 0;
inline constexpr std::uint32_t START_OSC1_FREE = 1u << 8;
inline constexpr std::uint32_t START_OSC2_FREE = 1u << 16;
constexpr std::uint32_t start_flags_lfo1_shape(std::uint8_t shape) noexcept { return std::uint32_t{shape} << 24; }

struct Ramp {
  alignas(16) Lanes current;
  alignas(16) Lanes step;
  alignas(16) Lanes target;
};

struct RingState {
  alignas(16) Lanes x1{};
  alignas(16) Lanes l1{};
  std::uint8_t ready = 0;
};

struct LadderRun;

class Bank {
 public:
  Bank(float sample_rate, std::uint64_t seed) noexcept;

  // Back to silence; the oscillators' character is restored, while the noise and
  // LFO 1 generators, the spread draws, the filter coefficients and mode are kept.
  void reset() noexcept;

  // Starts a note on a lane at the next render. `phase` is the oscillators' start
  // phase (absent: the lane's own). The caller sets the voice arrays itself.
  void start_slot(std::size_t lane, std::uint32_t flags, std::optional<float> phase = std::nullopt) noexcept;

  // Ends a lane's note at once: its envelopes go idle at level 0 (a choke).
  // The caller clears the voice arrays itself.
  void silence_lane(std::size_t lane) noexcept;

  // Envelope settings of the layer (shape bytes: 0 Lin, 1 Exp) and its Drift.
  void set_envelopes(const Adsr& env1, std::uint8_t env1_shape, const Adsr& env2, std::uint8_t env2_shape,
                     float drift) noexcept;

  // Renders one sub-block: n = left.size() / factor host frames, added into both
  // buffers (the shorter of the two decides n). The same road as render_group with
  // this bank alone.
  void render(const BlockSettings& settings, const VoiceSlices& voices, std::span<float> left,
              std::span<float> right) noexcept;

  // Renders several banks with the same settings into the same buffers, bit for bit as render()
  // on each in turn would; the filter runs of up to four banks go through together, so their
  // serial per-sample chains overlap. voices[i] belongs to banks[i]. The layer renders its
  // four banks this way.
  static void render_group(std::span<Bank* const> banks, const BlockSettings& settings,
                           std::span<const VoiceSlices> voices, std::span<float> left,
                           std::span<float> right) noexcept;

  // Read-outs for tests and the layer.
  const Envelope& env1(std::size_t lane) const noexcept { return env1_[lane]; }
  const Envelope& env2(std::size_t lane) const noexcept { return env2_[lane]; }
  float lane_time(std::size_t lane) const noexcept { return lane_time_[lane]; }
  float glide_pitch(std::size_t lane) const noexcept { return glide_pitch_[lane]; }
  const PolyOscillator& osc_a() const noexcept { return osc_a_; }
  const PolyOscillator& osc_b() const noexcept { return osc_b_; }

 private:
  struct BlockPlan;  // what the block control works out for one sub-block

  struct RouteSums;  // the matrix routes' sums per destination and lane

  // The block control: prepare runs the steps below once per sub-block and answers
  // whether anything is left to render.
  bool prepare(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, std::size_t samples) noexcept;
  bool any_voice(const VoiceSlices& voices) const noexcept;
  // The twelve modulation sources of a lane at the start of the block.
  ModSources mod_sources(const BlockSettings& settings, const VoiceSlices& voices, const Lanes& lfo1_out,
                         std::size_t lane) const noexcept;
  Lanes advance_lfo1(const BlockSettings& s, float nf) noexcept;
  void set_lfo1_rate(int lane, float layer_rate) noexcept;
  void amp_routes(BlockPlan& plan, const BlockSettings& s, const std::array<ModSources, LANES>& src) noexcept;
  RouteSums route_sums(const BlockSettings& s, const std::array<ModSources, LANES>& src) const noexcept;
  void glide(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, float nf) noexcept;
  void lane_targets(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, const RouteSums& dest) noexcept;
  void filter_targets(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, const RouteSums& dest,
                      float nf) noexcept;
  void pan_targets(BlockPlan& plan, const BlockSettings& s) noexcept;
  void source_plan(BlockPlan& plan, const BlockSettings& s) noexcept;
  void envelope_plan(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) const noexcept;
  void fundamental_plan(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) const noexcept;
  static void note_fades(BlockPlan& plan) noexcept;
  void clear_broken_filter_states() noexcept;
  static void render_frames_group(Bank* const* banks, BlockPlan* plans, const VoiceSlices* const* voices, int count,
                                  const BlockSettings& s, float* left, float* right) noexcept;
  void refresh_envelopes(std::size_t lane) noexcept;
  void control_refresh(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices) noexcept;
  void sine_character(PolyOscillator& osc, std::size_t lane, bool fm, float fs_os) noexcept;
  void fundamental_blends(BlockPlan& plan, const BlockSettings& s, const std::array<std::uint8_t, LANES>& lanes_to_set,
                          const VoiceSlices& voices) const noexcept;
  void render_frames(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, float* left, float* right,
                     std::size_t n) noexcept;
  void frame_amps(BlockPlan& plan, const BlockSettings& s, const VoiceSlices& voices, std::size_t i) noexcept;
  void frame_tail(const BlockPlan& plan, const VoiceSlices& voices, float frame_time) noexcept;
  void step_ramps() noexcept;
  void mix_down(const BlockPlan& plan, const float* y, const float* amps, std::size_t per_frame, float* left,
                float* right, std::size_t count) const noexcept;
  void sources_run(BlockPlan& plan, const BlockSettings& s, float* mix, std::size_t count) noexcept;
  void sources(BlockPlan& plan, const BlockSettings& s, float* mix) noexcept;
  void sub_oscillator(const BlockPlan& plan, bool sync, float level, float* mix) noexcept;
  void ring2_adaa(const float* out_b, float* shaped) noexcept;
  void noise(const BlockSettings& s, float* mix) noexcept;
  void pan_gains(float theta, float gain, float& left, float& right, int lane) noexcept;
  LadderRun ladder() noexcept;

  float sample_rate_;
  NoiseShaper noise_shaper_;
  std::array<std::uint64_t, LANES> noise_rng_{};
  alignas(16) std::array<float, 32> noise_lowpass_state_{};  // [section][state][lane]
  alignas(16) std::array<float, 24> pink_state_{};           // [filter][lane]
  std::array<std::uint8_t, LANES> glided_{};
  std::array<std::uint8_t, LANES> started_{};
  Adsr env1_settings_{}, env2_settings_{};
  float drift_ = 0.0f;
  std::uint8_t env1_shape_ = 0, env2_shape_ = 0;
  std::array<Envelope, LANES> env1_{}, env2_{};
  alignas(16) Lanes sub_phase_{};
  std::array<LfoState, LANES> lfo1_{};
  alignas(16) Lanes lane_time_{};
  alignas(16) Lanes glide_pitch_{};
  alignas(16) Lanes level_{};
  std::uint64_t seed_;
  std::array<Lanes, 4> spread_{};
  Lanes env1_scale_applied_{}, env2_scale_applied_{};
  Lanes env1_sustain_applied_{}, env2_sustain_applied_{};
  Lanes lfo1_rate_mod_{};
  RingState ring_state_{};
  Ramp filter_g_{}, filter_k_{}, filter_drive_{};
  alignas(16) std::array<Lanes, 4> ladder_state_{};
  alignas(16) std::array<Lanes, 4> shaper_state_{};
  std::uint8_t filter_mode_ = 0;
  std::uint8_t slope24_ = 1;
  PolyOscillator osc_a_;
  PolyOscillator osc_b_;
  Lanes pitch_mod_1_{}, pitch_mod_2_{}, sweep_1_{}, sweep_2_{};
  float pitch_smoothing_;
  Lanes pw_a_mod_{}, pw_b_mod_{}, fm_amount_mod_{}, pan_{};
  float control_smoothing_;
  Lanes amp_offset_{};
  float amp_smoothing_;
  // The last argument and result of the per-block library functions of each lane (LFO 1 rate,
  // filter tangent, pan angle): a block whose argument is unchanged, bit for bit, reuses them.
  struct Memo {
    std::uint32_t x = 0;  // bits of 0.0f
    float y = 0.0f, y2 = 0.0f;
  };
  std::array<Memo, LANES> rate_memo_{}, tan_memo_{}, pan_memo_{};
};

// Hands a layer's envelope settings and Drift (from its values by ParamId) to its banks:
// Env 1 and Env 2 Attack, Decay, Sustain, Release, the shapes (Exp when the value rounds
// to a non-zero integer) and Drift.
void update_bank_envelopes(std::span<Bank> banks, std::span<const float, PARAM_COUNT> values) noexcept;

}  // namespace korvo
