/*
 * Collects one block's CLAP input events in fixed slots, sorts them by time once, and serves them
 * to the plug-in through a clap_input_events_t whose callbacks find the buffer through ctx. push
 * copies each event in arrival order and marks the sort stale; seal, or the first at or
 * next_window after a push, builds 64-bit keys and sorts them. next_window then narrows the
 * visible range piece by piece, rewriting event times relative to each piece. Only clear resets
 * the count, so it must run between blocks.
 */
#include "clap-vst3/event_buffer.h"

#include <algorithm>
#include <cstring>

namespace mosswork::vst3 {

namespace {

// Only core-space note-offs, chokes and MIDI note-offs count; a MIDI note-on with velocity 0
// (data[2] == 0) counts as a note-off too.
bool is_release(const clap_event_header_t& event) {
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
  if (event.type == CLAP_EVENT_NOTE_OFF || event.type == CLAP_EVENT_NOTE_CHOKE) return true;
  // The size check comes before the cast, so a short MIDI event is never read past its end.
  if (event.type == CLAP_EVENT_MIDI && event.size >= sizeof(clap_event_midi_t)) {
    const auto& midi = reinterpret_cast<const clap_event_midi_t&>(event);
    const unsigned status = midi.data[0] & 0xF0u;
    return status == 0x80 || (status == 0x90 && midi.data[2] == 0);
  }
  return false;
}

// Key halves: slot index in the low 32 bits, block time in the high 32 bits.
std::uint32_t slot_of(std::uint64_t key) { return static_cast<std::uint32_t>(key & 0xFFFFFFFFu); }
std::uint32_t time_of(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }

}  // namespace

bool InputEventBuffer::push(const clap_event_header_t& event) {
  // An event larger than any Slot member, or smaller than its header, cannot be copied whole and
  // is dropped.
  if (event.size > sizeof(Slot) || event.size < sizeof(clap_event_header_t)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::uint32_t at = count_;
  if (count_ == CAPACITY) {
    // Full: a release replaces the newest event that is not one.
    if (!is_release(event)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    at = CAPACITY;
    while (at > 0 && is_release(slots_[at - 1].header)) --at;
    if (at == 0) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    --at;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    // Keep the slots in arrival order: close the gap, the release goes last.
    std::memmove(&slots_[at], &slots_[at + 1], sizeof(Slot) * (CAPACITY - 1 - at));
    at = CAPACITY - 1;
  } else {
    ++count_;
  }
  std::memcpy(&slots_[at], &event, event.size);
  sorted_ = false;
  // An empty view until the next seal, so the plug-in never reads the stale sort.
  first_ = end_ = 0;
  return true;
}

void InputEventBuffer::seal() {
  // Time in the high half sorts first; equal times then fall back to slot index, which is arrival
  // order.
  for (std::uint32_t i = 0; i < count_; ++i) order_[i] = (std::uint64_t{slots_[i].header.time} << 32) | i;
  std::sort(order_.begin(), order_.begin() + count_);
  sorted_ = true;
  first_ = 0;
  end_ = count_;
  cursor_ = 0;
  window_start_ = 0;
}

const clap_event_header_t& InputEventBuffer::at(std::uint32_t i) {
  if (!sorted_) seal();
  return slots_[slot_of(order_[i])].header;
}

void InputEventBuffer::next_window(std::uint32_t length) {
  if (!sorted_) seal();
  // Example: two calls of 64 frames: the first shows events at times below 64 unchanged, the
  // second those below 128, with an event at 100 rewritten to 36.
  const std::uint64_t end_time = std::uint64_t{window_start_} + length;
  std::uint32_t i = cursor_;
  while (i < count_ && time_of(order_[i]) < end_time) {
    slots_[slot_of(order_[i])].header.time = time_of(order_[i]) - window_start_;
    ++i;
  }
  first_ = cursor_;
  end_ = i;
  cursor_ = i;
  // Clamped so a very long block cannot wrap window_start_ back towards zero.
  window_start_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_time, UINT32_MAX));
}

std::uint32_t InputEventBuffer::list_size(const clap_input_events_t* list) {
  const auto* self = static_cast<const InputEventBuffer*>(list->ctx);
  return self->end_ - self->first_;
}

const clap_event_header_t* InputEventBuffer::list_get(const clap_input_events_t* list, std::uint32_t index) {
  auto* self = static_cast<InputEventBuffer*>(list->ctx);
  // Indexes past the current window answer null.
  if (index >= self->end_ - self->first_) return nullptr;
  return &self->slots_[slot_of(self->order_[self->first_ + index])].header;
}

}  // namespace mosswork::vst3
