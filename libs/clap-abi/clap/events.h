/* Events exchanged during processing: the common header, note, note expression,
 * parameter value/modulation/gesture, transport and the three MIDI forms, and the
 * input and output event lists. */
#pragma once

#include "abi.h"

CLAP_ABI_EXTERN_C_BEGIN

typedef struct clap_event_header {
  /* Total bytes of the event, header included, so code holding only a header pointer knows how far
     the event extends; a note event carries 40 here, per the size check below. */
  uint32_t size;     /* size of the whole event, header included */
  /* The input list is sorted by this offset, so a block can be rendered in slices by consuming
     events in order up to each time. */
  uint32_t time;     /* sample offset inside the block */
  /* Check this before reading type, because the type numbers below are defined only within space
     0. */
  uint16_t space_id; /* CLAP_CORE_EVENT_SPACE_ID for the events below */
  uint16_t type;     /* one of the CLAP_EVENT_* values */
  uint32_t flags;    /* clap_event_flags */
} clap_event_header_t;

#define CLAP_CORE_EVENT_SPACE_ID 0

/* Bits for header.flags; they combine with bitwise OR. */
enum clap_event_flags {
  CLAP_EVENT_IS_LIVE = 1 << 0,
  CLAP_EVENT_DONT_RECORD = 1 << 1,
};

/* A reader switches on header.type and then casts the header pointer to the matching struct, which
   works because every event struct starts with its header at offset 0. */
