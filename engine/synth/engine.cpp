/*
 * Turns host parameters, transport and note events into stereo audio from two synth layers. Notes
 * pass through a per-channel sustain bitmap, are routed to one or both layers by the Layer 2 and
 * Split switches, and go either to each layer's arpeggiator or straight to the layer; arpeggiators
 * send their notes back through arp_sink. render cuts each block into sub-blocks that end where an
 * arpeggiator event is due, renders each layer oversampled into scratch, applies smoothed gain,
 * meters and scope, reduces it to host rate, high-passes it, then sums the layers and runs
 * effects, master volume and the limiter crossfade. Global values are always read from layer 0,
 * which holds the same copy as layer 1.
 */
#include "engine/synth/engine.h"

#include "support/convert.h"
#include "support/fatal.h"
#include "tarvik-dsp/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvo {

namespace {

namespace portable = tarvik::dsp::portable;

constexpr float PI = std::numbers::pi_v<float>;

// One-pole coefficient with a time constant of 1% of the sample rate in samples: at 48 kHz that is
// 480 samples (10 ms), giving 1 - exp(-1/480) ≈ 0.00208. The fmax keeps the divisor at least 1 for
// rates under 100 Hz.
float smoothing_coefficient(float sample_rate) noexcept {
  return 1.0f - portable::exp(-1.0f / std::fmax(0.01f * sample_rate, 1.0f));
}

// Gain of a trapezoidal one-pole stage, g/(1+g) with g = tan(pi·fc/fs). At 48 kHz and 20 Hz, g ≈
// 0.001309 and the result ≈ 0.001307. Capping fc at 0.45·fs keeps tan finite, and the final clamp
// keeps the filter stable.
float high_pass_g(float cutoff, float sample_rate) noexcept {
  const float fc = std::fmin(std::fmax(cutoff, 20.0f), 0.45f * sample_rate);  // NaN counts as 20
  const float g = portable::tan(PI * fc / sample_rate);
  return std::clamp(g / (1.0f + g), 1e-5f, 0.999f);
}

// Whether a value rounds to a non-zero integer: 0.4 gives false, 0.6 gives true.
bool rounds_non_zero(float v) noexcept { return mosswork::saturating_round<std::int64_t>(v) != 0; }

// Copies the effect parameters of one layer into the struct FxSettings is built from; render
// passes layer 0.
FxParamValues fx_values(const Layer& layer) noexcept {
  auto v = [&](ParamId id) { return layer.value(id); };
  FxParamValues f;
  f.quality = v(ParamId::quality);
  f.chorus_on = v(ParamId::chorus_on);
  f.chorus_rate = v(ParamId::chorus_rate);
  f.chorus_depth = v(ParamId::chorus_depth);
  f.chorus_mix = v(ParamId::chorus_mix);
  f.phaser_on = v(ParamId::phaser_on);
  f.phaser_rate = v(ParamId::phaser_rate);
  f.phaser_depth = v(ParamId::phaser_depth);
  f.phaser_fb = v(ParamId::phaser_fb);
  f.phaser_mix = v(ParamId::phaser_mix);
  f.phaser_stereo = v(ParamId::phaser_stereo);
  f.delay_on = v(ParamId::delay_on);
  f.delay_time = v(ParamId::delay_time);
  f.delay_feedback = v(ParamId::delay_feedback);
  f.delay_mix = v(ParamId::delay_mix);
  f.delay_sync = v(ParamId::delay_sync);
  f.delay_pingpong = v(ParamId::delay_pingpong);
  f.reverb_on = v(ParamId::reverb_on);
  f.reverb_size = v(ParamId::reverb_size);
  f.reverb_decay = v(ParamId::reverb_decay);
  f.reverb_damp = v(ParamId::reverb_damp);
  f.reverb_mix = v(ParamId::reverb_mix);
  f.dynamics_on = v(ParamId::dynamics_on);
  f.dynamics_threshold = v(ParamId::dynamics_threshold);
  f.dynamics_ratio = v(ParamId::dynamics_ratio);
  f.dynamics_attack = v(ParamId::dynamics_attack);
  f.dynamics_release = v(ParamId::dynamics_release);
  f.dynamics_makeup = v(ParamId::dynamics_makeup);
  f.dynamics_drive = v(ParamId::dynamics_drive);
  f.dynamics_mix = v(ParamId::dynamics_mix);
  return f;
}

}  // namespace

