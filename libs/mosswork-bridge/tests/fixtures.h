#pragma once

// Test doubles for the bridge: a parameter table whose ids differ from the
// indexes, a recording engine and a recording host output list.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "clap-abi/clap/events.h"
#include "mosswork-bridge/link.h"
#include "mosswork-model/param.h"

namespace mosswork::bridge_testing {

inline constexpr std::size_t kParams = 395;

// Row i has id 1000 + 7 * i, so an event that carried an index would show.
inline std::vector<ParamSpec> make_table(std::size_t n = kParams) {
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

  explicit RecordingEngine(std::size_t n = kParams) : values(n, 0.0f) {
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

// One recorded output event, copied from what the link pushed.
struct Event {
  std::uint16_t type;
  std::uint32_t size;
  std::uint32_t id;
  double value;  // value events only
};

// A host output list that records into preallocated memory (so recording
// never allocates on the audio side) and can refuse pushes.
class RecordingOutput {
 public:
  explicit RecordingOutput(std::size_t capacity = 1 << 16) { events.reserve(capacity); }

  const clap_output_events_t* list() const { return &list_; }

  std::vector<Event> events;
  bool refuse = false;
  std::size_t refused = 0;
  std::size_t malformed = 0;  // header fields other than the fixed ones

  std::size_t count(std::uint16_t type) const {
    std::size_t c = 0;
    for (const Event& e : events) c += e.type == type;
    return c;
  }
  void clear() { events.clear(); }

 private:
  static bool try_push(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<RecordingOutput*>(list->ctx);
    if (self->refuse) {
      ++self->refused;
      return false;
    }
    if (event->time != 0 || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->flags != 0) ++self->malformed;
    Event e{event->type, event->size, 0, 0.0};
    if (event->type == CLAP_EVENT_PARAM_VALUE) {
      clap_event_param_value_t v;
      std::memcpy(&v, event, sizeof v);
      if (v.cookie != nullptr || v.note_id != -1 || v.port_index != -1 || v.channel != -1 || v.key != -1 ||
          event->size != sizeof v)
        ++self->malformed;
      e.id = v.param_id;
      e.value = v.value;
    } else {
      clap_event_param_gesture_t g;
      std::memcpy(&g, event, sizeof g);
      if (event->size != sizeof g) ++self->malformed;
      e.id = g.param_id;
    }
    if (self->events.size() < self->events.capacity()) self->events.push_back(e);
    return true;
  }

  clap_output_events_t list_{this, &RecordingOutput::try_push};
};

}  // namespace mosswork::bridge_testing
