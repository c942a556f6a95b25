/*
 * Turns editor edits into CLAP output events. param_value and both gesture calls each fill one
 * event struct and stamp its header with the struct's size, the core space and time 0. Each then
 * hands the header to push, which passes it on only when a host list exists.
 */
#include "mosswork-clap/edit_sink.h"

namespace mosswork {
namespace {

clap_event_header_t header_of(std::uint16_t type, std::uint32_t size) noexcept {
  clap_event_header_t h{};
  h.size = size;
  h.time = 0;
  h.space_id = CLAP_CORE_EVENT_SPACE_ID;
  h.type = type;
  h.flags = 0;
  return h;
}

}  // namespace

void ClapEditSink::param_value(std::uint32_t param_id, float value) noexcept {
  clap_event_param_value_t ev{};
  ev.header = header_of(CLAP_EVENT_PARAM_VALUE, sizeof ev);
  ev.param_id = param_id;
  ev.cookie = nullptr;
  // The -1 in note_id, port, channel and key makes the value global, not tied to any note.
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = static_cast<double>(value);
  push(ev.header);
}

void ClapEditSink::gesture_begin(std::uint32_t param_id) noexcept { gesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, param_id); }

void ClapEditSink::gesture_end(std::uint32_t param_id) noexcept { gesture(CLAP_EVENT_PARAM_GESTURE_END, param_id); }

void ClapEditSink::gesture(std::uint16_t type, std::uint32_t param_id) noexcept {
  clap_event_param_gesture_t ev{};
  ev.header = header_of(type, sizeof ev);
  ev.param_id = param_id;
  push(ev.header);
}

// A refused push is ignored: the host's list is full and nothing can wait.
void ClapEditSink::push(const clap_event_header_t& event) noexcept {
  if (out_ != nullptr && out_->try_push != nullptr) out_->try_push(out_, &event);
}

}  // namespace mosswork
