#pragma once

// The synthesizer on the audio side: two layers of 32 voices, an arpeggiator
// and an output stage per layer, the effects chain, master volume, the
// look-ahead limiter, the meters and the scope capture.
//
// The plug-in runtime builds it at activation (init_engine, on the UI thread),
// applies every host parameter, resets it and replays the editor's settings;
// from then on every hook runs on the audio thread, and none allocates, locks
// or waits. A host block is rendered in sub-blocks of at most 32 frames, cut
// short where an arpeggiator event is due, so arpeggiated notes land on host
// frames.

#include "engine/korvo_core_dsp/fx_chain.h"
#include "engine/korvo_core_dsp/meter_words.h"
#include "engine/synth/arp.h"
#include "engine/synth/events.h"
#include "engine/synth/layer.h"
#include "engine/synth/output.h"
#include "engine/synth/scope.h"
#include "tarvik-dsp/limiter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace korvo {

class Engine {
 public:
  static constexpr std::size_t MAX_SUB_BLOCK = 32;
  static constexpr std::size_t MAX_FACTOR = 8;
  static constexpr std::size_t SCRATCH = MAX_SUB_BLOCK * MAX_FACTOR;  // 256 oversampled frames
  static constexpr std::size_t SCOPE_CHUNK = 256;
  static constexpr std::size_t MONO_CHUNK = 64;

  // Builds everything for a sample rate (8 kHz to 768 kHz); takes all memory.
  explicit Engine(float sample_rate);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- hooks ----------------------------------------------------------------------
  // Voices, arpeggiators, effects, output stages, high-passes, limiter and meters
  // back to silence; values, switches, tempo, beat position, gains, LFO 2 and the
  // scope survive.
  void reset() noexcept;
  // A note, bend or MIDI short message at the current sample position.
  void handle_event(const EngineEvent& e) noexcept;
  // One host parameter (index 0..394), plain value as the host has it. A value
  // that is not finite is ignored; so is an index beyond 394.
  void apply_param(std::uint32_t index, float value) noexcept;
  // Tempo, play state and beat position, before the events of a block. The
  // tempo is clamped to [MIN_TEMPO, MAX_TEMPO].
  void apply_transport(const Transport& t) noexcept;
  static constexpr double MIN_TEMPO = 1.0;
  static constexpr double MAX_TEMPO = 999.0;
  // An editor setting; slot 0 selects the scope's source (0 layer 1, 1 layer 2, else off).
  void apply_setting(std::uint16_t slot, std::uint16_t value) noexcept;
  // Renders into 0, 1 or 2+ output channels (only the first two are written);
  // channels of different lengths render the shorter length. One channel gets
  // the mono fold (left + right) / 2.
  void render_block(std::span<const std::span<float>> channels) noexcept;
  // Renders min(left.size(), right.size()) frames of stereo.
  void render(std::span<float> left, std::span<float> right) noexcept;

  // Scope samples captured since the last call, in chunks of at most 256:
  // writer(std::span<const float>). With the source off nothing is sent; when
  // nothing was captured, one zero per host frame rendered since the last call.
  template <class Writer>
  void drain_scope(Writer&& writer) noexcept;
  // The four peak pairs, each read and reset: writer(index 0..3, left, right).
  template <class Writer>
  void take_meters(Writer&& writer) noexcept;
  // The lowest dynamics gain in dB, read and reset: writer(0, value).
  template <class Writer>
  void take_meter_word(Writer&& writer) noexcept;

  // ---- note routing (what handle_event calls) --------------------------------------
  void note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept;
  void note_off(std::uint8_t channel, std::uint8_t key) noexcept;
  // A note off or choke whose channel or key may be any_note.
  void note_off_matching(std::uint8_t channel, std::uint8_t key) noexcept;
  void choke(std::uint8_t channel, std::uint8_t key) noexcept;
  void release_sustain(bool down) noexcept;

  // ---- read-outs for tests and tools -----------------------------------------------
  Layer& layer(std::size_t i) noexcept { return *layers_[i]; }
  const Layer& layer(std::size_t i) const noexcept { return *layers_[i]; }
  const Arp& arp(std::size_t i) const noexcept { return arps_[i]; }
  const Output& output(std::size_t i) const noexcept { return outputs_[i]; }
  const MeterWords& meters() const noexcept { return *meters_; }
  const ScopeRing& scope() const noexcept { return scope_; }
  float sample_rate() const noexcept { return sample_rate_; }
  float tempo() const noexcept { return tempo_; }
  double beat_position() const noexcept { return beat_position_; }
  bool layer2_on() const noexcept { return layer2_on_; }
  bool split() const noexcept { return split_; }
  std::uint8_t split_point() const noexcept { return split_point_; }
  bool lfo2_link() const noexcept { return lfo2_link_; }
  bool pedal_down() const noexcept { return pedal_down_; }
  bool transport_playing() const noexcept { return transport_playing_; }
  // The oversampling factor of a layer for the current values.
  std::uint64_t layer_factor(std::size_t i) const noexcept;

