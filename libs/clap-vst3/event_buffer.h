#pragma once

#include <array>
#include <cstdint>

#include "clap-abi/clap/events.h"

namespace mosswork::vst3 {

// A fixed-capacity list of CLAP events for one block, kept in time order,
// with no allocation: what the layer hands the plug-in as its input events.
class InputEventBuffer {
 public:
  static constexpr std::uint32_t kCapacity = 2048;

  void clear() {
    count_ = 0;
    first_ = 0;
    end_ = 0;
    cursor_ = 0;
  }
  // Copies the event in, keeping time order (events of equal time keep their
  // order of arrival). False when full or the event is too large.
  bool push(const clap_event_header_t& event);
  std::uint32_t size() const { return count_; }
  const clap_event_header_t& at(std::uint32_t i) const { return slots_[i].header; }

  // Splits the block into consecutive pieces when a host block is longer than
  // the plug-in's maximum: each call narrows the view to the events of the
  // next `length` frames, with times relative to the piece's start.
  void next_window(std::uint32_t length);
  const clap_input_events_t* input_events() const { return &list_; }

 private:
  union Slot {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_param_value_t param_value;
    clap_event_midi_t midi;
  };
  static std::uint32_t list_size(const clap_input_events_t* list);
  static const clap_event_header_t* list_get(const clap_input_events_t* list, std::uint32_t index);

  std::array<Slot, kCapacity> slots_{};
  std::uint32_t count_ = 0;
  std::uint32_t first_ = 0;  // the view the plug-in sees: slots_[first_, end_)
  std::uint32_t end_ = 0;
  std::uint32_t cursor_ = 0;  // where the next window starts
  clap_input_events_t list_{this, &InputEventBuffer::list_size, &InputEventBuffer::list_get};
};

}  // namespace mosswork::vst3
