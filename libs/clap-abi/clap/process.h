/* The record passed to clap_plugin.process for each block. */
#pragma once

#include "abi.h"
#include "audio-buffer.h"
#include "events.h"

CLAP_ABI_EXTERN_C_BEGIN

enum {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};
typedef int32_t clap_process_status;

typedef struct clap_process {
  int64_t steady_time; /* sample count since activation, or -1 when unknown */
  uint32_t frames_count;
  const clap_event_transport_t *transport; /* null for a free-running host */
  const clap_audio_buffer_t *audio_inputs;
  clap_audio_buffer_t *audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events_t *in_events;
  const clap_output_events_t *out_events;
} clap_process_t;

CLAP_ABI_SIZE(clap_process_t, 64);
CLAP_ABI_OFFSET(clap_process_t, frames_count, 8);
CLAP_ABI_OFFSET(clap_process_t, transport, 16);
CLAP_ABI_OFFSET(clap_process_t, audio_inputs, 24);
CLAP_ABI_OFFSET(clap_process_t, audio_outputs, 32);
CLAP_ABI_OFFSET(clap_process_t, audio_inputs_count, 40);
CLAP_ABI_OFFSET(clap_process_t, audio_outputs_count, 44);
CLAP_ABI_OFFSET(clap_process_t, in_events, 48);
CLAP_ABI_OFFSET(clap_process_t, out_events, 56);

CLAP_ABI_EXTERN_C_END
