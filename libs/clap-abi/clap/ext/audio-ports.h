/* Audio ports (clap.audio-ports). */
#pragma once

#include "../host.h"
#include "../plugin.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"

#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

enum {
  /* Bits for clap_audio_port_info.flags; they combine with bitwise OR. */
  CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  /* Null leaves the port's channel layout untyped. */
  const char *port_type;  /* CLAP_PORT_MONO, CLAP_PORT_STEREO or null */
  clap_id in_place_pair;  /* CLAP_INVALID_ID when none */
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
  /* is_input selects which direction is counted, and the same flag must be passed to get. */
  uint32_t (*count)(const clap_plugin_t *plugin, bool is_input);
  /* Fills info for an index from 0 to count − 1 and returns whether it did. */
  bool (*get)(const clap_plugin_t *plugin, uint32_t index, bool is_input, clap_audio_port_info_t *info);
} clap_plugin_audio_ports_t;

enum {
  /* Rescan bits that combine into the flags argument of rescan; ask is_rescan_flag_supported
     before sending one. */
  CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
  CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
  CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
  CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
  CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
  CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
};

typedef struct clap_host_audio_ports {
  bool (*is_rescan_flag_supported)(const clap_host_t *host, uint32_t flag);
  void (*rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_audio_ports_t;

/* name occupies bytes 4 to 260; the port_type pointer needs 8-byte alignment, which leaves four
   padding bytes after channel_count. */
CLAP_ABI_SIZE(clap_audio_port_info_t, 288);
CLAP_ABI_OFFSET(clap_audio_port_info_t, name, 4);
CLAP_ABI_OFFSET(clap_audio_port_info_t, flags, 260);
CLAP_ABI_OFFSET(clap_audio_port_info_t, channel_count, 264);
CLAP_ABI_OFFSET(clap_audio_port_info_t, port_type, 272);
CLAP_ABI_OFFSET(clap_audio_port_info_t, in_place_pair, 280);
CLAP_ABI_SIZE(clap_plugin_audio_ports_t, 16);
CLAP_ABI_OFFSET(clap_plugin_audio_ports_t, get, 8);
CLAP_ABI_SIZE(clap_host_audio_ports_t, 16);

CLAP_ABI_EXTERN_C_END
