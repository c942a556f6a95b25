/* Byte streams the host hands to the plug-in for saving and loading state. */
#pragma once

#include "abi.h"

CLAP_ABI_EXTERN_C_BEGIN

/* read answers the number of bytes read: 0 at the end of the stream, -1 on error. */
typedef struct clap_istream {
  void *ctx;
  int64_t (*read)(const struct clap_istream *stream, void *buffer, uint64_t size);
} clap_istream_t;

/* write answers the number of bytes written (it may be fewer than asked), -1 on error. */
typedef struct clap_ostream {
  void *ctx;
  int64_t (*write)(const struct clap_ostream *stream, const void *buffer, uint64_t size);
} clap_ostream_t;

CLAP_ABI_SIZE(clap_istream_t, 16);
CLAP_ABI_OFFSET(clap_istream_t, read, 8);
CLAP_ABI_SIZE(clap_ostream_t, 16);
CLAP_ABI_OFFSET(clap_ostream_t, write, 8);

CLAP_ABI_EXTERN_C_END
