/*
 * Turns notes into voices and renders them. note_on and release read a VoiceSetup from the current
 * values, then allocate_voices or release_note change the per-voice arrays (active_, gate_, key_,
 * channel_, stack_id_, start_order_ and the rest) and return the voices that need a fresh start,
 * and start_voices hands those to the banks. In solo mode the lanes follow note_stack_, a
 * last-note-priority list of held keys. render_voices runs once per sub-block: it steps LFO 2,
 * rebuilds settings_ from values_ and slots_, and lets the four banks read their eight-voice
 * slices of the arrays.
 */
#include "engine/synth/layer.h"

#include "engine/voice/routes.h"
#include "support/convert.h"
#include "tarvik-dsp/xorshift.h"

#include <algorithm>
#include <cmath>

namespace korvo {

namespace {

// A generator output as a number in [0, 1]: (x as signed x 2^-63 + 1) / 2.
float unit_of(std::uint64_t x) noexcept { return (tarvik::dsp::signed_unit(x) + 1.0f) * 0.5f; }

// A rounded value as an unsigned index (negative and NaN give 0), at most `max`.
std::uint64_t index_value(float v, std::uint64_t max) noexcept {
  // Example: 2.6 with max 5 gives 3, and 7.4 with max 5 gives 5.
  return std::min(mosswork::saturating_round<std::uint64_t>(v), max);
}

// Because fmax returns its non-NaN argument, a NaN velocity or pressure becomes 0.
float clamp01(float v) noexcept { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

}  // namespace

// unit_of can reach exactly 1.0. Subtracting the truncated value folds that case to 0, so the
// result stays in [0, 1).
float draw_unit(std::uint64_t& state) noexcept {
  const float g = unit_of(tarvik::dsp::xorshift64_step(state));
  return g - std::trunc(g);
}

Layer::Layer(float sample_rate, const LayerPatch& patch, const LayerSeeds& seeds) noexcept
    : slots_(patch.slots),
      values_(patch.values),
      sample_rate_(sample_rate),
      banks_{{Bank(sample_rate, seeds.banks[0]), Bank(sample_rate, seeds.banks[1]),
              Bank(sample_rate, seeds.banks[2]), Bank(sample_rate, seeds.banks[3])}} {
  // A xorshift state of zero never leaves zero, so the low bit is forced on.
  lfo2_.rng = seeds.layer | 1u;
  // increment is the rate divided by rate_base. The starting value 32 / sample_rate is therefore a
  // 1 Hz rate (at 48 kHz, rate_base is 1500 and increment is 1/1500).
  lfo2_.rate_base = sample_rate / 32.0f;
  lfo2_.increment = 32.0f / sample_rate;
  lfo2_.phase = 0.0f;
  lfo2_.held = 0.0f;
  // The banks must hold envelope settings before the first note, so they are taken from the patch
  // values here.
  update_bank_envelopes();
}

// solo_, key_, channel_, velocity_, start_order_ and stack_id_ keep stale entries. They are
// harmless only because active_ and gate_ are zeroed.
void Layer::reset() noexcept {
  active_.fill(0);
  gate_.fill(0);
  pressure_.fill(0.0f);
  detune_.fill(0.0f);
  stack_position_.fill(0.0f);
  note_stack_len_ = 0;
  unison_gain_ = 1.0f;
  for (Bank& b : banks_) b.reset();
}

bool Layer::is_silent() const noexcept {
  return std::all_of(active_.begin(), active_.end(), [](std::uint8_t a) { return a == 0; });
}

std::size_t Layer::active_count() const noexcept {
  return static_cast<std::size_t>(std::count_if(active_.begin(), active_.end(), [](std::uint8_t a) { return a != 0; }));
}

void Layer::update_bank_envelopes() noexcept {
  const Adsr env1{value(ParamId::env1_attack), value(ParamId::env1_decay), value(ParamId::env1_sustain),
                  value(ParamId::env1_release)};
  const Adsr env2{value(ParamId::env2_attack), value(ParamId::env2_decay), value(ParamId::env2_sustain),
                  value(ParamId::env2_release)};
  // Any shape value that rounds to a nonzero number selects shape 1.
  const std::uint8_t shape1 = mosswork::saturating_round<std::int64_t>(value(ParamId::env1_shape)) != 0 ? 1 : 0;
  const std::uint8_t shape2 = mosswork::saturating_round<std::int64_t>(value(ParamId::env2_shape)) != 0 ? 1 : 0;
  const float drift = value(ParamId::master_drift);
  for (Bank& b : banks_) b.set_envelopes(env1, shape1, env2, shape2, drift);
}

// ---- voice allocation ----------------------------------------------------------------

VoiceSetup Layer::voice_setup() const noexcept {
  VoiceSetup s;
  // Width index 0..5 gives a stack of 1 << width voices: 0 gives 1, 3 gives 8, 5 gives 32.
  const std::uint64_t width = index_value(value(ParamId::stack_width), 5);
  s.count = std::clamp<std::uint32_t>(1u << width, 1u, 32u);
  // Any nonzero voice mode index means solo.
  s.solo = index_value(value(ParamId::voice_mode), 255) != 0;
  s.legato = value(ParamId::legato) >= 0.5f;
  s.detune = value(ParamId::unison_detune);
  s.phase = value(ParamId::stack_phase);
  const std::uint64_t d = index_value(value(ParamId::stack_distrib), 2);
  s.distrib = static_cast<StackDistrib>(d);
  return s;
}

// Gives each stack member a position in [-1, 1]. For count 4, Lin gives -1, -1/3, 1/3, 1, and Geo
// takes the signed square root, so the inner pair becomes about ±0.577. Rnd draws from
// random_spread_ on every call, including count 1, so each recomputation gives new positions.
std::array<float, LAYER_VOICES> Layer::stack_positions(std::uint32_t count, StackDistrib distrib) noexcept {
  std::array<float, LAYER_VOICES> p{};
  count = std::min<std::uint32_t>(count, LAYER_VOICES);
  for (std::uint32_t i = 0; i < count; ++i) {
    switch (distrib) {
      case StackDistrib::Lin:
        p[i] = count > 1 ? 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f : 0.0f;
        break;
      case StackDistrib::Geo:
        if (count > 1) {
          const float y = 2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f;
          p[i] = std::copysign(std::sqrt(std::fabs(y)), y);
          // A centre voice gets a plain 0 instead of copysign's possible negative zero.
          if (y == 0.0f) p[i] = 0.0f;
        }
        break;
      case StackDistrib::Rnd:
        p[i] = draw_unit(random_spread_) * 2.0f - 1.0f;
        break;
    }
  }
  return p;
}

// v is the voice slot and index is its place in the stack, which selects its position.
void Layer::fill_voice(std::size_t v, std::size_t index, std::uint32_t id, std::uint8_t channel, std::uint8_t key,
                       float velocity, const VoiceSetup& setup, const std::array<float, LAYER_VOICES>& positions,
                       VoiceStarts& starts) noexcept {
  active_[v] = 1;
  gate_[v] = 1;
  key_[v] = key;
  channel_[v] = channel;
  velocity_[v] = clamp01(velocity);
  detune_[v] = setup.detune * positions[index];
  stack_position_[v] = positions[index];
  pressure_[v] = 0.0f;
  note_random_[v] = draw_unit(random_note_);
  // start_order_ only grows; the stealing search uses it to find the oldest stack.
  start_order_[v] = start_counter_++;
  stack_id_[v] = id;
  // Only stacks of two or more get a random start phase, scaled by the phase amount clamped to [0,
  // 1]. A single voice keeps its lane's own phase.
  if (setup.count >= 2) {
    const float ph = draw_unit(random_phase_) * clamp01(setup.phase);
    starts.push({true, ph, static_cast<std::uint8_t>(v)});
  } else {
    starts.push({false, 0.0f, static_cast<std::uint8_t>(v)});
  }
}

VoiceStarts Layer::allocate_voices(std::uint8_t channel, std::uint8_t key, float velocity,
                                   const VoiceSetup& setup) noexcept {
  VoiceStarts starts;
  const std::uint32_t count = std::clamp<std::uint32_t>(setup.count, 1, LAYER_VOICES);
  // Entering solo closes every gate, so poly notes release. Leaving solo empties the note stack.
  if (setup.solo != solo_) {
    if (setup.solo) {
      gate_.fill(0);
    } else {
      note_stack_len_ = 0;
    }
    solo_ = setup.solo;
  }
  const std::array<float, LAYER_VOICES> positions = stack_positions(count, setup.distrib);

  if (!setup.solo) {
    std::array<std::uint8_t, LAYER_VOICES> list{};
    std::size_t listed = 0;
    std::array<bool, LAYER_VOICES> taken{};
    // Free voices are taken first, from the lowest index up.
    for (std::size_t v = 0; v < LAYER_VOICES && listed < count; ++v) {
      if (active_[v] == 0) {
        taken[v] = true;
        list[listed++] = static_cast<std::uint8_t>(v);
      }
    }
    while (listed < count) {
      // Victim: a released voice before a held one, then the oldest start, then the lowest index.
      std::size_t victim = LAYER_VOICES;
      for (std::size_t v = 0; v < LAYER_VOICES; ++v) {
        if (active_[v] == 0 || taken[v]) continue;
        // A gate of 0 wins over 1, then a smaller start_order, and on a tie the first index found
        // stays.
        if (victim == LAYER_VOICES || gate_[v] < gate_[victim] ||
            (gate_[v] == gate_[victim] && start_order_[v] < start_order_[victim])) {
          victim = v;
        }
      }
      if (victim == LAYER_VOICES) break;
      const std::uint32_t id = stack_id_[victim];
      // Every voice of the victim's stack is gated off, but only as many as are still needed are
      // listed. Example: count 4, voices 0 and 1 free, and the oldest stack fills 8..15. Voices 8
      // and 9 are reused, and 10..15 are left releasing.
      for (std::size_t v = 0; v < LAYER_VOICES; ++v) {
        if (active_[v] == 0 || taken[v] || stack_id_[v] != id) continue;
        gate_[v] = 0;
        taken[v] = true;
        if (listed < count) list[listed++] = static_cast<std::uint8_t>(v);
      }
    }
    // Each poly note gets a new stack id, so a later steal takes the whole note together.
    const std::uint32_t id = note_id_counter_++;
    for (std::size_t i = 0; i < listed; ++i) {
      fill_voice(list[i], i, id, channel, key, velocity, setup, positions, starts);
    }
  } else {
    // Solo lanes always begin at voice 0, so voice 0 being gated with a non-empty stack means a
    // key is already held.
    const bool held_before = active_[0] != 0 && gate_[0] != 0 && note_stack_len_ > 0;
    // Push the key on top, dropping an earlier copy or the oldest entry of a full stack.
    auto* end = note_stack_.begin() + note_stack_len_;
    auto* at = std::find(note_stack_.begin(), end, key);
    // A repeated key moves to the top instead of appearing twice. Example: [60, 64, 67] plus 64
    // gives [60, 67, 64].
    if (at != end) {
      std::copy(at + 1, end, at);
      --note_stack_len_;
    } else if (note_stack_len_ == note_stack_.size()) {
      std::copy(note_stack_.begin() + 1, note_stack_.end(), note_stack_.begin());
      --note_stack_len_;
    }
    note_stack_[note_stack_len_++] = key;

    // A legato change keeps voice 0's stack id and changes key, velocity and detune only. Nothing
    // is pushed to starts, so no lane restarts, and pressure, note_random_ and start_order_ are
    // kept.
    const bool legato = held_before && setup.legato;
    const std::uint32_t id = legato ? stack_id_[0] : note_id_counter_++;
    for (std::size_t v = 0; v < count; ++v) {
      if (legato) {
        active_[v] = 1;
        gate_[v] = 1;
        key_[v] = key;
        channel_[v] = channel;
        velocity_[v] = clamp01(velocity);
        detune_[v] = setup.detune * positions[v];
        stack_position_[v] = positions[v];
        stack_id_[v] = id;
      } else {
        fill_voice(v, v, id, channel, key, velocity, setup, positions, starts);
      }
    }
    // Lanes above the current count are closed, which covers a stack that shrank since the last
    // note.
    for (std::size_t v = count; v < LAYER_VOICES; ++v) gate_[v] = 0;
  }
  // Example: 4 voices give 0.5 and 32 give about 0.177.
  unison_gain_ = count >= 2 ? 1.0f / std::sqrt(static_cast<float>(count)) : 1.0f;
  return starts;
}

VoiceStarts Layer::release_note(std::uint8_t channel, std::uint8_t key, const VoiceSetup& setup) noexcept {
  VoiceStarts starts;
  auto* end = note_stack_.begin() + note_stack_len_;
  auto* at = std::find(note_stack_.begin(), end, key);
  // In poly mode, or for a key not on the solo stack, only the still-gated voices of that channel
  // and key close.
  if (!setup.solo || at == end) {
    for (std::size_t v = 0; v < LAYER_VOICES; ++v) {
      if (active_[v] != 0 && gate_[v] != 0 && channel_[v] == channel && key_[v] == key) gate_[v] = 0;
    }
    return starts;
  }
  const bool was_top = at == end - 1;
  std::copy(at + 1, end, at);
  --note_stack_len_;
  // Removing a key below the top changes nothing audible.
  if (!was_top) return starts;

  const std::uint32_t count = std::clamp<std::uint32_t>(setup.count, 1, LAYER_VOICES);
  // With the last key gone, the count lanes close and no key takes over.
  if (note_stack_len_ == 0) {
    for (std::size_t v = 0; v < count; ++v) gate_[v] = 0;
    return starts;
  }
  // Last-note priority: the lanes return to the newest key still held.
  const std::uint8_t k = note_stack_[note_stack_len_ - 1];
  // Example: with stack [60, 64], releasing 64 moves the lanes to 60. Without legato they get a
  // new id and restart; with legato they glide on unrestarted. The earlier velocity is kept, and
  // the channel becomes the releasing one.
  const std::uint32_t id = setup.legato ? stack_id_[0] : note_id_counter_++;
  const std::array<float, LAYER_VOICES> positions = stack_positions(count, setup.distrib);
  for (std::size_t v = 0; v < count; ++v) {
    active_[v] = 1;
    gate_[v] = 1;
    key_[v] = k;
    channel_[v] = channel;
    velocity_[v] = clamp01(velocity_[v]);
    detune_[v] = setup.detune * positions[v];
    stack_position_[v] = positions[v];
    stack_id_[v] = id;
    if (!setup.legato) {
      pressure_[v] = 0.0f;
      note_random_[v] = draw_unit(random_note_);
      start_order_[v] = start_counter_++;
      if (count >= 2) {
        starts.push({true, draw_unit(random_phase_) * clamp01(setup.phase), static_cast<std::uint8_t>(v)});
      } else {
        starts.push({false, 0.0f, static_cast<std::uint8_t>(v)});
      }
    }
  }
  return starts;
}

std::uint32_t Layer::start_flags() const noexcept {
  // LFO 1's shape goes into the flags, plus one bit for each free-run switch set at 0.5 or above.
  std::uint32_t flags = start_flags_lfo1_shape(static_cast<std::uint8_t>(index_value(value(ParamId::lfo1_shape), 5)));
  if (value(ParamId::lfo1_free_run) >= 0.5f) flags |= START_LFO1_FREE;
  if (value(ParamId::osc1_free_run) >= 0.5f) flags |= START_OSC1_FREE;
  if (value(ParamId::osc2_free_run) >= 0.5f) flags |= START_OSC2_FREE;
  return flags;
}

void Layer::start_voices(std::span<const VoiceStart> starts) noexcept {
  if (starts.empty()) return;
  const std::uint32_t flags = start_flags();
  for (const VoiceStart& s : starts) {
    // The modulo keeps the index below 32. Example: voice 19 is lane 3 of bank 2.
    const std::size_t v = s.voice % LAYER_VOICES;
    banks_[v / LANES].start_slot(v % LANES, flags, s.given ? std::optional<float>(s.phase) : std::nullopt);
  }
}

std::size_t Layer::note_on(std::uint8_t channel, std::uint8_t key, float velocity) noexcept {
  const VoiceStarts starts = allocate_voices(channel, key, velocity, voice_setup());
  start_voices(starts.view());
  // A legato solo note starts no voice, so 0 is returned.
  return starts.count > 0 ? starts.items[0].voice : 0;
}

void Layer::release(std::uint8_t channel, std::uint8_t key) noexcept {
  const VoiceStarts starts = release_note(channel, key, voice_setup());
  start_voices(starts.view());
}

void Layer::choke(std::uint8_t channel, std::uint8_t key) noexcept {
  const auto matches = [&](std::size_t v) {
    return (channel == ANY_NOTE || channel_[v] == channel) && (key == ANY_NOTE || key_[v] == key);
  };
  for (std::size_t v = 0; v < LAYER_VOICES; ++v) {
    if (active_[v] == 0 || !matches(v)) continue;
    active_[v] = 0;
    gate_[v] = 0;
    banks_[v / LANES].silence_lane(v % LANES);
  }
  // The stack holds keys only.
  auto* end = note_stack_.begin() + note_stack_len_;
  // Choke never calls release_note, so no older key is brought back. A key of any_note empties the
  // stack.
  end = std::remove_if(note_stack_.begin(), end, [&](std::uint8_t k) { return key == ANY_NOTE || k == key; });
  note_stack_len_ = static_cast<std::size_t>(end - note_stack_.begin());
}

void Layer::set_channel_pressure(std::uint8_t channel, float value) noexcept {
  const float v = clamp01(value);
  for (std::size_t i = 0; i < LAYER_VOICES; ++i) {
    // Only active voices take the pressure, clamped to [0, 1].
    if (active_[i] != 0 && channel_[i] == channel) pressure_[i] = v;
  }
}

void Layer::set_poly_pressure(std::uint8_t channel, std::uint8_t key, float value) noexcept {
  const float v = clamp01(value);
  for (std::size_t i = 0; i < LAYER_VOICES; ++i) {
    if (active_[i] != 0 && channel_[i] == channel && key_[i] == key) pressure_[i] = v;
  }
}

// ---- rendering -----------------------------------------------------------------------

void Layer::lfo2_draw() noexcept {
  // Draws a new held value from the LFO 2 generator.
  lfo2_.held = tarvik::dsp::signed_unit(tarvik::dsp::xorshift64_step(lfo2_.rng));
}

void Layer::fill_block_settings(BlockSettings& s, std::uint64_t factor, float lfo2_value) const noexcept {
  const auto& v = values_;
  auto val = [&](ParamId id) { return v[index_of(id)]; };
  // Cross mod index 0..4: 1 is sync, 2 is FM, and 3 and 4 are ring modes 1 and 2, as set below.
  const std::uint64_t cross = index_value(val(ParamId::cross_mod_type), 4);
  s.cross_mod = static_cast<CrossMod>(cross);
  // The routes are recompiled from the slots on every sub-block, so slot edits apply at the next
  // call.
  compile_routes(s.routes, slots_);
  s.slots = &slots_;
  s.factor = factor;
  s.oversampled_rate = sample_rate_ * static_cast<float>(factor);
  s.osc1_level = val(ParamId::osc1_level);
  s.osc2_level = val(ParamId::osc2_level);
  s.sub_level = val(ParamId::sub_level);
  s.noise_level = val(ParamId::noise_level);
  s.osc1_pulse_width = val(ParamId::osc1_pw);
  s.osc2_pulse_width = val(ParamId::osc2_pw);
  // Offset in semitones. Example: octave -1, coarse 7 and fine 50 give -12 + 7 + 0.5 = -4.5.
  s.osc1_offset = std::round(val(ParamId::osc1_octave)) * 12.0f + std::round(val(ParamId::osc1_coarse)) +
                  val(ParamId::osc1_fine) / 100.0f;
  s.osc2_offset = std::round(val(ParamId::osc2_octave)) * 12.0f + std::round(val(ParamId::osc2_coarse)) +
                  val(ParamId::osc2_fine) / 100.0f;
  s.fm_amount = cross == 2 ? val(ParamId::cross_mod_amount) : 0.0f;
  s.cutoff = val(ParamId::cutoff);
  s.key_track = val(ParamId::filter_key_track);
  s.resonance = val(ParamId::resonance);
  s.drive = val(ParamId::drive);
  // Example: bend range 2, bend 0.5, tune 0 and layer detune 10 give 1 + 0 + 0.1 = 1.1.
  s.layer_pitch = val(ParamId::pitch_bend_range) * bend_ + val(ParamId::master_tune) +
                  val(ParamId::layer_detune) * 0.01f;
  s.lfo1_rate = synced_rate(v, ParamId::lfo1_rate, ParamId::lfo1_sync, tempo_);
  s.lfo1_delay = val(ParamId::lfo1_delay_time);
  s.lfo1_fade = val(ParamId::lfo1_fade);
  s.lfo2_value = lfo2_value;
  // Portamento is cut to 0.15 of its time whenever the stack has more than one voice.
  s.glide = val(ParamId::portamento_time) * (index_value(val(ParamId::stack_width), 255) == 0 ? 1.0f : 0.15f);
  s.drift = val(ParamId::master_drift);
  s.spread = val(ParamId::spread);
  s.unison_gain = unison_gain_;
  s.mod_wheel = wheel_;
  s.pitch_bend = bend_;
  s.noise_colour = index_value(val(ParamId::noise_color), 255) == 0 ? 0 : 1;
  s.sync = cross == 1 ? 1 : 0;
  s.slope24 = index_value(val(ParamId::filter_slope), 255) != 0 ? 1 : 0;
  s.amp_gate = val(ParamId::amp_env_bypass) >= 0.5f ? 1 : 0;
  s.ring = cross == 3 ? 1 : (cross == 4 ? 2 : 0);
  s.osc1_wave = static_cast<Waveform>(index_value(val(ParamId::osc1_wave), 3));
  s.osc2_wave = static_cast<Waveform>(index_value(val(ParamId::osc2_wave), 3));
  s.filter_mode = static_cast<std::uint8_t>(index_value(val(ParamId::filter_mode), 3));
  s.lfo1_shape = static_cast<std::uint8_t>(index_value(val(ParamId::lfo1_shape), 5));
}

void Layer::render_voices(std::span<float> l, std::span<float> r, std::size_t n, bool link, float linked_phase,
                          std::uint64_t factor) noexcept {
  // frames counts host-rate frames, for example 128 oversampled frames at factor 4 give 32. A
  // factor of 0 is treated as 1.
  const std::size_t frames = factor > 0 ? n / factor : n;
  // LFO 2: one step per sub-block, scaled by the sub-block's length.
  if (!link) {
    float rate = synced_rate(values_, ParamId::lfo2_rate, ParamId::lfo2_sync, tempo_);
    // The free-running LFO 2 rate is kept within [0.001, 40].
    rate = std::fmin(std::fmax(rate, 0.001f), 40.0f);
    lfo2_.increment = rate / lfo2_.rate_base;
    lfo2_.advance(static_cast<float>(frames));
  } else {
    float p = 0.0f;
    if (mosswork::is_finite(linked_phase)) {
      p = std::fmod(linked_phase, 1.0f);
      if (p < 0.0f) p += 1.0f;
      // The phase is wrapped into [0, 1), and a value that is not finite gives 0. The last check
      // catches a tiny negative phase whose + 1 rounds to exactly 1.0.
      if (!(p < 1.0f)) p = 0.0f;
    }
    // A linked phase lower than the last one has wrapped, which draws a new held value as at a
    // cycle start.
    if (p < lfo2_.phase) lfo2_draw();
    lfo2_.phase = p;
  }
  lfo2_value_ = lfo2_.output(static_cast<std::uint8_t>(index_value(value(ParamId::lfo2_shape), 5)));

  fill_block_settings(settings_, factor, lfo2_value_);
  // n is cut to each buffer's length, so a short buffer limits only its own channel.
  const std::span<float> left = l.first(std::min(n, l.size()));
  const std::span<float> right = r.first(std::min(n, r.size()));
  auto slice = [this](std::size_t b) {
    const std::size_t o = b * LANES;
    // Each bank sees its own eight-voice slice. active_ is the only writable view, so the banks
    // can change a lane's active flag.
    return VoiceSlices{
        std::span<const std::uint8_t, LANES>(key_.data() + o, LANES),
        std::span<const std::uint8_t, LANES>(gate_.data() + o, LANES),
        std::span<const float, LANES>(velocity_.data() + o, LANES),
        std::span<const float, LANES>(pressure_.data() + o, LANES),
        std::span<const float, LANES>(note_random_.data() + o, LANES),
        std::span<const float, LANES>(detune_.data() + o, LANES),
        std::span<const float, LANES>(stack_position_.data() + o, LANES),
        std::span<std::uint8_t, LANES>(active_.data() + o, LANES),
    };
  };
  static_assert(LAYER_BANKS == 4);
  const std::array<VoiceSlices, LAYER_BANKS> slices{slice(0), slice(1), slice(2), slice(3)};
  const std::array<Bank*, LAYER_BANKS> banks{&banks_[0], &banks_[1], &banks_[2], &banks_[3]};
  // The four banks go through together: their filters' serial chains overlap.
  Bank::render_group(banks, settings_, slices, left, right);
}

}  // namespace korvo