enum {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

/* Note on, off, choke and end. -1 in note_id, port_index, channel or key is a wildcard. */
typedef struct clap_event_note {
  clap_event_header_t header;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity; /* 0..1 */
} clap_event_note_t;

/* Identifiers for expression_id below; the range in each comment applies to the event's value
   field. */
enum {
  CLAP_NOTE_EXPRESSION_VOLUME = 0,     /* x >= 0, linear gain, 0..4 */
  CLAP_NOTE_EXPRESSION_PAN = 1,        /* 0 left, 0.5 centre, 1 right */
  CLAP_NOTE_EXPRESSION_TUNING = 2,     /* semitones, -120..120 */
  CLAP_NOTE_EXPRESSION_VIBRATO = 3,    /* 0..1 */
  CLAP_NOTE_EXPRESSION_EXPRESSION = 4, /* 0..1 */
  CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5, /* 0..1 */
  CLAP_NOTE_EXPRESSION_PRESSURE = 6,   /* 0..1 */
};
/* A fixed-width typedef instead of the enum keeps the field at exactly 4 bytes, because an enum's
   underlying type is left to the compiler. */
typedef int32_t clap_note_expression;

typedef struct clap_event_note_expression {
  clap_event_header_t header;
  clap_note_expression expression_id;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  /* Read against expression_id; for TUNING a value of 2.0 means two semitones up. */
  double value;
} clap_event_note_expression_t;

/* param_id ends at byte 20, but the pointer after it needs 8-byte alignment, so cookie sits at 24
   and the struct grows to 56. */
typedef struct clap_event_param_value {
  clap_event_header_t header;
  clap_id param_id;
  void *cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
} clap_event_param_value_t;

/* Same layout as clap_event_param_value, with amount in place of value. */
typedef struct clap_event_param_mod {
  clap_event_header_t header;
  clap_id param_id;
  void *cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double amount;
} clap_event_param_mod_t;

/* Gesture begin and end. */
typedef struct clap_event_param_gesture {
  clap_event_header_t header;
  clap_id param_id;
} clap_event_param_gesture_t;

/* Bits for clap_event_transport.flags, which is separate from header.flags. */
enum clap_transport_flags {
  CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
  CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
  CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
  CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
  CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
  CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
  CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
  CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

/* Fixed-point times: value / factor gives beats or seconds. */
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
/* 1LL makes the shift happen in long long; 1 << 31 in a 32-bit int would overflow. */
#define CLAP_BEATTIME_FACTOR (1LL << 31)
#define CLAP_SECTIME_FACTOR (1LL << 31)

typedef struct clap_event_transport {
  clap_event_header_t header;
  uint32_t flags;
  clap_beattime song_pos_beats;
  clap_sectime song_pos_seconds;
  double tempo;     /* beats per minute */
  double tempo_inc; /* tempo increment per sample */
  clap_beattime loop_start_beats;
  clap_beattime loop_end_beats;
  clap_sectime loop_start_seconds;
  clap_sectime loop_end_seconds;
  clap_beattime bar_start;
  int32_t bar_number;
  /* A 6/8 signature is stored as tsig_num 6 and tsig_denom 8. */
  uint16_t tsig_num;
  uint16_t tsig_denom;
} clap_event_transport_t;

/* The three bytes start at offset 18, and alignment pads the struct out to 24. */
typedef struct clap_event_midi {
  clap_event_header_t header;
  uint16_t port_index;
  uint8_t data[3];
} clap_event_midi_t;

/* Only the pointer and length sit in the event, so copying the struct copies the pointer and not
   the bytes it points to. */
typedef struct clap_event_midi_sysex {
  clap_event_header_t header;
  uint16_t port_index;
  const uint8_t *buffer;
  uint32_t size;
} clap_event_midi_sysex_t;

/* Four 32-bit words at offset 20; the total is 36 bytes, with no trailing padding. */
typedef struct clap_event_midi2 {
  clap_event_header_t header;
  uint16_t port_index;
  uint32_t data[4];
} clap_event_midi2_t;

/* Events the host gives the plug-in, sorted by time. */
typedef struct clap_input_events {
  /* Every callback receives the list itself, which is how an implementation reaches this context
     pointer. */
  void *ctx;
  uint32_t (*size)(const struct clap_input_events *list);
  /* Valid indices run from 0 to size() − 1, in ascending time order. */
  const clap_event_header_t *(*get)(const struct clap_input_events *list, uint32_t index);
} clap_input_events_t;

/* Events the plug-in gives the host; try_push copies the event and answers false when full. */
typedef struct clap_output_events {
  void *ctx;
  /* A false return means the event was not taken, so the caller must handle that event itself. */
  bool (*try_push)(const struct clap_output_events *list, const clap_event_header_t *event);
} clap_output_events_t;

/* These checks compile only on x86-64; on other targets they expand to nothing. */
CLAP_ABI_SIZE(clap_event_header_t, 16);
CLAP_ABI_OFFSET(clap_event_header_t, time, 4);
CLAP_ABI_OFFSET(clap_event_header_t, space_id, 8);
CLAP_ABI_OFFSET(clap_event_header_t, type, 10);
CLAP_ABI_OFFSET(clap_event_header_t, flags, 12);

CLAP_ABI_SIZE(clap_event_note_t, 40);
CLAP_ABI_OFFSET(clap_event_note_t, note_id, 16);
CLAP_ABI_OFFSET(clap_event_note_t, port_index, 20);
CLAP_ABI_OFFSET(clap_event_note_t, channel, 22);
CLAP_ABI_OFFSET(clap_event_note_t, key, 24);
CLAP_ABI_OFFSET(clap_event_note_t, velocity, 32);

CLAP_ABI_SIZE(clap_event_note_expression_t, 40);
CLAP_ABI_OFFSET(clap_event_note_expression_t, expression_id, 16);
CLAP_ABI_OFFSET(clap_event_note_expression_t, note_id, 20);
CLAP_ABI_OFFSET(clap_event_note_expression_t, port_index, 24);
CLAP_ABI_OFFSET(clap_event_note_expression_t, channel, 26);
CLAP_ABI_OFFSET(clap_event_note_expression_t, key, 28);
CLAP_ABI_OFFSET(clap_event_note_expression_t, value, 32);

CLAP_ABI_SIZE(clap_event_param_value_t, 56);
CLAP_ABI_OFFSET(clap_event_param_value_t, param_id, 16);
CLAP_ABI_OFFSET(clap_event_param_value_t, cookie, 24);
CLAP_ABI_OFFSET(clap_event_param_value_t, note_id, 32);
CLAP_ABI_OFFSET(clap_event_param_value_t, port_index, 36);
CLAP_ABI_OFFSET(clap_event_param_value_t, channel, 38);
CLAP_ABI_OFFSET(clap_event_param_value_t, key, 40);
CLAP_ABI_OFFSET(clap_event_param_value_t, value, 48);

CLAP_ABI_SIZE(clap_event_param_mod_t, 56);
CLAP_ABI_OFFSET(clap_event_param_mod_t, param_id, 16);
CLAP_ABI_OFFSET(clap_event_param_mod_t, cookie, 24);
CLAP_ABI_OFFSET(clap_event_param_mod_t, note_id, 32);
CLAP_ABI_OFFSET(clap_event_param_mod_t, key, 40);
CLAP_ABI_OFFSET(clap_event_param_mod_t, amount, 48);

CLAP_ABI_SIZE(clap_event_param_gesture_t, 20);
CLAP_ABI_OFFSET(clap_event_param_gesture_t, param_id, 16);

CLAP_ABI_SIZE(clap_event_transport_t, 104);
CLAP_ABI_OFFSET(clap_event_transport_t, flags, 16);
CLAP_ABI_OFFSET(clap_event_transport_t, song_pos_beats, 24);
CLAP_ABI_OFFSET(clap_event_transport_t, song_pos_seconds, 32);
CLAP_ABI_OFFSET(clap_event_transport_t, tempo, 40);
CLAP_ABI_OFFSET(clap_event_transport_t, tempo_inc, 48);
CLAP_ABI_OFFSET(clap_event_transport_t, loop_start_beats, 56);
CLAP_ABI_OFFSET(clap_event_transport_t, loop_end_beats, 64);
CLAP_ABI_OFFSET(clap_event_transport_t, loop_start_seconds, 72);
CLAP_ABI_OFFSET(clap_event_transport_t, loop_end_seconds, 80);
CLAP_ABI_OFFSET(clap_event_transport_t, bar_start, 88);
CLAP_ABI_OFFSET(clap_event_transport_t, bar_number, 96);
CLAP_ABI_OFFSET(clap_event_transport_t, tsig_num, 100);
CLAP_ABI_OFFSET(clap_event_transport_t, tsig_denom, 102);

CLAP_ABI_SIZE(clap_event_midi_t, 24);
CLAP_ABI_OFFSET(clap_event_midi_t, port_index, 16);
CLAP_ABI_OFFSET(clap_event_midi_t, data, 18);

CLAP_ABI_SIZE(clap_event_midi_sysex_t, 40);
CLAP_ABI_OFFSET(clap_event_midi_sysex_t, port_index, 16);
CLAP_ABI_OFFSET(clap_event_midi_sysex_t, buffer, 24);
CLAP_ABI_OFFSET(clap_event_midi_sysex_t, size, 32);

CLAP_ABI_SIZE(clap_event_midi2_t, 36);
CLAP_ABI_OFFSET(clap_event_midi2_t, port_index, 16);
CLAP_ABI_OFFSET(clap_event_midi2_t, data, 20);

CLAP_ABI_SIZE(clap_input_events_t, 24);
CLAP_ABI_OFFSET(clap_input_events_t, size, 8);
CLAP_ABI_OFFSET(clap_input_events_t, get, 16);
CLAP_ABI_SIZE(clap_output_events_t, 16);
CLAP_ABI_OFFSET(clap_output_events_t, try_push, 8);

CLAP_ABI_EXTERN_C_END
