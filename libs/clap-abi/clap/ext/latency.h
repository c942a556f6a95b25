/* Latency report (clap.latency). */
#pragma once

#include "../host.h"
#include "../plugin.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_LATENCY "clap.latency"

typedef struct clap_plugin_latency {
  /* Each table holds a single function pointer, which keeps both structs at 8 bytes, as checked
     below. */
  uint32_t (*get)(const clap_plugin_t *plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
  void (*changed)(const clap_host_t *host);
} clap_host_latency_t;

CLAP_ABI_SIZE(clap_plugin_latency_t, 8);
CLAP_ABI_SIZE(clap_host_latency_t, 8);

CLAP_ABI_EXTERN_C_END