std::unique_ptr<Engine> init_engine(float sample_rate) { return std::make_unique<Engine>(sample_rate); }

// Both layers start from the same default patch and differ only in their seed sets. Every gain
// smoother starts at unity with current and target equal, so the first block has no fade-in.
Engine::Engine(float sample_rate)
    : sample_rate_(sample_rate),
      meters_(std::make_shared<MeterWords>()),
      fx_(sample_rate),
      outputs_{Output(sample_rate), Output(sample_rate)},
      limiter_(sample_rate) {
  // A rate this low would put the high-pass corner above Nyquist; activation refuses such rates.
  if (!(sample_rate >= 5.0f / 0.45f) || !mosswork::is_finite(sample_rate)) {
    mosswork::fatal("engine sample rate out of range");
  }
  fx_.set_meters(meters_);
  const LayerPatch patch = default_patch();
  layers_[0] = std::make_unique<Layer>(sample_rate, patch, LAYER1_SEEDS);
  layers_[1] = std::make_unique<Layer>(sample_rate, patch, LAYER2_SEEDS);
  const float g = high_pass_g(20.0f, sample_rate);
  for (HighPass& h : hpf_) h = HighPass{g, 0.0f, g, 0.0f};
  const float c = smoothing_coefficient(sample_rate);
  limiter_mix_.coefficient = c;
  for (Smoother& s : gains_) s = Smoother{1.0f, 1.0f, c};
}

// Returns the audio state to silence: clears pending sustained releases, voices, arpeggiators,
// effect tails, filter states, limiter and meters. The sounding note stop hands back is ignored
// because the layers are reset anyway. Clearing primed makes the next limiter hand-over snap
// straight to its target instead of fading.
void Engine::reset() noexcept {
  for (auto& ch : sustain_) ch = {0, 0};
  for (auto& layer : layers_) layer->reset();
  for (Arp& a : arps_) a.stop();
  fx_.reset();
  for (HighPass& h : hpf_) h.state_left = h.state_right = 0.0f;
  for (Output& o : outputs_) o.reset();
  limiter_.reset();
  limiter_mix_.current = limiter_mix_.target = 0.0f;
  limiter_mix_.on = limiter_mix_.primed = limiter_mix_.active = false;
  meters_->clear();
}

// ---- parameters ------------------------------------------------------------------------

void Engine::set_param_row(std::uint64_t row, float value) noexcept {
  // Only layer and global rows are handled here. The value is clamped to the parameter's range; a
  // global row is stored in both layers so either can be read.
  const HostTarget t = host_target(row);
  if (t.kind != HostParamKind::LayerRow && t.kind != HostParamKind::GlobalRow) return;
  const ParamDef& def = param_def(t.id);
  const float v = mosswork::clamp_keep_nan(value, def.min, def.max);
  const std::size_t id = index_of(t.id);
  // Ids 27 through 36 and master_drift make the layer recompute its bank envelopes. Any id at or
  // past matrix_slot0_depth is taken as a slot depth and mirrored into the slot at that offset:
  // matrix_slot0_depth + 2 sets the depth of slot 2.
  const bool envelope = (id >= 27 && id <= 36) || t.id == ParamId::master_drift;
  const bool depth = id >= index_of(ParamId::matrix_slot0_depth);
  auto store = [&](Layer& layer) {
    layer.set_value(t.id, v);
    if (envelope) {
      layer.update_bank_envelopes();
    } else if (depth) {
      layer.slots()[id - index_of(ParamId::matrix_slot0_depth)].depth = v;
    }
  };
  if (t.kind == HostParamKind::LayerRow) {
    store(*layers_[t.layer]);
  } else {
    store(*layers_[0]);
    store(*layers_[1]);
  }
}

