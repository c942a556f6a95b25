/*
 * Tests that ClapEditSink turns gesture begin, value and gesture end calls into CLAP core events
 * pushed onto the host's output list. RecordingList stands in for that list: it copies each pushed
 * event's bytes so the test can read them back as typed structs, or refuses every push and counts
 * the refusals. The second test checks that refused pushes and a null list are both tolerated.
 */
#include "mosswork-clap/edit_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mosswork {
namespace {

// A host output list that keeps each pushed event's bytes, or refuses them all.
struct RecordingList {
  // The list's ctx points back at this object so the static try_push can find it, so a
  // RecordingList must not be copied or moved once the sink holds &list.
  clap_output_events_t list{this, &RecordingList::try_push};
  std::vector<std::vector<std::uint8_t>> events;
  bool refuse = false;
  int refused = 0;

  static bool try_push(const clap_output_events_t* l, const clap_event_header_t* e) {
    auto* self = static_cast<RecordingList*>(l->ctx);
    if (self->refuse) {
      ++self->refused;
      return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
    // Exactly e->size bytes are copied, so the stored length is the size the sink declared in the
    // header, which at() then checks.
    self->events.emplace_back(bytes, bytes + e->size);
    return true;
  }
  template <typename Event>
  Event at(std::size_t i) const {
    Event e;
    // The stored length must equal the struct's size; memcpy copies into a properly aligned struct
    // instead of casting the byte buffer.
    EXPECT_EQ(events[i].size(), sizeof e);
    std::memcpy(&e, events[i].data(), sizeof e);
    return e;
  }
};

TEST(ClapEditSink, EditsBecomeCoreEventsAtFrameZero) {
  RecordingList out;
  ClapEditSink sink(&out.list);
  sink.gesture_begin(1007);
  sink.param_value(1007, 0.25f);
  sink.gesture_end(1007);
  ASSERT_EQ(out.events.size(), 3u);

  const auto begin = out.at<clap_event_param_gesture_t>(0);
  // The declared header sizes are checked against fixed byte counts for the gesture and value
  // event structs.
  EXPECT_EQ(begin.header.size, 20u);
  EXPECT_EQ(begin.header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(begin.param_id, 1007u);

  const auto value = out.at<clap_event_param_value_t>(1);
  EXPECT_EQ(value.header.size, 56u);
  EXPECT_EQ(value.header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(value.param_id, 1007u);
  EXPECT_EQ(value.value, 0.25);
  EXPECT_EQ(value.cookie, nullptr);
  EXPECT_EQ(value.note_id, -1);
  EXPECT_EQ(value.port_index, -1);
  EXPECT_EQ(value.channel, -1);
  EXPECT_EQ(value.key, -1);

  const auto end = out.at<clap_event_param_gesture_t>(2);
  EXPECT_EQ(end.header.type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(end.param_id, 1007u);
  for (const auto& bytes : out.events) {
    clap_event_header_t header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.time, 0u);
    EXPECT_EQ(header.space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(header.flags, 0u);
  }
}

TEST(ClapEditSink, ARefusedPushOrAMissingListIsIgnored) {
  RecordingList out;
  out.refuse = true;
  ClapEditSink refusing(&out.list);
  refusing.gesture_begin(3);
  refusing.param_value(3, 2.0f);
  // Both refused pushes are counted; the null-list sink is expected only to return from each call.
  EXPECT_EQ(out.refused, 2);
  ClapEditSink none(nullptr);  // no output list at all
  none.param_value(3, 1.0f);
  none.gesture_end(3);
}

}  // namespace
}  // namespace mosswork
