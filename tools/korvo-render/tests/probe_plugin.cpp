// A probe plug-in for the renderer's tests: instead of sound it writes what it was told.
//
//   left  = 100000 * (value of parameter id 101) + 1000 * (notes held)
//           + (key of the last note started) + (its velocity) / 2
//   right = the song position in beats at that frame, from the block's transport
//
// so a rendered file shows where each event landed, in which order events at one frame came,
// which parameter id an index reached and what transport the host sent. It refuses a
// process call without a transport, with more frames than it was activated for, or whose
// steady time does not continue the last block's.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "clap-abi/clap/clap.h"

namespace {

// Index 0 maps to id 100 and index 1 to id 101, so a script that reaches id 101 must have used
// index 1.
constexpr clap_id PROBE_PARAM_IDS[2] = {100, 101};

// State for one instance; plugin.plugin_data points back at this struct, so the C callbacks can
// recover it through probe().
struct Probe {
  clap_plugin_t plugin{};
  double sample_rate = 0.0;
  std::uint32_t max_frames = 0;
  // The steady time the next process call must carry; it starts at 0 and grows by the frame count
  // of each accepted block.
  std::int64_t next_steady_time = 0;
  // A count per key rather than a flag, so two overlapping notes on one key need two releases
  // before that key stops counting as held.
  int held[128] = {};
  int last_key = 0;
  double last_velocity = 0.0;
  double param_value = 0.0;  // id 101
};

// Every callback depends on create() having set plugin_data to the owning Probe.
Probe& probe(const clap_plugin_t* plugin) { return *static_cast<Probe*>(plugin->plugin_data); }

const char* const features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
const clap_plugin_descriptor_t DESCRIPTOR = {CLAP_VERSION_INIT, "labs.tarvik.render-probe", "render probe", "Tarvik Labs",
                                             "", "", "", "1", "", features};

std::uint32_t params_count(const clap_plugin_t*) { return 2; }

// Both parameters range from 0 to 10 and default to 0, because the whole struct is zeroed before
// these fields are set.
bool params_info(const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
  if (index >= 2) return false;
  *info = clap_param_info_t{};
  info->id = PROBE_PARAM_IDS[index];
  std::strcpy(info->name, index == 0 ? "Unused" : "Probe");
  info->min_value = 0.0;
  info->max_value = 10.0;
  return true;
}

bool params_value(const clap_plugin_t* plugin, clap_id id, double* value) {
  if (id != 100 && id != 101) return false;
  *value = id == 101 ? probe(plugin).param_value : 0.0;
  return true;
}

// Text conversion is refused and flushing does nothing, so a parameter value can change only
// through events in process.
bool params_to_text(const clap_plugin_t*, clap_id, double, char*, std::uint32_t) { return false; }
bool params_from_text(const clap_plugin_t*, clap_id, const char*, double*) { return false; }
void params_flush(const clap_plugin_t*, const clap_input_events_t*, const clap_output_events_t*) {}

const clap_plugin_params_t PARAMS = {params_count, params_info, params_value, params_to_text, params_from_text,
                                     params_flush};

void apply(Probe& p, const clap_event_header_t* event) {
  if (event->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
  if (event->type == CLAP_EVENT_NOTE_ON || event->type == CLAP_EVENT_NOTE_OFF) {
    const auto* note = reinterpret_cast<const clap_event_note_t*>(event);
    // Keys outside 0 to 127 are dropped rather than used to index past the end of held.
    if (note->key < 0 || note->key > 127) return;
    if (event->type == CLAP_EVENT_NOTE_ON) {
      ++p.held[note->key];
      p.last_key = note->key;
      p.last_velocity = note->velocity;
    } else if (p.held[note->key] > 0) {
      --p.held[note->key];
    }
  } else if (event->type == CLAP_EVENT_PARAM_VALUE) {
    const auto* param = reinterpret_cast<const clap_event_param_value_t*>(event);
    // Only id 101 is stored, so changes to id 100 leave no trace in the output.
    if (param->param_id == 101) p.param_value = param->value;
  }
}

clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process) {
  Probe& p = probe(plugin);
  // Any mismatch fails the whole block. A host that sends more frames than it activated for, skips
  // or repeats frames, or leaves out the transport cannot produce a file.
  if (process->transport == nullptr || process->frames_count > p.max_frames ||
      process->steady_time != p.next_steady_time || process->audio_outputs_count != 1 ||
      process->audio_outputs[0].channel_count != 2 || process->audio_outputs[0].data32 == nullptr) {
    return CLAP_PROCESS_ERROR;
  }
  p.next_steady_time += process->frames_count;
  const clap_event_transport_t& transport = *process->transport;
  // song_pos_beats is fixed point with CLAP_BEATTIME_FACTOR units per beat, so this gives the beat
  // at the first frame of the block.
  const double block_beats = static_cast<double>(transport.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
  // Beats per minute divided by 60 gives beats per second, and dividing by the rate gives beats
  // per frame: 120 at 1000 Hz is 0.002.
  const double beats_per_frame = transport.tempo / 60.0 / p.sample_rate;
  float* left = process->audio_outputs[0].data32[0];
  float* right = process->audio_outputs[0].data32[1];
  const std::uint32_t count = process->in_events->size(process->in_events);
  std::uint32_t next = 0;
  // Events are applied at the top of the frame they name, so a change at frame 500 already shows
  // in the sample for frame 500.
  for (std::uint32_t frame = 0; frame < process->frames_count; ++frame) {
    for (; next < count; ++next) {
      const clap_event_header_t* event = process->in_events->get(process->in_events, next);
      // Events must arrive sorted by time; a later event waits in the list until its frame comes.
      if (event->time > frame) break;
      if (event->time < frame) return CLAP_PROCESS_ERROR;  // out of order
      apply(p, event);
    }
    int held = 0;
    for (const int n : p.held) held += n;
    // For value 3, two held notes, key 64 and velocity 0.25, this gives 300000 + 2000 + 64 + 0.125
    // = 302064.125.
    left[frame] = static_cast<float>(100000.0 * p.param_value + 1000.0 * held + p.last_key + p.last_velocity / 2.0);
    right[frame] = static_cast<float>(block_beats + beats_per_frame * frame);
  }
  if (next != count) return CLAP_PROCESS_ERROR;  // an event past the block
  return CLAP_PROCESS_CONTINUE;
}

const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t*, const char* id) {
  if (id == nullptr || std::strcmp(id, DESCRIPTOR.id) != 0) return nullptr;
  // The host holds this through the returned pointer until it calls destroy, which deletes the
  // Probe.
  auto* p = new Probe;
  p->plugin.desc = &DESCRIPTOR;
  p->plugin.plugin_data = p;
  p->plugin.init = [](const clap_plugin_t*) { return true; };
  p->plugin.destroy = [](const clap_plugin_t* plugin) { delete &probe(plugin); };
  // The rate sets the beats-per-frame step and max_frames bounds every later block; the minimum
  // frame count is ignored.
  p->plugin.activate = [](const clap_plugin_t* plugin, double rate, std::uint32_t, std::uint32_t max_frames) {
    probe(plugin).sample_rate = rate;
    probe(plugin).max_frames = max_frames;
    return true;
  };
  p->plugin.deactivate = [](const clap_plugin_t*) {};
  p->plugin.start_processing = [](const clap_plugin_t*) { return true; };
  p->plugin.stop_processing = [](const clap_plugin_t*) {};
  p->plugin.reset = [](const clap_plugin_t*) {};
  p->plugin.process = process;
  // Only the params extension is offered.
  p->plugin.get_extension = [](const clap_plugin_t*, const char* ext) -> const void* {
    return std::strcmp(ext, CLAP_EXT_PARAMS) == 0 ? &PARAMS : nullptr;
  };
  p->plugin.on_main_thread = [](const clap_plugin_t*) {};
  return &p->plugin;
}

// A factory with a single descriptor; create returns null for any other id.
const clap_plugin_factory_t FACTORY = {
    [](const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
    [](const clap_plugin_factory_t*, std::uint32_t index) { return index == 0 ? &DESCRIPTOR : nullptr; },
    create,
};

}  // namespace

// The entry point exposes only the plug-in factory, and its init and deinit keep no state.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry{
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &FACTORY : nullptr; },
};
