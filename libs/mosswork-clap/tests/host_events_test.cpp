/*
 * Tests how raw MIDI bytes and CLAP note events become EngineEvent values, and how a host
 * transport is read into Transport. Most checks are tables of cases, each comparing the event
 * kind, the bytes b1 to b3 and the float value, with the status byte or channel and key streamed
 * into the failure message.
 */
#include "mosswork-clap/host_events.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mosswork-clap/testing/events.h"

namespace mosswork {
namespace {

using clap_testing::param_event;

TEST(DecodeMidi, ShortMessages) {
  struct Case {
    std::uint8_t status, d1, d2;
    EventKind kind;
    std::uint8_t b1, b2, b3;
    float value;
  };
  // Note-on with velocity 0 becomes note_off; the status's low nibble is the channel (0x93 gives
  // 3) and velocity 127 gives 1.0. For 0x81, 0xBC masks to 60 and 0xFF to 127. Pitch bend keeps
  // its two raw data bytes in b2 and b3, with centre 0x00 0x40 as 0.0, the top as exactly 1.0 and
  // the bottom as -1.0.
  const Case cases[] = {
      {0x90, 0x3C, 0x00, EventKind::note_off, 0, 60, 0, 0.0f},
      {0x93, 0x3C, 127, EventKind::note_on, 3, 60, 0, 1.0f},
      {0x81, 0xBC, 0xFF, EventKind::note_off, 1, 60, 0, 1.0f},  // data bytes masked to 7 bits
      {0xE0, 0x00, 0x40, EventKind::pitch_bend, 0, 0x00, 0x40, 0.0f},
      {0xE0, 0x7F, 0x7F, EventKind::pitch_bend, 0, 0x7F, 0x7F, 1.0f},
      {0xE0, 0x00, 0x00, EventKind::pitch_bend, 0, 0x00, 0x00, -1.0f},
  };
  for (const Case& c : cases) {
    const EngineEvent e = decode_midi(c.status, c.d1, c.d2);
    EXPECT_EQ(e.kind, c.kind) << int(c.status);
    EXPECT_EQ(e.b1, c.b1) << int(c.status);
    EXPECT_EQ(e.b2, c.b2) << int(c.status);
    EXPECT_EQ(e.b3, c.b3) << int(c.status);
    EXPECT_EQ(e.value, c.value) << int(c.status);
  }
  // Other channel messages pass through as midi with the whole status byte in b1 and only its
  // upper nibble in status; a byte below 0x80 gives none.
  const EngineEvent cc = decode_midi(0xB2, 64, 127);
  EXPECT_EQ(cc.kind, EventKind::midi);
  EXPECT_EQ(cc.b1, 0xB2);
  EXPECT_EQ(cc.b2, 64);
  EXPECT_EQ(cc.b3, 127);
  EXPECT_EQ(cc.status, 0xB0u);
  EXPECT_EQ(decode_midi(0x7F, 1, 2).kind, EventKind::none);
}

using clap_testing::note;

TEST(ConvertEvent, NotesAreCheckedAndVelocityLimited) {
  // Velocity 1.7 is clamped to 1.0, the channel lands in b1 and the key in b2. Unlike MIDI, a CLAP
  // note-on with velocity 0 stays note_on, and a NaN velocity becomes 0.
  EngineEvent e = convert_event(note(CLAP_EVENT_NOTE_ON, 0, 2, 69, 1.7).header);
  EXPECT_EQ(e.kind, EventKind::note_on);
  EXPECT_EQ(e.b1, 2);
  EXPECT_EQ(e.b2, 69);
  EXPECT_EQ(e.value, 1.0f);
  EXPECT_EQ(convert_event(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.0).header).kind, EventKind::note_on);
  EXPECT_EQ(convert_event(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, std::nan("")).header).value, 0.0f);
  // Dropped: note-on with channel or key -1, key 128, port 1, note-off with channel 16 or key -2,
  // and note-end events; a parameter event is dropped too.
  for (const auto& dropped : {note(CLAP_EVENT_NOTE_ON, 0, -1, 60, 1.0), note(CLAP_EVENT_NOTE_ON, 0, 0, -1, 1.0),
                              note(CLAP_EVENT_NOTE_ON, 0, 0, 128, 1.0), note(CLAP_EVENT_NOTE_ON, 1, 0, 60, 1.0),
                              note(CLAP_EVENT_NOTE_OFF, 0, 16, 60, 1.0), note(CLAP_EVENT_NOTE_OFF, 0, 0, -2, 1.0),
                              note(CLAP_EVENT_NOTE_END, 0, 0, 60, 1.0)}) {
    EXPECT_EQ(convert_event(dropped.header).kind, EventKind::none);
  }
  EXPECT_EQ(convert_event(param_event(4, 1.0).header).kind, EventKind::none);
}

TEST(ConvertEvent, NoteOffsAndChokesTakeMinusOneAsEveryChannelOrKey) {
  struct Case {
    std::uint16_t type;
    std::int16_t port, channel, key;
    EventKind kind;
    std::uint8_t b1, b2;
  };
  // For note-off and choke, -1 in channel or key becomes ANY_NOTE in b1 or b2, and port -1 is
  // accepted.
  const Case cases[] = {
      {CLAP_EVENT_NOTE_OFF, -1, -1, -1, EventKind::note_off, ANY_NOTE, ANY_NOTE},
      {CLAP_EVENT_NOTE_OFF, 0, 3, -1, EventKind::note_off, 3, ANY_NOTE},
      {CLAP_EVENT_NOTE_OFF, 0, -1, 60, EventKind::note_off, ANY_NOTE, 60},
      {CLAP_EVENT_NOTE_CHOKE, 0, 2, 61, EventKind::note_choke, 2, 61},
      {CLAP_EVENT_NOTE_CHOKE, -1, -1, -1, EventKind::note_choke, ANY_NOTE, ANY_NOTE},
  };
  for (const Case& c : cases) {
    const EngineEvent e = convert_event(note(c.type, c.port, c.channel, c.key, 0.5).header);
    EXPECT_EQ(e.kind, c.kind) << c.channel << " " << c.key;
    EXPECT_EQ(e.b1, c.b1) << c.channel << " " << c.key;
    EXPECT_EQ(e.b2, c.b2) << c.channel << " " << c.key;
  }
}

// A null transport gives no tempo. Tempo and beats appear only when their flags are set; beats are
// divided by CLAP_BEATTIME_FACTOR, so three factors read as 3.0. A NaN tempo stays absent even
// with its flag set.
TEST(ReadTransport, WhatTheHostLeavesOutStaysAbsent) {
  EXPECT_FALSE(read_transport(nullptr).tempo.has_value());
  clap_event_transport_t t{};
  t.flags = CLAP_TRANSPORT_IS_PLAYING;
  t.tempo = 140.0;
  t.song_pos_beats = CLAP_BEATTIME_FACTOR * 3;
  Transport read = read_transport(&t);
  EXPECT_TRUE(read.playing);
  EXPECT_FALSE(read.tempo.has_value()) << "no tempo flag";
  EXPECT_FALSE(read.beats.has_value()) << "no beats timeline flag";
  t.flags |= CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
  read = read_transport(&t);
  EXPECT_EQ(read.tempo, 140.0);
  EXPECT_EQ(read.beats, 3.0);
  t.tempo = std::nan("");
  EXPECT_FALSE(read_transport(&t).tempo.has_value());
}

}  // namespace
}  // namespace mosswork
