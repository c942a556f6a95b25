#pragma once

// The engine the performance figures are taken with: both layers layered, 32
// voices each (eight held four-note chords of the default patch), every
// effect and the limiter on, 48 kHz, past the attacks.

#include "engine/synth/engine.h"

#include <array>
#include <memory>
#include <span>

namespace korvo::bench {

inline constexpr float RATE = 48000.0f;
inline constexpr std::size_t BLOCK = 128;

inline std::unique_ptr<Engine> busy_engine(bool high_quality) {
  auto engine = init_engine(RATE);
  engine->reset();
  auto global = [&](ParamId id, float v) { engine->apply_param(static_cast<std::uint32_t>(param_row(0, id)), v); };
  engine->apply_param(377, 1.0f);  // Layer 2 on, layered with layer 1
  for (ParamId id : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                     ParamId::dynamics_on, ParamId::limiter_on}) {
    global(id, 1.0f);
  }
  global(ParamId::quality, high_quality ? 1.0f : 0.0f);
  for (int root : {36, 40, 43, 47, 48, 52, 55, 59}) {
    for (int step : {0, 9, 16, 21}) {
      engine->handle_event(EngineEvent::note_on(0, static_cast<std::uint8_t>(root + step), 0.8f));
    }
  }
  std::array<float, BLOCK> l{}, r{};
  std::array<std::span<float>, 2> ch = {std::span<float>(l), std::span<float>(r)};
  for (int i = 0; i < 200; ++i) engine->render_block(ch);
  return engine;
}

}  // namespace korvo::bench
