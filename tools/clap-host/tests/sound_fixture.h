#pragma once

// Plays a timed score of CLAP events into a plug-in the way a host does: the
// score is cut into host blocks of a chosen size, each block carries its events
// at block-relative times and, when asked, a transport event that follows the
// song position; the output of every block is appended to one take. Every
// process call must answer CONTINUE and leave the caller's floating-point
// control register as it found it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include <xmmintrin.h>

#include "../clap_host.h"
#include "engine/params/params.h"
#include "product/params/param_table.h"
#include "support/testing/sound_measures.h"

namespace mosswork::clap_host::testing {

inline constexpr double RATE = 48000.0;

// Host id of a layer parameter (layer 0 or 1) or of a global one.
inline clap_id row(korvo::ParamId id, std::uint32_t layer = 0) {
  return static_cast<clap_id>(korvo::param_row(layer, id));
}
// Host id of an arpeggiator field of a layer (0 Arp, 1 Hold, 2 Mode, 3 Octaves, 4 Rate, 5 Gate, 6 Swing).
inline clap_id arp(std::uint32_t layer, std::uint32_t field) { return korvo::arp_row(layer, field); }
inline constexpr clap_id LAYER2_SWITCH = korvo::FIRST_SWITCH_ROW + 0;
inline constexpr clap_id SPLIT_SWITCH = korvo::FIRST_SWITCH_ROW + 1;
inline constexpr clap_id SPLIT_POINT = korvo::FIRST_SWITCH_ROW + 2;

// Frequency of a MIDI key in Hz.
inline double key_hz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

inline std::size_t at_seconds(double seconds) { return static_cast<std::size_t>(std::llround(seconds * RATE)); }

// A timed list of event records; events at one frame keep their order of insertion.
class Score {
 public:
  void push(std::uint32_t frame, const clap_event_header_t& event) {
    Item item{frame, std::vector<std::uint64_t>((event.size + 7) / 8)};
    std::memcpy(item.bytes.data(), &event, event.size);
    const auto at = std::upper_bound(items_.begin(), items_.end(), frame,
                                     [](std::uint32_t f, const Item& i) { return f < i.frame; });
    items_.insert(at, std::move(item));
  }
  void param(std::uint32_t frame, clap_id id, double value) {
    clap_event_param_value_t e{};
    e.header = header(CLAP_EVENT_PARAM_VALUE, sizeof e);
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    push(frame, e.header);
  }
  // A CLAP note as a host's piano roll sends it.
  void note_on(std::uint32_t frame, std::int16_t key, double velocity = 1.0, std::int16_t channel = 0) {
    note(frame, CLAP_EVENT_NOTE_ON, key, velocity, channel);
  }
  void note_off(std::uint32_t frame, std::int16_t key, std::int16_t channel = 0) {
    note(frame, CLAP_EVENT_NOTE_OFF, key, 0.0, channel);
  }
  // A MIDI short message on port 0.
  void midi(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    clap_event_midi_t e{};
    e.header = header(CLAP_EVENT_MIDI, sizeof e);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    push(frame, e.header);
  }

  struct Item {
    std::uint32_t frame;
    std::vector<std::uint64_t> bytes;
    const clap_event_header_t& event() const { return *reinterpret_cast<const clap_event_header_t*>(bytes.data()); }
  };
  const std::vector<Item>& items() const { return items_; }