// Routes one host parameter by what host_target says it addresses. Row values are converted from
// host to engine units before storing; slot fields and arpeggiator values go on unconverted;
// switches are on at 0.5 and above.
void Engine::apply_param(std::uint32_t index, float value) noexcept {
  // Values that are not finite never enter the engine.
  if (!mosswork::is_finite(value)) return;
  const HostTarget t = host_target(index);
  switch (t.kind) {
    case HostParamKind::LayerRow:
    case HostParamKind::GlobalRow:
      set_param_row(index, host_to_engine_value(index, value));
      break;
    case HostParamKind::SlotField:
      apply_slot_field(layers_[t.layer]->slots()[t.slot], t.field, value);
      break;
    case HostParamKind::Switch:
      switch (t.sw) {
        case EngineSwitch::Layer2:
          layer2_on_ = value >= 0.5f;
          break;
        case EngineSwitch::Split:
          split_ = value >= 0.5f;
          break;
        case EngineSwitch::SplitPoint:
          // The split point is a MIDI key, so it is capped at 127.
          split_point_ = std::min<std::uint8_t>(host_byte(value), 127);
          break;
        case EngineSwitch::Lfo2Link:
          lfo2_link_ = value >= 0.5f;
          break;
      }
      break;
    case HostParamKind::Arp:
      // The arpeggiator gets the current beat and the layer's sink so that a switch change can
      // start, stop or re-anchor its pattern at once.
      arps_[t.layer].set_param(t.arp_index, value, beat_position_, sink(t.layer));
      break;
    case HostParamKind::None:
      break;
  }
}

// Only setting slot 0 is known; it picks the scope source, mapping value 0 to source 1 (layer 1),
// value 1 to source 2 (layer 2) and anything else to 0, which matches neither layer.
void Engine::apply_setting(std::uint16_t slot, std::uint16_t value) noexcept {
  if (slot != 0) return;
  const std::uint8_t source = value == 0 ? 1 : (value == 1 ? 2 : 0);
  scope_.exchange_source(source);
}

// ---- transport -------------------------------------------------------------------------

void Engine::apply_transport(const Transport& t) noexcept {
  // On the stopped-to-playing edge, each layer with LFO2 sync on restarts LFO2 at phase 0. Without
  // a usable tempo the previous tempo stays.
  if (t.playing && !was_playing_) {
    for (auto& layer : layers_) {
      if (layer->value(ParamId::lfo2_sync) >= 0.5f) layer->lfo2().phase = 0.0f;
    }
  }
  was_playing_ = t.playing;
  if (t.tempo && mosswork::is_finite(*t.tempo) && *t.tempo > 0.0) {
    // Any finite tempo may come from a host; the step grid needs a musical one.
    const float tp = static_cast<float>(std::clamp(*t.tempo, MIN_TEMPO, MAX_TEMPO));
    tempo_ = tp;
    for (auto& layer : layers_) layer->set_tempo(tp);
  }
  sync_arp_position(t.playing, t.beats);
}

// Tracks whether the host gives a usable beat. A move of more than 0.001 beat from the engine's
// own count, or the first synced call, re-anchors both arpeggiators on the host grid; smaller
// differences are only copied in, so normal drift never restarts a pattern.
void Engine::sync_arp_position(bool playing, std::optional<double> beat) noexcept {
  transport_playing_ = playing;
  const bool was = beat_synced_;
  beat_synced_ = playing && beat && mosswork::is_finite(*beat);
  // Without a position the beat runs on from the tempo.
  if (!beat_synced_) return;
  const bool jump = std::fabs(*beat - beat_position_) > 0.001;
  beat_position_ = *beat;
  if (jump || !was) {
    for (Arp& a : arps_) a.resync(*beat);
  }
}

