#include "clap-vst3/event_buffer.h"

#include <cstring>

namespace mosswork::vst3 {

bool InputEventBuffer::push(const clap_event_header_t& event) {
  if (count_ == kCapacity || event.size > sizeof(Slot) || event.size < sizeof(clap_event_header_t)) return false;
  // Insert after every event at the same or an earlier time.
  std::uint32_t at = count_;
  while (at > 0 && slots_[at - 1].header.time > event.time) {
    slots_[at] = slots_[at - 1];
    --at;
  }
  std::memcpy(&slots_[at], &event, event.size);
  ++count_;
  first_ = 0;
  end_ = count_;
  cursor_ = 0;
  return true;
}

void InputEventBuffer::next_window(std::uint32_t length) {
  std::uint32_t i = cursor_;
  while (i < count_ && slots_[i].header.time < length) ++i;
  first_ = cursor_;
  end_ = i;
  cursor_ = i;
  for (std::uint32_t k = i; k < count_; ++k) slots_[k].header.time -= length;
}
std::uint32_t InputEventBuffer::list_size(const clap_input_events_t* list) {
  const auto* self = static_cast<const InputEventBuffer*>(list->ctx);
  return self->end_ - self->first_;
}

const clap_event_header_t* InputEventBuffer::list_get(const clap_input_events_t* list, std::uint32_t index) {
  const auto* self = static_cast<const InputEventBuffer*>(list->ctx);
  if (index >= self->end_ - self->first_) return nullptr;
  return &self->slots_[self->first_ + index].header;
}

}  // namespace mosswork::vst3