 private:
  static clap_event_header_t header(std::uint16_t type, std::size_t size) {
    clap_event_header_t h{};
    h.size = static_cast<std::uint32_t>(size);
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    return h;
  }
  void note(std::uint32_t frame, std::uint16_t type, std::int16_t key, double velocity, std::int16_t channel) {
    clap_event_note_t e{};
    e.header = header(type, sizeof e);
    e.note_id = -1;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    push(frame, e.header);
  }
  std::vector<Item> items_;
};

// The host's song position: playing from `start_beat` at frame 0 at `tempo`.
struct Song {
  double tempo = 120.0;
  double start_beat = 0.0;
};

inline clap_event_transport_t transport_at(const Song& song, std::size_t frame) {
  clap_event_transport_t t{};
  t.header.size = sizeof t;
  t.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  t.header.type = CLAP_EVENT_TRANSPORT;
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
  t.tempo = song.tempo;
  const double beat = song.start_beat + static_cast<double>(frame) * song.tempo / 60.0 / RATE;
  t.song_pos_beats = static_cast<clap_beattime>(std::llround(beat * static_cast<double>(CLAP_BEATTIME_FACTOR)));
  return t;
}

struct Take {
  std::vector<float> left, right;
  std::span<const float> l(double from, double to) const { return cut(left, from, to); }
  std::span<const float> r(double from, double to) const { return cut(right, from, to); }
  static std::span<const float> cut(const std::vector<float>& v, double from, double to) {
    const std::size_t a = std::min(at_seconds(from), v.size());
    const std::size_t b = std::min(at_seconds(to), v.size());
    return std::span<const float>(v.data() + a, b - a);
  }
};

// Plays `frames` frames of the score in host blocks of `block` frames. Score events at
// or beyond `frames` are not sent.
inline Take play(const clap_plugin_t* plugin, const Score& score, std::size_t frames, std::uint32_t block,
                 const std::optional<Song>& song = std::nullopt) {
  Take take;
  take.left.assign(frames, 1.0f);  // non-zero, so frames the plug-in never wrote show
  take.right.assign(frames, 1.0f);
  std::size_t next = 0;
  std::size_t bad_status = 0, bad_register = 0;
  OutputEvents out;
  const unsigned int control = _mm_getcsr();
  for (std::size_t at = 0; at < frames; at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - at));
    InputEvents in;
    for (; next < score.items().size() && score.items()[next].frame < at + n; ++next) {
      Score::Item item = score.items()[next];
      auto* header = reinterpret_cast<clap_event_header_t*>(item.bytes.data());
      header->time = static_cast<std::uint32_t>(item.frame - at);
      in.push(*header);
    }
    const clap_event_transport_t transport = song ? transport_at(*song, at) : clap_event_transport_t{};
    float* channels[2] = {take.left.data() + at, take.right.data() + at};
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;
    clap_process_t p{};
    p.steady_time = static_cast<std::int64_t>(at);
    p.frames_count = n;
    p.transport = song ? &transport : nullptr;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = in.clap();
    p.out_events = out.clap();
    if (plugin->process(plugin, &p) != CLAP_PROCESS_CONTINUE) ++bad_status;
    if (_mm_getcsr() != control) {
      ++bad_register;
      _mm_setcsr(control);
    }
  }
  EXPECT_EQ(bad_status, 0u) << "process calls that did not answer CONTINUE";
  EXPECT_EQ(bad_register, 0u) << "process calls that left the control register changed";
  return take;
}

// Measuring helpers over a span of output.
inline double hz(std::span<const float> s) { return mosswork::testing::dominant_frequency(s) * RATE; }
inline double level(std::span<const float> s, double frequency_hz) {
  return mosswork::testing::tone_amplitude(s, frequency_hz / RATE);
}
inline double cents(double measured_hz, double expected_hz) { return 1200.0 * std::log2(measured_hz / expected_hz); }
inline double db(double a) { return 20.0 * std::log10(std::max(a, 1e-30)); }

// The first frame at or after `from` whose magnitude on either channel exceeds `threshold`, or size.
inline std::size_t first_above(const Take& take, std::size_t from, float threshold) {
  for (std::size_t i = from; i < take.left.size(); ++i) {
    if (std::fabs(take.left[i]) > threshold || std::fabs(take.right[i]) > threshold) return i;
  }
  return take.left.size();
}

// Sound settings that make pitch and timing easy to read: a sine on oscillator 1
// only, no vibrato, the filter open, an organ envelope with quick edges.
inline void plain_sine(Score& score, std::uint32_t layer = 0) {
  using korvo::ParamId;
  score.param(0, row(ParamId::osc1_wave, layer), 0.0);   // Sine
  score.param(0, row(ParamId::osc2_level, layer), 0.0);
  score.param(0, korvo::matrix_row(layer, 1, 0), 0.0);    // the LFO 1 to Pitch slot off
  score.param(0, row(ParamId::cutoff, layer), 20000.0);
  score.param(0, row(ParamId::env2_attack, layer), 0.001);
  score.param(0, row(ParamId::env2_sustain, layer), 1.0);
  score.param(0, row(ParamId::env2_release, layer), 0.001);
}

}  // namespace mosswork::clap_host::testing