// ---- events ----------------------------------------------------------------------------

EventSink Engine::sink(std::size_t layer) noexcept { return EventSink{layers_[layer].get(), &Engine::arp_sink}; }

// The static target of each layer's EventSink: context is the Layer pointer bound in sink(). Only
// note on and note off reach the layer; other kinds are ignored.
void Engine::arp_sink(void* context, const EngineEvent& e) noexcept {
  Layer& layer = *static_cast<Layer*>(context);
  if (e.kind == EventKind::note_on) {
    layer.note_on(e.b1, e.b2, e.value);
  } else if (e.kind == EventKind::note_off) {
    layer.release(e.b1, e.b2);
  }
}

// The arpeggiator claims a key it holds; only a key it does not hold is released on the layer
// directly.
void Engine::release_key(std::size_t layer, std::uint8_t channel, std::uint8_t key) noexcept {
  if (!arps_[layer].release_key(channel, key)) layers_[layer]->release(channel, key);
}

// Entry point for host events. Channels are masked to the low four bits and keys above 127 are
// dropped, except ANY_NOTE, which turns a note off or choke into a sweep over every matching
// channel and key.
void Engine::handle_event(const EngineEvent& e) noexcept {
  switch (e.kind) {
    case EventKind::note_on:
      if (e.b2 <= 127) note_on(e.b1 & 0x0F, e.b2, e.value);
      break;
    case EventKind::note_off:
      if (e.b1 == ANY_NOTE || e.b2 == ANY_NOTE) {
        note_off_matching(e.b1, e.b2);
      } else if (e.b2 <= 127) {
        note_off(e.b1 & 0x0F, e.b2);
      }
      break;
    case EventKind::note_choke:
      if (e.b2 <= 127 || e.b2 == ANY_NOTE) choke(e.b1 == ANY_NOTE ? ANY_NOTE : e.b1 & 0x0F, e.b2);
      break;
    case EventKind::pitch_bend: {
      if (!mosswork::is_finite(e.value)) break;
      const float b = std::clamp(e.value, -1.0f, 1.0f);
      layers_[0]->set_bend(b);
      if (layer2_on_) layers_[1]->set_bend(b);
      break;
    }
    case EventKind::midi: {
      const std::uint8_t status = e.b1 & 0xF0;
      const std::uint8_t channel = e.b1 & 0x0F;
      const std::uint8_t data1 = e.b2 & 0x7F;
      const std::uint8_t data2 = e.b3 & 0x7F;
      const std::size_t layers = layer2_on_ ? 2 : 1;
      // Channel pressure takes its value from data1. Controller 64 is the sustain pedal, down at
      // 64 and above; controller 1 is the mod wheel, where values 0 and 1 both give 0. Poly
      // pressure uses data1 as key and data2 as amount. Layer 2 gets these only while it is on.
      if (status == 0xD0) {
        const float v = static_cast<float>(data1) / 127.0f;
        for (std::size_t i = 0; i < layers; ++i) layers_[i]->set_channel_pressure(channel, v);
      } else if (status == 0xB0) {
        if (data1 == 64) {
          release_sustain(data2 >= 64);
        } else if (data1 == 1) {
          const float w = data2 < 2 ? 0.0f : std::fmin(1.0f, static_cast<float>(data2) / 127.0f);
          for (std::size_t i = 0; i < layers; ++i) layers_[i]->set_wheel(w);
        }
      } else if (status == 0xA0) {
        const float v = std::fmin(1.0f, static_cast<float>(data2) / 127.0f);
        for (std::size_t i = 0; i < layers; ++i) layers_[i]->set_poly_pressure(channel, data1, v);
      }
      break;
    }
    case EventKind::none:
      break;
  }
}

