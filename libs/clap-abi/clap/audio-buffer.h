/* One audio port's channels for one block. */
#pragma once

#include "abi.h"

CLAP_ABI_EXTERN_C_BEGIN

/* Either data32 or data64 is set. Bit i of constant_mask says channel i holds one
 * value for the whole block. */
typedef struct clap_audio_buffer {
  float **data32;
  double **data64;
  uint32_t channel_count;
  uint32_t latency;
  uint64_t constant_mask;
} clap_audio_buffer_t;

CLAP_ABI_SIZE(clap_audio_buffer_t, 32);
CLAP_ABI_OFFSET(clap_audio_buffer_t, data64, 8);
CLAP_ABI_OFFSET(clap_audio_buffer_t, channel_count, 16);
CLAP_ABI_OFFSET(clap_audio_buffer_t, latency, 20);
CLAP_ABI_OFFSET(clap_audio_buffer_t, constant_mask, 24);

CLAP_ABI_EXTERN_C_END
