/* The plug-in factory, answered by clap_plugin_entry.get_factory(CLAP_PLUGIN_FACTORY_ID). */
#pragma once

#include "abi.h"
#include "host.h"
#include "plugin.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

typedef struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const struct clap_plugin_factory *factory);
  const clap_plugin_descriptor_t *(*get_plugin_descriptor)(const struct clap_plugin_factory *factory,
                                                           uint32_t index);
  const clap_plugin_t *(*create_plugin)(const struct clap_plugin_factory *factory, const clap_host_t *host,
                                        const char *plugin_id);
} clap_plugin_factory_t;

CLAP_ABI_SIZE(clap_plugin_factory_t, 24);
CLAP_ABI_OFFSET(clap_plugin_factory_t, get_plugin_descriptor, 8);
CLAP_ABI_OFFSET(clap_plugin_factory_t, create_plugin, 16);

CLAP_ABI_EXTERN_C_END
