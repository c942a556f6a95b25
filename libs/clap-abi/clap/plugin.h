/* The plug-in descriptor and the plug-in instance record. */
#pragma once

#include "abi.h"
#include "process.h"

CLAP_ABI_EXTERN_C_BEGIN

typedef struct clap_plugin_descriptor {
  clap_version_t clap_version;
  const char *id;
  const char *name;
  const char *vendor;
  const char *url;
  const char *manual_url;
  const char *support_url;
  const char *version;
  const char *description;
  const char *const *features; /* null-terminated array of feature strings */
} clap_plugin_descriptor_t;

typedef struct clap_plugin {
  const clap_plugin_descriptor_t *desc;
  void *plugin_data;
  bool (*init)(const struct clap_plugin *plugin);
  void (*destroy)(const struct clap_plugin *plugin);
  bool (*activate)(const struct clap_plugin *plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  void (*deactivate)(const struct clap_plugin *plugin);
  bool (*start_processing)(const struct clap_plugin *plugin);
  void (*stop_processing)(const struct clap_plugin *plugin);
  void (*reset)(const struct clap_plugin *plugin);
  clap_process_status (*process)(const struct clap_plugin *plugin, const clap_process_t *process);
  const void *(*get_extension)(const struct clap_plugin *plugin, const char *id);
  void (*on_main_thread)(const struct clap_plugin *plugin);
} clap_plugin_t;

/* Feature strings for clap_plugin_descriptor.features. */
#define CLAP_PLUGIN_FEATURE_INSTRUMENT "instrument"
#define CLAP_PLUGIN_FEATURE_AUDIO_EFFECT "audio-effect"
#define CLAP_PLUGIN_FEATURE_NOTE_EFFECT "note-effect"
#define CLAP_PLUGIN_FEATURE_ANALYZER "analyzer"
#define CLAP_PLUGIN_FEATURE_SYNTHESIZER "synthesizer"
#define CLAP_PLUGIN_FEATURE_SAMPLER "sampler"
#define CLAP_PLUGIN_FEATURE_MONO "mono"
#define CLAP_PLUGIN_FEATURE_STEREO "stereo"

CLAP_ABI_SIZE(clap_plugin_descriptor_t, 88);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, id, 16);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, name, 24);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, vendor, 32);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, url, 40);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, manual_url, 48);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, support_url, 56);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, version, 64);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, description, 72);
CLAP_ABI_OFFSET(clap_plugin_descriptor_t, features, 80);

CLAP_ABI_SIZE(clap_plugin_t, 96);
CLAP_ABI_OFFSET(clap_plugin_t, plugin_data, 8);
CLAP_ABI_OFFSET(clap_plugin_t, init, 16);
CLAP_ABI_OFFSET(clap_plugin_t, destroy, 24);
CLAP_ABI_OFFSET(clap_plugin_t, activate, 32);
CLAP_ABI_OFFSET(clap_plugin_t, deactivate, 40);
CLAP_ABI_OFFSET(clap_plugin_t, start_processing, 48);
CLAP_ABI_OFFSET(clap_plugin_t, stop_processing, 56);
CLAP_ABI_OFFSET(clap_plugin_t, reset, 64);
CLAP_ABI_OFFSET(clap_plugin_t, process, 72);
CLAP_ABI_OFFSET(clap_plugin_t, get_extension, 80);
CLAP_ABI_OFFSET(clap_plugin_t, on_main_thread, 88);

CLAP_ABI_EXTERN_C_END