void Engine::note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept {
  channel &= 0x0F;
  if (key > 127) return;
  // A velocity that is not a number counts as 0.
  velocity = velocity != velocity ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
  // Sustain is two 64-bit words per channel, one bit per key: key 70 lives in word 1, bit 6.
  std::uint64_t& word = sustain_[channel][key >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (key & 63);
  // Striking a key the pedal still holds first releases the old note on both layers and clears its
  // bit, so the key never has two notes at once.
  if ((word & bit) != 0) {
    // The note the pedal held ends before the new one starts.
    word &= ~bit;
    release_key(0, channel, key);
    release_key(1, channel, key);
  }
  // Layer 2 off: layer 1 only. Split: keys at or above the split point go to layer 1, lower keys
  // to layer 2, so with split point 60 key 60 plays layer 1 and key 59 layer 2. Otherwise both
  // layers play.
  bool targets[2] = {true, false};
  if (layer2_on_) {
    if (split_) {
      targets[0] = key >= split_point_;
      targets[1] = !targets[0];
    } else {
      targets[1] = true;
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (!targets[i]) continue;
    if (arps_[i].on()) {
      arps_[i].note_on(channel, key, velocity, beat_position_, beat_synced_);
    } else {
      layers_[i]->note_on(channel, key, velocity);
    }
  }
}

// With the pedal down the release is only recorded in the sustain bitmap. The release goes to both
// layers because routing may have changed since the key went down.
void Engine::note_off(std::uint8_t channel, std::uint8_t key) noexcept {
  channel &= 0x0F;
  if (key > 127) return;
  if (pedal_down_) {
    sustain_[channel][key >> 6] |= std::uint64_t{1} << (key & 63);
    return;
  }
  release_key(0, channel, key);
  release_key(1, channel, key);
}

// ANY_NOTE in channel or key matches every channel or every key; each match goes through note_off,
// so the pedal still defers them.
void Engine::note_off_matching(std::uint8_t channel, std::uint8_t key) noexcept {
  for (std::uint8_t c = 0; c < 16; ++c) {
    if (channel != ANY_NOTE && c != (channel & 0x0F)) continue;
    for (std::uint32_t k = 0; k < 128; ++k) {
      if (key == ANY_NOTE || k == key) note_off(c, static_cast<std::uint8_t>(k));
    }
  }
}

// A choke ends notes at once and also cancels their pending sustain releases. The arpeggiator's
// sounding note is choked by its own channel and key, because it need not match the choked key,
// and then the layer chokes the requested key or keys.
void Engine::choke(std::uint8_t channel, std::uint8_t key) noexcept {
  for (std::uint8_t c = 0; c < 16; ++c) {
    if (channel != ANY_NOTE && c != channel) continue;
    for (std::uint32_t k = 0; k < 128; ++k) {
      if (key == ANY_NOTE || k == key) sustain_[c][k >> 6] &= ~(std::uint64_t{1} << (k & 63));
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const Arp::Sounding s = arps_[i].drop(channel, key);
    if (s.sounding) layers_[i]->choke(s.channel, s.key);
    layers_[i]->choke(channel, key);
  }
}

// On pedal up every recorded key is released on both layers. Each channel's bits are copied and
// cleared before releasing.
void Engine::release_sustain(bool down) noexcept {
  pedal_down_ = down;
  if (down) return;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    const std::array<std::uint64_t, 2> bits = sustain_[channel];
    sustain_[channel] = {0, 0};
    for (std::uint32_t key = 0; key < 128; ++key) {
      if (((bits[key >> 6] >> (key & 63)) & 1u) == 0) continue;
      release_key(0, channel, static_cast<std::uint8_t>(key));
      release_key(1, channel, static_cast<std::uint8_t>(key));
    }
  }
}

// ---- rendering -------------------------------------------------------------------------

std::uint64_t Engine::layer_factor(std::size_t i) const noexcept {
  // High quality oversamples both layers by 8; otherwise cross mod type 2 needs 4 and all other
  // types use 2.
  if (rounds_non_zero(layers_[0]->value(ParamId::quality))) return 8;
  const std::uint64_t cross = mosswork::saturating_round<std::uint64_t>(layers_[i]->value(ParamId::cross_mod_type));
  return cross == 2 ? 4 : 2;
}

// Equal-power pan scaled by sqrt 2 so the centre is unity: pan 0 gives theta pi/4 and 0.7071 ×
// 1.414 = 1 on each side; pan -1 gives sqrt 2 · g left and 0 right. Mute at 0.5 or above forces g
// to 0.
void Engine::layer_gain_targets(std::size_t i, float& left, float& right) const noexcept {
  const Layer& layer = *layers_[i];
  const float g = layer.value(ParamId::layer_mute) >= 0.5f ? 0.0f : layer.value(ParamId::layer_level);
  const float pan = std::fmin(std::fmax(layer.value(ParamId::layer_pan), -1.0f), 1.0f);
  const float theta = (pan + 1.0f) * PI / 4.0f;
  left = portable::cos(theta) * std::numbers::sqrt2_v<float> * g;
  right = portable::sin(theta) * std::numbers::sqrt2_v<float> * g;
}

void Engine::render_layer(std::size_t i, std::size_t frames, std::uint64_t factor, bool link, float linked_phase,
                          float target_left, float target_right) noexcept {
  // Frames times factor must fit the per-layer scratch buffers or the engine stops.
  const std::size_t n = frames * factor;
  if (n > SCRATCH) mosswork::fatal("oversampled sub-block longer than 256 frames");
  float* l = scratch_[i][0].data();
  float* r = scratch_[i][1].data();
  std::fill_n(l, n, 0.0f);
  std::fill_n(r, n, 0.0f);
  layers_[i]->render_voices(std::span<float>(l, n), std::span<float>(r, n), n, link, linked_phase, factor);

  // Gains move one smoothing step per host-rate frame, and each step applies to all factor
  // oversampled samples of that frame.
  Smoother& gl = gains_[2 * i];
  Smoother& gr = gains_[2 * i + 1];
  gl.target = target_left;
  gr.target = target_right;
  for (std::size_t f = 0; f < frames; ++f) {
    gl.step();
    gr.step();
    for (std::size_t k = f * factor; k < (f + 1) * factor; ++k) {
      l[k] *= gl.current;
      r[k] *= gr.current;
    }
  }

  float peak_l = 0.0f;
  float peak_r = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    // A comparison with NaN is false, so samples that are not a number are skipped.
    const float al = std::fabs(l[k]);
    const float ar = std::fabs(r[k]);
    if (al > peak_l) peak_l = al;
    if (ar > peak_r) peak_r = ar;
  }
  meters_->raise(2 * i, peak_l);
  meters_->raise(2 * i + 1, peak_r);

  // The scope sees the mid of the first oversampled sample of each frame.
  if (scope_.source() == i + 1) {
    for (std::size_t f = 0; f < frames; ++f) scope_.write((l[f * factor] + r[f * factor]) * 0.5f);
  }
}

void Engine::high_pass(std::size_t i, std::span<float> left, std::span<float> right) noexcept {
  HighPass& h = hpf_[i];
  const float g = high_pass_g(layers_[i]->value(ParamId::hpf_cutoff), sample_rate_);
  h.g_left = h.g_right = g;
  // Silent input with a state under 1e-7 skips the filter and zeroes the state, so the decaying
  // state never lingers in tiny values and the output stays exactly zero.
  const bool zero = std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }) &&
                    std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; });
  if (zero && std::fabs(h.state_left) < 1e-7f && std::fabs(h.state_right) < 1e-7f) {
    h.state_left = h.state_right = 0.0f;
    return;
  }
  // Trapezoidal one-pole low-pass whose output is subtracted from the input, leaving the
  // high-passed signal.
  auto run = [](std::span<float> x, float gain, float& state) {
    for (float& s : x) {
      const float v = (s - state) * gain;
      const float low = state + v;
      state = low + v;
      s -= low;
    }
  };
  run(left, h.g_left, h.state_left);
  run(right, h.g_right, h.state_right);
}

