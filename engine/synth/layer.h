#pragma once

// One layer of the synthesizer: 32 voices in four banks of eight lanes (voice
// v is lane v mod 8 of bank v / 8), the layer's parameter values and matrix
// slots, its LFO 2, and the voice allocation: unison stacks of 1 to 32 voices,
// stealing of whole stacks, the solo mode with its last-note stack and legato.
// Audio thread only after construction; nothing allocates.

#include "engine/params/matrix_slot.h"
#include "engine/params/params.h"
#include "engine/synth/events.h"
#include "engine/voice/bank.h"
#include "engine/voice/lfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvo {

inline constexpr std::size_t LAYER_VOICES = 32;
inline constexpr std::size_t LAYER_BANKS = 4;

enum class StackDistrib : std::uint8_t { Lin = 0, Geo = 1, Rnd = 2 };

// What a note on or note off reads from the layer's values.
struct VoiceSetup {
  std::uint32_t count = 1;  // stack size 1, 2, 4, 8, 16 or 32
  bool solo = false;
  bool legato = false;
  float detune = 0.0f;  // cents
  float phase = 0.0f;   // amount of random start phase
  StackDistrib distrib = StackDistrib::Lin;
};

struct VoiceStart {
  bool given = false;  // the start phase is given (else the lane's own)
  float phase = 0.0f;
  std::uint8_t voice = 0;
};

struct VoiceStarts {
  std::array<VoiceStart, LAYER_VOICES> items{};
  std::size_t count = 0;

  void push(const VoiceStart& s) noexcept {
    if (count < items.size()) items[count++] = s;
  }
  std::span<const VoiceStart> view() const noexcept { return {items.data(), count}; }
};

// Seeds of a layer: its four banks, and the layer seed of its LFO 2.
struct LayerSeeds {
  std::array<std::uint64_t, LAYER_BANKS> banks{};
  std::uint64_t layer = 0;
};

inline constexpr LayerSeeds LAYER1_SEEDS = {{0x1B00000001ull, 0x1B00000002ull, 0x1B00000003ull, 0x1B00000004ull},
                                            0x1B000000F2ull};
inline constexpr LayerSeeds LAYER2_SEEDS = {{0x1B00000011ull, 0x1B00000012ull, 0x1B00000013ull, 0x1B00000014ull},
                                            0x1B000001F2ull};

// Draws of the layer's xorshift64 generators: a number in [0, 1).
float draw_unit(std::uint64_t& state) noexcept;

class Layer {
 public:
  Layer(float sample_rate, const LayerPatch& patch, const LayerSeeds& seeds) noexcept;

  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Voices silent, note stack empty, every bank reset. Values, slots, counters,
  // generators and LFO 2 are kept.
  void reset() noexcept;

  // True when no voice of the layer is active.
  bool is_silent() const noexcept;

  // ---- values ---------------------------------------------------------------------
  float value(ParamId id) const noexcept { return values_[index_of(id)]; }
  void set_value(ParamId id, float v) noexcept { values_[index_of(id)] = v; }
  std::array<Slot, MATRIX_SLOTS>& slots() noexcept { return slots_; }
  const std::array<Slot, MATRIX_SLOTS>& slots() const noexcept { return slots_; }
  const std::array<float, PARAM_COUNT>& values() const noexcept { return values_; }

  // Hands both envelopes' settings and Drift to the four banks.
  void update_bank_envelopes() noexcept;

  // ---- notes ----------------------------------------------------------------------
  VoiceSetup voice_setup() const noexcept;

  // Allocates and starts the voices of one note; answers the first started voice (0 when none).
  std::size_t note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept;
  // Releases a key (in solo mode it may return the lanes to an older key) and starts what that asks for.
  void release(std::uint8_t channel, std::uint8_t key) noexcept;
  // Silences the voices of (channel, key) at once, either of which may be
  // any_note; the key leaves the solo note stack without the lanes returning
  // to an older key.
  void choke(std::uint8_t channel, std::uint8_t key) noexcept;

  VoiceStarts allocate_voices(std::uint8_t channel, std::uint8_t key, float velocity,
                              const VoiceSetup& setup) noexcept;
  VoiceStarts release_note(std::uint8_t channel, std::uint8_t key, const VoiceSetup& setup) noexcept;
  std::array<float, LAYER_VOICES> stack_positions(std::uint32_t count, StackDistrib distrib) noexcept;
  void start_voices(std::span<const VoiceStart> starts) noexcept;

  void set_channel_pressure(std::uint8_t channel, float value) noexcept;
  void set_poly_pressure(std::uint8_t channel, std::uint8_t key, float value) noexcept;
  void set_bend(float b) noexcept { bend_ = b; }
  void set_wheel(float w) noexcept { wheel_ = w; }
  void set_tempo(float t) noexcept { tempo_ = t; }

