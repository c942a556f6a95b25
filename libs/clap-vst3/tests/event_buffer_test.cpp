/*
 * Tests for the input event buffer. Events pushed out of order come back sorted by time, and
 * events with equal times keep the order they arrived in. When the buffer is full, note offs and
 * chokes still get in by displacing other events. The buffer counts every refused or displaced
 * event, and take_dropped reports that count.
 */
#include "clap-vst3/event_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace mosswork::vst3 {
namespace {

// Builds a note event for the core event space with channel 0 and a note_id of -1. Every field the
// tests don't read is zeroed.
clap_event_note_t note(uint16_t type, uint32_t time, int16_t key) {
  clap_event_note_t e{};
  e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.key = key;
  e.channel = 0;
  e.note_id = -1;
  return e;
}

// Builds a parameter value event. Only its time and param_id matter to these tests, and its value
// stays 0.
clap_event_param_value_t param(uint32_t time, clap_id id) {
  clap_event_param_value_t e{};
  e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  return e;
}

// Reads the key back through the header reference. This works only because push stores the whole
// event that header.size describes, not just the header.
int key_at(InputEventBuffer& buffer, uint32_t i) {
  return reinterpret_cast<const clap_event_note_t&>(buffer.at(i)).key;
}

// The six notes carry keys 0 to 5. Sorting them stably by time gives time 0 (key 3), then time 1
// (keys 1 and 4), then time 5 (keys 0, 2 and 5), so the expected result is 3,1,4,0,2,5.
TEST(InputEventBuffer, EventsComeOutInTimeOrderAndEqualTimesKeepTheirArrivalOrder) {
  InputEventBuffer buffer;
  const uint32_t times[] = {5, 1, 5, 0, 1, 5};
  for (int16_t i = 0; i < 6; ++i) buffer.push(note(CLAP_EVENT_NOTE_ON, times[i], i).header);
  ASSERT_EQ(buffer.size(), 6u);
  std::vector<int> keys;
  for (uint32_t i = 0; i < 6; ++i) keys.push_back(key_at(buffer, i));
  EXPECT_EQ(keys, (std::vector<int>{3, 1, 4, 0, 2, 5}));
}

TEST(InputEventBuffer, AFullBufferKeepsEveryReleaseAndDropsOtherEventsInstead) {
  auto buffer = std::make_unique<InputEventBuffer>();
  // Fills every slot with parameter changes at times 0 to 63. This leaves later-time events for
  // the two releases to displace.
  for (uint32_t i = 0; i < InputEventBuffer::CAPACITY; ++i) ASSERT_TRUE(buffer->push(param(i % 64, i).header));
  EXPECT_FALSE(buffer->push(param(0, 99999).header)) << "a parameter change does not fit";
  EXPECT_FALSE(buffer->push(note(CLAP_EVENT_NOTE_ON, 0, 60).header)) << "nor a note on";
  ASSERT_TRUE(buffer->push(note(CLAP_EVENT_NOTE_OFF, 3, 60).header)) << "a note off always does";
  ASSERT_TRUE(buffer->push(note(CLAP_EVENT_NOTE_CHOKE, 63, 61).header));
  EXPECT_EQ(buffer->size(), InputEventBuffer::CAPACITY);
  int releases = 0;
  for (uint32_t i = 0; i < buffer->size(); ++i) {
    const clap_event_header_t& e = buffer->at(i);
    if (e.type == CLAP_EVENT_NOTE_OFF) {
      EXPECT_EQ(e.time, 3u);
      ++releases;
    }
    if (e.type == CLAP_EVENT_NOTE_CHOKE) ++releases;
    if (i > 0) {
      EXPECT_GE(e.time, buffer->at(i - 1).time) << i;
    }
  }
  EXPECT_EQ(releases, 2);
  // The buffer refused two events and displaced two parameter changes to make room for the
  // releases, so it reports 4 drops.
  EXPECT_EQ(buffer->take_dropped(), 4u) << "two refused, two replaced";
}

}  // namespace
}  // namespace mosswork::vst3
