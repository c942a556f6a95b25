/* Main-thread timers provided by the host (clap.timer-support). */
#pragma once

#include "../host.h"
#include "../plugin.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

typedef struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin_t *plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
  bool (*register_timer)(const clap_host_t *host, uint32_t period_ms, clap_id *timer_id);
  bool (*unregister_timer)(const clap_host_t *host, clap_id timer_id);
} clap_host_timer_support_t;

CLAP_ABI_SIZE(clap_plugin_timer_support_t, 8);
CLAP_ABI_SIZE(clap_host_timer_support_t, 16);
CLAP_ABI_OFFSET(clap_host_timer_support_t, unregister_timer, 8);

CLAP_ABI_EXTERN_C_END