  // ---- rendering ------------------------------------------------------------------
  // One sub-block of n oversampled frames at factor F into l and r (already
  // cleared; the banks add into them): steps LFO 2 (following `linked_phase`
  // when `link`), builds the block settings and renders the four banks.
  void render_voices(std::span<float> l, std::span<float> r, std::size_t n, bool link, float linked_phase,
                     std::uint64_t factor) noexcept;

  // Fills the block settings for one call (exposed for tests).
  void fill_block_settings(BlockSettings& s, std::uint64_t factor, float lfo2_value) const noexcept;

  LfoState& lfo2() noexcept { return lfo2_; }
  const LfoState& lfo2() const noexcept { return lfo2_; }
  float lfo2_value() const noexcept { return lfo2_value_; }

  // ---- read-outs ------------------------------------------------------------------
  bool active(std::size_t v) const noexcept { return active_[v] != 0; }
  bool gate(std::size_t v) const noexcept { return gate_[v] != 0; }
  std::uint8_t key(std::size_t v) const noexcept { return key_[v]; }
  std::uint8_t channel(std::size_t v) const noexcept { return channel_[v]; }
  float velocity(std::size_t v) const noexcept { return velocity_[v]; }
  float pressure(std::size_t v) const noexcept { return pressure_[v]; }
  float detune(std::size_t v) const noexcept { return detune_[v]; }
  float stack_position(std::size_t v) const noexcept { return stack_position_[v]; }
  float note_random(std::size_t v) const noexcept { return note_random_[v]; }
  std::uint32_t stack_id(std::size_t v) const noexcept { return stack_id_[v]; }
  std::uint64_t start_order(std::size_t v) const noexcept { return start_order_[v]; }
  std::size_t active_count() const noexcept;
  std::span<const std::uint8_t> note_stack() const noexcept { return {note_stack_.data(), note_stack_len_}; }
  bool solo() const noexcept { return solo_; }
  float unison_gain() const noexcept { return unison_gain_; }
  float bend() const noexcept { return bend_; }
  float wheel() const noexcept { return wheel_; }
  float tempo() const noexcept { return tempo_; }
  float sample_rate() const noexcept { return sample_rate_; }
  const Bank& bank(std::size_t b) const noexcept { return banks_[b]; }

 private:
  std::uint32_t start_flags() const noexcept;
  void fill_voice(std::size_t v, std::size_t index, std::uint32_t id, std::uint8_t channel, std::uint8_t key,
                  float velocity, const VoiceSetup& setup, const std::array<float, LAYER_VOICES>& positions,
                  VoiceStarts& starts) noexcept;
  void lfo2_draw() noexcept;

  bool solo_ = false;
  alignas(16) std::array<std::uint8_t, LAYER_VOICES> active_{};
  alignas(16) std::array<std::uint8_t, LAYER_VOICES> gate_{};
  alignas(16) std::array<std::uint8_t, LAYER_VOICES> key_{};
  alignas(16) std::array<std::uint8_t, LAYER_VOICES> channel_{};
  std::array<std::uint64_t, LAYER_VOICES> start_order_{};
  std::array<std::uint32_t, LAYER_VOICES> stack_id_{};
  alignas(16) std::array<float, LAYER_VOICES> pressure_{};
  alignas(16) std::array<float, LAYER_VOICES> note_random_{};
  alignas(16) std::array<float, LAYER_VOICES> velocity_{};
  alignas(16) std::array<float, LAYER_VOICES> detune_{};
  alignas(16) std::array<float, LAYER_VOICES> stack_position_{};
  std::array<std::uint8_t, LAYER_VOICES> note_stack_{};
  std::size_t note_stack_len_ = 0;
  std::uint64_t start_counter_ = 0;
  std::uint32_t note_id_counter_ = 0;
  std::uint64_t random_note_ = 0x1B5EED0199ull;
  std::uint64_t random_phase_ = 0x1B5EED0242ull;
  std::uint64_t random_spread_ = 0x1B5EED0284ull;
  float unison_gain_ = 1.0f;
  std::array<Slot, MATRIX_SLOTS> slots_{};
  std::array<float, PARAM_COUNT> values_{};
  LfoState lfo2_{};
  float lfo2_value_ = 0.0f;
  float sample_rate_;
  float bend_ = 0.0f;
  float wheel_ = 0.0f;
  float tempo_ = 120.0f;
  BlockSettings settings_{};  // rebuilt every call; kept here to stay off the stack
  std::array<Bank, LAYER_BANKS> banks_;
};

}  // namespace korvo
