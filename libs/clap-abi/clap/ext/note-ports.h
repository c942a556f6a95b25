/* Note ports (clap.note-ports). */
#pragma once

#include "../host.h"
#include "../plugin.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_NOTE_PORTS "clap.note-ports"

enum clap_note_dialect {
  /* Single-bit dialect values, so several can be ORed into one mask. */
  CLAP_NOTE_DIALECT_CLAP = 1 << 0,
  CLAP_NOTE_DIALECT_MIDI = 1 << 1,
  CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
  CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info {
  clap_id id;
  /* A mask of dialect bits; preferred_dialect names a single one of them. */
  uint32_t supported_dialects;
  uint32_t preferred_dialect;
  /* Every field before name is 4 bytes wide, so name starts at byte 12 with no padding and the
     struct ends at 12 + 256 = 268. */
  char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
  uint32_t (*count)(const clap_plugin_t *plugin, bool is_input);
  /* is_input selects the direction, and index runs from 0 to count − 1 for that same direction. */
  bool (*get)(const clap_plugin_t *plugin, uint32_t index, bool is_input, clap_note_port_info_t *info);
} clap_plugin_note_ports_t;

enum {
  /* Bits for the flags argument of rescan; they combine with bitwise OR. */
  CLAP_NOTE_PORTS_RESCAN_ALL = 1 << 0,
  CLAP_NOTE_PORTS_RESCAN_NAMES = 1 << 1,
};

typedef struct clap_host_note_ports {
  uint32_t (*supported_dialects)(const clap_host_t *host);
  void (*rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_note_ports_t;

CLAP_ABI_SIZE(clap_note_port_info_t, 268);
CLAP_ABI_OFFSET(clap_note_port_info_t, supported_dialects, 4);
CLAP_ABI_OFFSET(clap_note_port_info_t, preferred_dialect, 8);
CLAP_ABI_OFFSET(clap_note_port_info_t, name, 12);
CLAP_ABI_SIZE(clap_plugin_note_ports_t, 16);
CLAP_ABI_OFFSET(clap_plugin_note_ports_t, get, 8);
CLAP_ABI_SIZE(clap_host_note_ports_t, 16);

CLAP_ABI_EXTERN_C_END
