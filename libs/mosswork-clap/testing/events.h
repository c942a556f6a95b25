#pragma once

// Host events as tests build them: a parameter value and a note, both at frame 0.

#include <cstdint>

#include "clap-abi/clap/events.h"

namespace mosswork::clap_testing {

inline clap_event_param_value_t param_event(clap_id id, double value) {
  clap_event_param_value_t e{};
  e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = value;
  return e;
}

inline clap_event_note_t note(std::uint16_t type, std::int16_t port, std::int16_t channel, std::int16_t key,
                              double velocity) {
  clap_event_note_t e{};
  e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.note_id = -1;
  e.port_index = port;
  e.channel = channel;
  e.key = key;
  e.velocity = velocity;
  return e;
}

}  // namespace mosswork::clap_testing
