#pragma once

// Drives an Engine the way the plug-in's process road does: per host block the
// transport first, then the block is cut at every event time and each run of
// frames is rendered after the events at its start.

#include "engine/synth/engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace korvo::testing {

inline constexpr float RATE = 48000.0f;

// Flush-to-zero and denormals-are-zero, as the plug-in sets them around process.
struct DenormalsOff {
  DenormalsOff() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
  ~DenormalsOff() { _mm_setcsr(saved); }
  unsigned saved;
};

struct Timed {
  enum class Kind { Event, Param } kind = Kind::Event;
  std::size_t frame = 0;
  EngineEvent event{};
  std::uint32_t index = 0;
  float value = 0.0f;
};

struct Player {
  explicit Player(float rate = RATE) : engine(init_engine(rate)), rate(rate) {
    // Activation: every host value (the engine's own defaults already hold), reset.
    engine->reset();
  }

  void note_on(std::size_t frame, std::uint8_t key, float velocity = 1.0f, std::uint8_t channel = 0) {
    add({Timed::Kind::Event, frame, EngineEvent::note_on(channel, key, velocity)});
  }
  void note_off(std::size_t frame, std::uint8_t key, std::uint8_t channel = 0) {
    add({Timed::Kind::Event, frame, EngineEvent::note_off(channel, key)});
  }
  void event(std::size_t frame, const EngineEvent& e) { add({Timed::Kind::Event, frame, e}); }
  void param(std::size_t frame, std::uint32_t index, float value) {
    Timed t{Timed::Kind::Param, frame};
    t.index = index;
    t.value = value;
    add(t);
  }
  // Applied at once, as activation does.
  void set(std::uint32_t index, float value) { engine->apply_param(index, value); }

  // The host transport: playing from `beats` at frame 0 at `tempo`.
  void play(double tempo, double beats) {
    transport = true;
    playing = true;
    host_tempo = tempo;
    start_beat = beats;
  }
  void stopped(double tempo) {
    transport = true;
    playing = false;
    host_tempo = tempo;
  }
  // Playing at `tempo`, but the host gives no beat position.
  void play_without_position(double tempo) {
    play(tempo, 0.0);
    position_known = false;
  }

  // Renders `frames` more frames in host blocks of `block`; appends to left/right.
  void render(std::size_t frames, std::size_t block, bool mono = false) {
    const std::size_t end = rendered + frames;
    while (rendered < end) {
      const std::size_t n = std::min(block, end - rendered);
      if (transport) {
        Transport t;
        t.tempo = host_tempo;
        t.playing = playing;
        if (playing && position_known) t.beats = start_beat + static_cast<double>(rendered) * host_tempo / 60.0 / rate;
        engine->apply_transport(t);
      }
      left.resize(rendered + n);
      right.resize(rendered + n);
      std::size_t at = rendered;
      while (at < rendered + n) {
        while (next < timeline.size() && timeline[next].frame <= at) apply(timeline[next++]);
        std::size_t stop = rendered + n;
        if (next < timeline.size()) stop = std::min(stop, std::max(timeline[next].frame, at + 1));
        if (mono) {
          std::span<float> ch[1] = {std::span<float>(left.data() + at, stop - at)};
          engine->render_block(ch);
          std::copy_n(left.data() + at, stop - at, right.data() + at);
        } else {
          std::span<float> ch[2] = {std::span<float>(left.data() + at, stop - at),
                                    std::span<float>(right.data() + at, stop - at)};
          engine->render_block(ch);
        }
        at = stop;
      }
      rendered += n;
    }
  }

  std::vector<float> slice(const std::vector<float>& v, std::size_t from, std::size_t to) const {
    return std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(from),
                              v.begin() + static_cast<std::ptrdiff_t>(std::min(to, v.size())));
  }

  void add(const Timed& t) {
    auto it = std::upper_bound(timeline.begin() + static_cast<std::ptrdiff_t>(next), timeline.end(), t.frame,
                               [](std::size_t f, const Timed& x) { return f < x.frame; });
    timeline.insert(it, t);
  }
  void apply(const Timed& t) {
    if (t.kind == Timed::Kind::Event) {
      engine->handle_event(t.event);
    } else {
      engine->apply_param(t.index, t.value);
    }
  }

  DenormalsOff denormals;
  std::unique_ptr<Engine> engine;
  float rate;
  std::vector<Timed> timeline;
  std::size_t next = 0;
  std::size_t rendered = 0;
  std::vector<float> left, right;
  bool transport = false;
  bool playing = false;
  bool position_known = true;
  double host_tempo = 120.0;
  double start_beat = 0.0;
};

}  // namespace korvo::testing
