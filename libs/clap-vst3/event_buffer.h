#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "clap-abi/clap/events.h"

namespace mosswork::vst3 {

// A fixed-capacity list of CLAP events for one block, handed to the plug-in
// in time order (events of equal time keep their order of arrival), with no
// allocation: what the layer hands the plug-in as its input events.
//
// Events are appended as they come and sorted once per block (O(n log n)).
// A full buffer never drops a release: a note-off or choke takes the place of
// the newest event that is not one; what is dropped is counted.
class InputEventBuffer {
 public:
  static constexpr std::uint32_t CAPACITY = 2048;

  void clear() {
    count_ = 0;
    sorted_ = true;
    first_ = 0;
    end_ = 0;
    cursor_ = 0;
    window_start_ = 0;
  }
  // Copies the event in. False when it was dropped (too large, or the buffer
  // is full of events it may not replace).
  bool push(const clap_event_header_t& event);
  // Puts the pushed events in time order and shows all of them to the plug-in.
  void seal();
  std::uint32_t size() const { return count_; }
  // The i-th event in time order.
  const clap_event_header_t& at(std::uint32_t i);

  // Splits the block into consecutive pieces when a host block is longer than
  // the plug-in's maximum: each call narrows the view to the events of the
  // next `length` frames, with times relative to the piece's start.
  void next_window(std::uint32_t length);
  const clap_input_events_t* input_events() const { return &list_; }

  // Events dropped since the last call (read on the main thread).
  std::uint32_t take_dropped() { return dropped_.exchange(0, std::memory_order_relaxed); }

 private:
  union Slot {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_param_value_t param_value;
    clap_event_midi_t midi;
  };
  static std::uint32_t list_size(const clap_input_events_t* list);
  static const clap_event_header_t* list_get(const clap_input_events_t* list, std::uint32_t index);

  std::array<Slot, CAPACITY> slots_{};
  // Sort keys: the event's block time in the high half, its slot in the low
  // half; slots are filled in arrival order, so sorting the keys is stable.
  std::array<std::uint64_t, CAPACITY> order_{};
  std::uint32_t count_ = 0;
  bool sorted_ = true;
  std::uint32_t first_ = 0;  // the view the plug-in sees: order_[first_, end_)
  std::uint32_t end_ = 0;
  std::uint32_t cursor_ = 0;        // where the next window starts
  std::uint32_t window_start_ = 0;  // block time of the next window's first frame
  std::atomic<std::uint32_t> dropped_{0};
  clap_input_events_t list_{this, &InputEventBuffer::list_size, &InputEventBuffer::list_get};
};

}  // namespace mosswork::vst3
