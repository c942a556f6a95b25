/* The module's entry record (exported as "clap_entry" by a plug-in module). */
#pragma once

#include "abi.h"

CLAP_ABI_EXTERN_C_BEGIN

typedef struct clap_plugin_entry {
  clap_version_t clap_version;
  bool (*init)(const char *plugin_path);
  void (*deinit)(void);
  const void *(*get_factory)(const char *factory_id);
} clap_plugin_entry_t;

CLAP_ABI_SIZE(clap_plugin_entry_t, 40);
CLAP_ABI_OFFSET(clap_plugin_entry_t, init, 16);
CLAP_ABI_OFFSET(clap_plugin_entry_t, deinit, 24);
CLAP_ABI_OFFSET(clap_plugin_entry_t, get_factory, 32);

CLAP_ABI_EXTERN_C_END