 private:
  struct Smoother {
    float current = 1.0f;
    float target = 1.0f;
    float coefficient = 0.0f;
    void step() noexcept {
      current += (target - current) * coefficient;
      if (std::fabs(target - current) < 1e-6f) current = target;
    }
  };
  struct HighPass {
    float g_left = 0.0f, state_left = 0.0f, g_right = 0.0f, state_right = 0.0f;
  };
  struct LimiterMix {
    float current = 0.0f, target = 0.0f, coefficient = 0.0f;
    bool on = false, primed = false, active = false;
  };

  void set_param_row(std::uint64_t row, float value) noexcept;
  // Takes the key out of the layer's arpeggiator, or else releases it in the layer.
  void release_key(std::size_t layer, std::uint8_t channel, std::uint8_t key) noexcept;
  EventSink sink(std::size_t layer) noexcept;
  static void arp_sink(void* layer, const EngineEvent& e) noexcept;
  void sync_arp_position(bool playing, std::optional<double> beat) noexcept;
  void layer_gain_targets(std::size_t layer, float& left, float& right) const noexcept;
  void render_layer(std::size_t layer, std::size_t frames, std::uint64_t factor, bool link, float linked_phase,
                    float target_left, float target_right) noexcept;
  void high_pass(std::size_t layer, std::span<float> left, std::span<float> right) noexcept;
  void limiter_hand_over(std::span<float> left, std::span<float> right) noexcept;

  float sample_rate_;
  std::shared_ptr<MeterWords> meters_;
  FxChain fx_;
  std::array<std::unique_ptr<Layer>, 2> layers_;
  ScopeRing scope_;
  std::array<Output, 2> outputs_;
  std::array<HighPass, 2> hpf_{};
  tarvik::dsp::Limiter limiter_;
  LimiterMix limiter_mix_{};
  std::array<Arp, 2> arps_{};
  std::array<Smoother, 4> gains_{};
  alignas(16) std::array<std::array<std::array<float, SCRATCH>, 2>, 2> scratch_{};
  std::array<std::array<std::uint64_t, 2>, 16> sustain_{};  // 128 bits per MIDI channel
  double beat_position_ = 0.0;
  bool layer2_on_ = false;
  bool split_ = false;
  bool lfo2_link_ = false;
  std::uint8_t split_point_ = 60;
  float tempo_ = 120.0f;
  bool layer2_was_on_ = false;
  bool pedal_down_ = false;
  bool transport_playing_ = false;
  bool beat_synced_ = false;  // playing with a beat position from the host
  std::uint64_t scope_read_ = 0;
  std::uint64_t frames_since_drain_ = 0;
  bool was_playing_ = false;
};

// The runtime's hooks, by the names it calls them.
std::unique_ptr<Engine> init_engine(float sample_rate);
inline void reset_engine(Engine& e) noexcept { e.reset(); }
inline void handle_event(Engine& e, const EngineEvent& event) noexcept { e.handle_event(event); }
inline void apply_param(Engine& e, std::uint32_t index, float value) noexcept { e.apply_param(index, value); }
inline void apply_transport(Engine& e, const Transport& t) noexcept { e.apply_transport(t); }
inline void apply_setting(Engine& e, std::uint16_t slot, std::uint16_t value) noexcept {
  e.apply_setting(slot, value);
}
inline void render_block(Engine& e, std::span<const std::span<float>> channels) noexcept {
  e.render_block(channels);
}
template <class Writer>
void drain_scope(Engine& e, Writer&& writer) noexcept {
  e.drain_scope(writer);
}
template <class Writer>
void take_meters(Engine& e, Writer&& writer) noexcept {
  e.take_meters(writer);
}
template <class Writer>
void take_meter_word(Engine& e, Writer&& writer) noexcept {
  e.take_meter_word(writer);
}

// ---- read-outs -------------------------------------------------------------------------

template <class Writer>
void Engine::drain_scope(Writer&& writer) noexcept {
  const std::uint64_t frames = frames_since_drain_;
  frames_since_drain_ = 0;
  if (scope_.source() == 0) return;
  const std::uint64_t w = scope_.write_position();
  const std::uint64_t lo = w < ScopeRing::SIZE ? 0 : w - ScopeRing::SIZE;
  if (scope_read_ < lo || scope_read_ > w) scope_read_ = lo;
  std::array<float, SCOPE_CHUNK> buffer;
  bool sent = false;
  while (scope_read_ < w) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(w - scope_read_, SCOPE_CHUNK));
    for (std::size_t i = 0; i < k; ++i) buffer[i] = scope_.at(scope_read_ + i);
    writer(std::span<const float>(buffer.data(), k));
    scope_read_ += k;
    sent = true;
  }
  if (!sent && frames > 0) {
    buffer.fill(0.0f);
    for (std::uint64_t left = frames; left > 0;) {
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, SCOPE_CHUNK));
      writer(std::span<const float>(buffer.data(), k));
      left -= k;
    }
  }
}

template <class Writer>
void Engine::take_meters(Writer&& writer) noexcept {
  for (std::uint32_t i = 0; i < 4; ++i) {
    const float l = meters_->take(2 * i);
    const float r = meters_->take(2 * i + 1);
    writer(i, l, r);
  }
}

template <class Writer>
void Engine::take_meter_word(Writer&& writer) noexcept {
  writer(std::uint32_t{0}, meters_->take(MeterWords::DYN_GAIN));
}

}  // namespace korvo
