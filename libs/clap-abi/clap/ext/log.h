/* The host's log (clap.log). */
#pragma once

#include "../host.h"

CLAP_ABI_EXTERN_C_BEGIN

#define CLAP_EXT_LOG "clap.log"

enum {
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
/* A fixed-width typedef, so the severity argument is exactly 4 bytes whatever size the compiler
   picks for the enum. */
typedef int32_t clap_log_severity;

typedef struct clap_host_log {
  /* severity takes one of the values above, and msg is a NUL-terminated C string. */
  void (*log)(const clap_host_t *host, clap_log_severity severity, const char *msg);
} clap_host_log_t;

CLAP_ABI_SIZE(clap_host_log_t, 8);

CLAP_ABI_EXTERN_C_END
