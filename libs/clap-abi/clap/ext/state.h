/* Saving and loading the plug-in's state (clap.state). */
#pragma once

#include "../host.h"
#include "../plugin.h"
#include "../stream.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_STATE "clap.state"

typedef struct clap_plugin_state {
  bool (*save)(const clap_plugin_t *plugin, const clap_ostream_t *stream);
  bool (*load)(const clap_plugin_t *plugin, const clap_istream_t *stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
  void (*mark_dirty)(const clap_host_t *host);
} clap_host_state_t;

CLAP_ABI_SIZE(clap_plugin_state_t, 16);
CLAP_ABI_OFFSET(clap_plugin_state_t, load, 8);
CLAP_ABI_SIZE(clap_host_state_t, 8);

CLAP_ABI_EXTERN_C_END