// Fades the limiter in and out instead of switching it. Fully off it is bypassed; fully on it
// processes every sample and is reset on becoming active so old gain reduction never applies.
// Between, current moves toward the target by the smoothing coefficient each sample, snapping once
// within 1e-6, and the output blends dry and limited by current: with current 0.25 a sample gets a
// quarter of the limiter's change.
void Engine::limiter_hand_over(std::span<float> left, std::span<float> right) noexcept {
  LimiterMix& m = limiter_mix_;
  m.target = m.on ? 1.0f : 0.0f;
  if (!m.primed) {
    m.current = m.target;
    m.primed = true;
  }
  const std::size_t n = left.size();
  if (!m.on && m.current <= 0.0f) {
    m.active = false;
    return;
  }
  if (m.on && m.current == 1.0f) {
    if (!m.active) {
      m.active = true;
      limiter_.reset();
    }
    for (std::size_t i = 0; i < n; ++i) {
      const tarvik::dsp::StereoFrame f = limiter_.process(left[i], right[i]);
      left[i] = f.left;
      right[i] = f.right;
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (m.on || m.current > 0.0f) {
      m.current += (m.target - m.current) * m.coefficient;
      if (std::fabs(m.target - m.current) < 1e-6f) m.current = m.target;
      const bool active = m.on || m.current > 0.0f;
      if (active && !m.active) limiter_.reset();
      m.active = active;
      if (m.current != 0.0f) {
        const float dl = left[i];
        const float dr = right[i];
        const tarvik::dsp::StereoFrame f = limiter_.process(dl, dr);
        if (m.current == 1.0f) {
          left[i] = f.left;
          right[i] = f.right;
        } else {
          left[i] = dl + (f.left - dl) * m.current;
          right[i] = dr + (f.right - dr) * m.current;
        }
      }
    } else {
      m.active = false;
    }
  }
}

void Engine::render(std::span<float> left, std::span<float> right) noexcept {
  // Keeps factors, the layer 2 output state and the limiter switch current even for an empty
  // block.
  const std::size_t n = std::min(left.size(), right.size());
  const std::uint64_t f1 = layer_factor(0);
  const std::uint64_t f2 = layer_factor(1);
  outputs_[0].set_factor(f1);
  if (layer2_on_) {
    if (!layer2_was_on_) outputs_[1].reset();
    outputs_[1].set_factor(f2);
    layer2_was_on_ = true;
  } else {
    layer2_was_on_ = false;
    // Layer 2 turned off stops its arpeggiator and releases its sounding note so nothing is left
    // hanging.
    if (arps_[1].busy()) {
      const Arp::Sounding s = arps_[1].stop();
      if (s.sounding) layers_[1]->release(s.channel, s.key);
    }
  }
  limiter_mix_.on = layers_[0]->value(ParamId::limiter_on) >= 0.5f;
  const float volume = layers_[0]->value(ParamId::master_volume);
  if (n == 0) return;

  // Beats per frame: at 120 BPM and 48 kHz, 2/48000 ≈ 4.17e-5.
  const double bpf = (static_cast<double>(tempo_) / 60.0) / static_cast<double>(sample_rate_);
  for (std::size_t s = 0; s < n;) {
    std::size_t m = std::min<std::size_t>(n - s, MAX_SUB_BLOCK);
    if (arps_[0].busy() || arps_[1].busy()) {
      // Events due by the middle of the first frame are sent now; the sub-block is then cut to end
      // at the next event. With the next event 0.0005 beat past x, k = ceil(12) = 12 frames; an
      // event already due gives a one-frame sub-block.
      const double x = beat_position_ + bpf / 2.0;
      arps_[0].tick(x, sink(0));
      double next = arps_[0].next_event_time();
      if (layer2_on_) {
        arps_[1].tick(x, sink(1));
        next = std::min(next, arps_[1].next_event_time());
      }
      if (mosswork::is_finite(next)) {
        const double k = std::ceil((next - x) / bpf);
        if (k < static_cast<double>(m)) m = std::max<std::size_t>(k > 0.0 ? static_cast<std::size_t>(k) : 0, 1);
      }
    }

    float t1l = 0.0f, t1r = 0.0f, t2l = 0.0f, t2r = 0.0f;
    layer_gain_targets(0, t1l, t1r);
    layer_gain_targets(1, t2l, t2r);
    const bool silent1 = layers_[0]->is_silent();
    const bool silent2 = layers_[1]->is_silent();

    const std::span<float> out_l = left.subspan(s, m);
    const std::span<float> out_r = right.subspan(s, m);
    render_layer(0, m, f1, false, 0.0f, t1l, t1r);
    outputs_[0].render(std::span<const float>(scratch_[0][0].data(), m * f1),
                       std::span<const float>(scratch_[0][1].data(), m * f1), out_l, out_r, f1, silent1);
    high_pass(0, out_l, out_r);

    if (layer2_on_) {
      render_layer(1, m, f2, lfo2_link_, layers_[0]->lfo2().phase, t2l, t2r);
      std::array<float, MAX_SUB_BLOCK> l2{};
      std::array<float, MAX_SUB_BLOCK> r2{};
      const std::span<float> b_l(l2.data(), m);
      const std::span<float> b_r(r2.data(), m);
      outputs_[1].render(std::span<const float>(scratch_[1][0].data(), m * f2),
                         std::span<const float>(scratch_[1][1].data(), m * f2), b_l, b_r, f2, silent2);
      high_pass(1, b_l, b_r);
      for (std::size_t i = 0; i < m; ++i) {
        out_l[i] += b_l[i];
        out_r[i] += b_r[i];
      }
    } else {
      // While layer 2 is off its gains are snapped to their targets and its filter cleared, so
      // turning it on starts without a ramp or old filter state.
      gains_[2].target = gains_[2].current = t2l;
      gains_[3].target = gains_[3].current = t2r;
      hpf_[1].state_left = hpf_[1].state_right = 0.0f;
    }

    fx_.apply_settings(FxSettings::from_values(fx_values(*layers_[0]), tempo_));
    fx_.process(out_l, out_r);

    // Volume is applied and non-finite samples are zeroed before the limiter, so it never sees NaN
    // or infinity.
    for (float& x : out_l) {
      x *= volume;
      if (!mosswork::is_finite(x)) x = 0.0f;
    }
    for (float& x : out_r) {
      x *= volume;
      if (!mosswork::is_finite(x)) x = 0.0f;
    }
    limiter_hand_over(out_l, out_r);

    // The beat count runs on from tempo between host positions; sync_arp_position overwrites it
    // when the host gives one.
    beat_position_ += static_cast<double>(m) * bpf;
    s += m;
  }
}

// Two or more channels render into the first two, trimmed to the shorter. A single channel is
// rendered in stereo chunks of MONO_CHUNK frames and receives the average of left and right.
void Engine::render_block(std::span<const std::span<float>> channels) noexcept {
  if (channels.empty()) return;
  if (channels.size() >= 2) {
    const std::size_t n = std::min(channels[0].size(), channels[1].size());
    frames_since_drain_ += n;
    render(channels[0].first(n), channels[1].first(n));
    return;
  }
  const std::span<float> mono = channels[0];
  frames_since_drain_ += mono.size();
  std::array<float, MONO_CHUNK> l;
  std::array<float, MONO_CHUNK> r;
  for (std::size_t at = 0; at < mono.size(); at += MONO_CHUNK) {
    const std::size_t k = std::min(MONO_CHUNK, mono.size() - at);
    std::fill_n(l.begin(), k, 0.0f);
    std::fill_n(r.begin(), k, 0.0f);
    render(std::span<float>(l.data(), k), std::span<float>(r.data(), k));
    for (std::size_t i = 0; i < k; ++i) mono[at + i] = (l[i] + r[i]) * 0.5f;
  }
}

}  // namespace korvo
