/* The host's side of an instance. */
#pragma once

#include "abi.h"

CLAP_ABI_EXTERN_C_BEGIN

typedef struct clap_host {
  clap_version_t clap_version;
  void *host_data;
  const char *name;
  const char *vendor;
  const char *url;
  const char *version;
  const void *(*get_extension)(const struct clap_host *host, const char *extension_id);
  void (*request_restart)(const struct clap_host *host);
  void (*request_process)(const struct clap_host *host);
  void (*request_callback)(const struct clap_host *host);
} clap_host_t;

CLAP_ABI_SIZE(clap_host_t, 88);
CLAP_ABI_OFFSET(clap_host_t, host_data, 16);
CLAP_ABI_OFFSET(clap_host_t, name, 24);
CLAP_ABI_OFFSET(clap_host_t, vendor, 32);
CLAP_ABI_OFFSET(clap_host_t, url, 40);
CLAP_ABI_OFFSET(clap_host_t, version, 48);
CLAP_ABI_OFFSET(clap_host_t, get_extension, 56);
CLAP_ABI_OFFSET(clap_host_t, request_restart, 64);
CLAP_ABI_OFFSET(clap_host_t, request_process, 72);
CLAP_ABI_OFFSET(clap_host_t, request_callback, 80);

CLAP_ABI_EXTERN_C_END
