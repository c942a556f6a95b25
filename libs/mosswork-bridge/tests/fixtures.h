#pragma once

// Test doubles for the bridge: a parameter table whose ids differ from the
// indexes, a recording engine and a recording host edit sink.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mosswork-bridge/link.h"
#include "mosswork-model/param.h"

namespace mosswork::bridge_testing {

inline constexpr std::size_t PARAMS = 395;

// Row i has id 1000 + 7 * i, so an event that carried an index would show.
inline std::vector<ParamSpec> make_table(std::size_t n = PARAMS) {
  std::vector<ParamSpec> table(n);
  for (std::size_t i = 0; i < n; ++i) {
    table[i].id = static_cast<std::uint32_t>(1000 + 7 * i);
    table[i].min = -1000.0f;
    table[i].max = 1000.0f;
    table[i].default_value = 0.5f * static_cast<float>(i);
  }
  return table;
}

inline std::vector<float> defaults_of(std::span<const ParamSpec> table) {
  std::vector<float> d;
  for (const ParamSpec& s : table) d.push_back(s.default_value);
  return d;
}

inline std::uint32_t index_of_id(std::uint32_t id) { return (id - 1000) / 7; }

class RecordingEngine : public EngineSink {
 public:
  struct Setting {
    std::uint16_t slot, value;
    bool operator==(const Setting&) const = default;
  };

  explicit RecordingEngine(std::size_t n = PARAMS) : values(n, 0.0f) {
    params.reserve(1 << 16);
    settings.reserve(1024);
  }
  void apply_param(std::uint32_t index, float value) noexcept override {
    if (index < values.size()) values[index] = value;
    if (params.size() < params.capacity()) params.push_back({index, value});
    ++param_calls;
  }
  void apply_setting(std::uint16_t slot, std::uint16_t value) noexcept override {
    if (settings.size() < settings.capacity()) settings.push_back({slot, value});
  }

  std::vector<float> values;
  std::vector<std::pair<std::uint32_t, float>> params;
  std::vector<Setting> settings;
  std::size_t param_calls = 0;
};

enum class Sent : std::uint8_t { value, gesture_begin, gesture_end };

// One edit the link wrote to the host.
struct Event {
  Sent type;
  std::uint32_t id;
  double value;  // value edits only
};

// A host edit sink that records into preallocated memory (so recording never
// allocates on the audio side).
class RecordingOutput : public EditSink {
 public:
  explicit RecordingOutput(std::size_t capacity = 1 << 16) { events.reserve(capacity); }

  void param_value(std::uint32_t id, float value) noexcept override { record({Sent::value, id, value}); }
  void gesture_begin(std::uint32_t id) noexcept override { record({Sent::gesture_begin, id, 0.0}); }
  void gesture_end(std::uint32_t id) noexcept override { record({Sent::gesture_end, id, 0.0}); }

  std::vector<Event> events;

  std::size_t count(Sent type) const {
    std::size_t c = 0;
    for (const Event& e : events) c += e.type == type;
    return c;
  }
  void clear() { events.clear(); }

 private:
  void record(const Event& e) noexcept {
    if (events.size() < events.capacity()) events.push_back(e);
  }
};

}  // namespace mosswork::bridge_testing
