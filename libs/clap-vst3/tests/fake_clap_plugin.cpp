/*
 * Implements a small CLAP plug-in that the tests load through entry(), with a factory that offers
 * one instrument descriptor. Every callback reads and writes the single global g_state, which the
 * tests seed and inspect, and reset_state has to clear it between tests. Incoming events pass
 * through apply_events from both params_flush and process. These events update parameter values
 * and are appended to a log. Any edits queued by a test go out as gesture begin/value/end triples.
 * process then renders a mono sine for the last held key, using the events from that call alone.
 */
#include "fake_clap_plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string_view>

#include "clap-abi/clap/ext/audio-ports.h"
#include "clap-abi/clap/ext/log.h"
#include "clap-abi/clap/ext/note-ports.h"
#include "clap-abi/clap/ext/params.h"
#include "clap-abi/clap/ext/state.h"
#include "clap-abi/clap/ext/timer-support.h"
#include "clap-abi/clap/factory.h"

namespace fake_clap {

namespace {

// Every instance and every test share this one state. reset_state replaces all of it at once.
State g_state;

// key stays -1 while no note sounds. phase is in radians and carries across process calls, so a
// tone stays continuous from one block to the next.
struct Plugin {
  clap_plugin_t clap;
  const clap_host_t* host;
  int key = -1;
  double phase = 0;
};

// This is valid only for plug-ins made by factory_create, which stores the Plugin in plugin_data.
Plugin* self(const clap_plugin_t* p) { return static_cast<Plugin*>(p->plugin_data); }

// CLAP expects the feature list to end with a null pointer.
const char* const FEATURES[] = {"instrument", nullptr};
const clap_plugin_descriptor_t DESCRIPTOR{CLAP_VERSION_INIT, "test.fake", "Fake Synth", "Test Vendor",
                                           "https://example.invalid", "", "", "1.2.3", "", FEATURES};

// Maps each parameter id to the g_state field that holds it. Unknown ids return nullptr, and the
// callbacks use that to refuse the id or ignore it.
double* value_of(uint32_t id) {
  switch (id) {
    case GAIN_ID: return &g_state.gain;
    case WAVE_ID: return &g_state.wave;
    case SLOT_ID: return &g_state.slot;
    default: return nullptr;
  }
}

// ---- params ----
uint32_t params_count(const clap_plugin_t*) { return 3; }
// The index is the host's position in the list, not the parameter id. For example, index 1 answers
// for id 7. Slot is the only parameter without the automatable flag.
bool params_info(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
  *info = clap_param_info_t{};
  switch (index) {
    case 0:
      info->id = GAIN_ID;
      info->flags = CLAP_PARAM_IS_AUTOMATABLE;
      std::strcpy(info->name, "Gain");
      info->min_value = 0, info->max_value = 2, info->default_value = 1;
      return true;
    case 1:
      info->id = WAVE_ID;
      info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
      // The layer test compares the converted VST3 title with these exact bytes.
      std::strcpy(info->name, "Wave \xE2\x80\x94 Shape");
      info->min_value = 0, info->max_value = 3, info->default_value = 1;
      return true;
    case 2:
      info->id = SLOT_ID;
      info->flags = CLAP_PARAM_IS_STEPPED;
      std::strcpy(info->name, "Slot");
      info->min_value = -2, info->max_value = 2, info->default_value = 0;
      return true;
    default: return false;
  }
}
bool params_value(const clap_plugin_t*, clap_id id, double* out) {
  const double* v = value_of(id);
  if (v == nullptr) return false;
  *out = *v;
  return true;
}
// Values arrive as plain values. A wave value from 0 to 3 is truncated to a name, so 3.0 gives
// "Pulse" and 2.7 gives "Saw". Other known ids print with two decimals, so 1.5 becomes "1.50", and
// unknown ids fail.
bool params_to_text(const clap_plugin_t*, clap_id id, double value, char* out, uint32_t capacity) {
  static const char* const WAVES[] = {"Sine", "Tri", "Saw", "Pulse"};
  if (id == WAVE_ID && value >= 0 && value <= 3) {
    std::snprintf(out, capacity, "%s", WAVES[static_cast<int>(value)]);
    return true;
  }
  if (value_of(id) == nullptr) return false;
  std::snprintf(out, capacity, "%.2f", value);
  return true;
}
// For the wave, only an exact name is accepted, so "Saw" gives 2. Otherwise the whole text must
// parse as a number: "1.5" succeeds, while "1.5x" and an empty string fail.
bool params_from_text(const clap_plugin_t*, clap_id id, const char* text, double* out) {
  static const char* const WAVES[] = {"Sine", "Tri", "Saw", "Pulse"};
  if (id == WAVE_ID) {
    for (int i = 0; i < 4; ++i) {
      if (std::strcmp(text, WAVES[i]) == 0) {
        *out = i;
        return true;
      }
    }
    return false;
  }
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return end != text && *end == 0;
}
// Logs every incoming event, including types it doesn't understand, which keep key -1 and value 0.
// Parameter values for known ids are written to g_state at once, so params_value and state_save
// see them straight away.
void apply_events(const clap_input_events_t* in) {
  for (uint32_t i = 0; i < in->size(in); ++i) {
    const clap_event_header_t* h = in->get(in, i);
    SeenEvent seen{h->type, h->time, -1, 0, 0, {0, 0, 0}};
    if (h->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* e = reinterpret_cast<const clap_event_param_value_t*>(h);
      seen.param_id = e->param_id;
      seen.value = e->value;
      if (double* v = value_of(e->param_id)) *v = e->value;
    } else if (h->type == CLAP_EVENT_MIDI) {
      std::memcpy(seen.midi, reinterpret_cast<const clap_event_midi_t*>(h)->data, 3);
    } else if (h->type == CLAP_EVENT_NOTE_ON || h->type == CLAP_EVENT_NOTE_OFF) {
      const auto* e = reinterpret_cast<const clap_event_note_t*>(h);
      seen.key = e->key;
      seen.value = e->velocity;
    }
    g_state.events.push_back(seen);
  }
}
// Each pending edit becomes three events, all at time 0. The results of try_push are ignored, and
// the list is cleared afterwards, so every edit is reported exactly once.
void emit_edits(const clap_output_events_t* out) {
  for (const PendingEdit& edit : g_state.pending_edits) {
    clap_event_param_gesture_t begin{{sizeof(begin), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0},
                                     edit.param_id};
    clap_event_param_value_t value{};
    value.header = {sizeof(value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    value.param_id = edit.param_id;
    value.value = edit.value;
    clap_event_param_gesture_t end = begin;
    end.header.type = CLAP_EVENT_PARAM_GESTURE_END;
    out->try_push(out, &begin.header);
    out->try_push(out, &value.header);
    out->try_push(out, &end.header);
  }
  g_state.pending_edits.clear();
}
// Does the same event work as process, but without rendering audio. The layer calls it when no
// block is running.
void params_flush(const clap_plugin_t*, const clap_input_events_t* in, const clap_output_events_t* out) {
  apply_events(in);
  emit_edits(out);
}
const clap_plugin_params_t PARAMS{&params_count, &params_info, &params_value, &params_to_text, &params_from_text,
                                   &params_flush};

// ---- state: "FAKE" then the three values ----
bool state_save(const clap_plugin_t*, const clap_ostream_t* stream) {
  // The buffer holds 4 magic bytes followed by three 8-byte doubles, 28 bytes in all. Saving
  // succeeds only if a single write accepts all 28.
  unsigned char bytes[28];
  std::memcpy(bytes, "FAKE", 4);
  const double values[3] = {g_state.gain, g_state.wave, g_state.slot};
  std::memcpy(bytes + 4, values, 24);
  return stream->write(stream, bytes, sizeof(bytes)) == static_cast<int64_t>(sizeof(bytes));
}
// Reads in a loop because a stream may return fewer bytes than asked. If a read returns zero or
// less before 28 bytes have arrived, or the magic doesn't match, loading fails and the values are
// left as they were.
bool state_load(const clap_plugin_t*, const clap_istream_t* stream) {
  unsigned char bytes[28];
  int64_t got = 0;
  while (got < 28) {
    const int64_t n = stream->read(stream, bytes + got, 28 - static_cast<uint64_t>(got));
    if (n <= 0) return false;
    got += n;
  }
  if (std::memcmp(bytes, "FAKE", 4) != 0) return false;
  double values[3];
  std::memcpy(values, bytes + 4, 24);
  g_state.gain = values[0], g_state.wave = values[1], g_state.slot = values[2];
  return true;
}
const clap_plugin_state_t STATE{&state_save, &state_load};

// ---- ports ----
uint32_t audio_count(const clap_plugin_t*, bool is_input) { return is_input ? 0 : 1; }
// The plug-in has a single stereo main output and no audio input.
bool audio_get(const clap_plugin_t*, uint32_t index, bool is_input, clap_audio_port_info_t* info) {
  if (is_input || index != 0) return false;
  *info = clap_audio_port_info_t{};
  std::strcpy(info->name, "main");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}
const clap_plugin_audio_ports_t AUDIO_PORTS{&audio_count, &audio_get};
uint32_t note_count(const clap_plugin_t*, bool is_input) { return is_input ? 1 : 0; }
// The plug-in has a single note input, which accepts both CLAP and MIDI dialects and prefers CLAP.
bool note_get(const clap_plugin_t*, uint32_t index, bool is_input, clap_note_port_info_t* info) {
  if (!is_input || index != 0) return false;
  *info = clap_note_port_info_t{};
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  std::strcpy(info->name, "notes");
  return true;
}
const clap_plugin_note_ports_t NOTE_PORTS{&note_count, &note_get};

// Counts every fire, so a test can measure how often the layer runs the 16 ms timer that init asks
// for.
void on_timer(const clap_plugin_t*, clap_id) { ++g_state.timer_fires; }
const clap_plugin_timer_support_t TIMER_SUPPORT{&on_timer};

// ---- the plug-in ----
bool plugin_init(const clap_plugin_t* p) {
  // Registers the timer only if the host offers timer support. The id is not kept, and init
  // succeeds either way.
  const auto* timers =
      static_cast<const clap_host_timer_support_t*>(self(p)->host->get_extension(self(p)->host, CLAP_EXT_TIMER_SUPPORT));
  clap_id id = 0;
  if (timers != nullptr) timers->register_timer(self(p)->host, 16, &id);
  return true;
}
void plugin_destroy(const clap_plugin_t* p) {
  // Matches the increment in factory_create, so live_plugins returns to 0 once every instance has
  // been destroyed.
  --g_state.live_plugins;
  delete self(p);
}
bool plugin_activate(const clap_plugin_t*, double rate, uint32_t, uint32_t max_frames) {
  // A refused rate returns before any state is touched, so the rate recorded earlier stays in
  // place.
  if (!accepts_sample_rate(rate)) return false;
  g_state.active = true;
  g_state.sample_rate = rate;
  g_state.max_frames = max_frames;
  return true;
}
void plugin_deactivate(const clap_plugin_t*) { g_state.active = false; }
bool plugin_start(const clap_plugin_t*) {
  ++g_state.start_processing_calls;
  return true;
}
void plugin_stop(const clap_plugin_t*) { ++g_state.stop_processing_calls; }
void plugin_reset(const clap_plugin_t*) {}
clap_process_status plugin_process(const clap_plugin_t* p, const clap_process_t* process) {
  Plugin* plugin = self(p);
  // Records every block length, so a test can see how the layer split a larger host block.
  g_state.process_lengths.push_back(process->frames_count);
  if (g_state.process_log != nullptr) {
    const auto* log = static_cast<const clap_host_log_t*>(plugin->host->get_extension(plugin->host, CLAP_EXT_LOG));
    log->log(plugin->host, CLAP_LOG_ERROR, g_state.process_log);
  }
  if (process->transport != nullptr) {
    g_state.transport_flags = process->transport->flags;
    g_state.tempo = process->transport->tempo;
  }
  // g_state.events accumulates across calls. first_new marks where this call's events begin, so
  // only they drive the notes.
  const std::size_t first_new = g_state.events.size();
  apply_events(process->in_events);
  emit_edits(process->out_events);
  // Notes take effect at their frame: render between event times.
  uint32_t frame = 0;
  std::size_t next = first_new;
  const clap_audio_buffer_t& out = process->audio_outputs[0];
  while (frame < process->frames_count) {
    // Applies every event due at or before this frame before rendering it. A note on replaces the
    // held key, and a note off clears it only when its key matches.
    while (next < g_state.events.size() && g_state.events[next].time <= frame) {
      const SeenEvent& e = g_state.events[next++];
      if (e.type == CLAP_EVENT_NOTE_ON) plugin->key = e.key;
      if (e.type == CLAP_EVENT_NOTE_OFF && e.key == plugin->key) plugin->key = -1;
    }
    float sample = 0.0f;
    if (plugin->key >= 0) {
      // The pitch is equal-tempered with key 69 at 440 Hz. Key 81 gives 880 Hz.
      const double f = 440.0 * std::pow(2.0, (plugin->key - 69) / 12.0);
      sample = static_cast<float>(0.5 * g_state.gain * std::sin(plugin->phase));
      // The phase advances by 2π·f/rate per frame, which is about 0.0576 rad for 440 Hz at 48 kHz.
      // The amplitude is 0.5 times the gain.
      plugin->phase += 2.0 * std::numbers::pi * f / g_state.sample_rate;
    }
    // Writes the same sample to every channel of output port 0. This includes zeros when no key is
    // held.
    for (uint32_t c = 0; c < out.channel_count; ++c) out.data32[c][frame] = sample;
    ++frame;
  }
  return CLAP_PROCESS_CONTINUE;
}
// Returns the static tables for the five supported extensions and nullptr for any other id.
const void* plugin_extension(const clap_plugin_t*, const char* id) {
  const std::string_view name(id);
  if (name == CLAP_EXT_PARAMS) return &PARAMS;
  if (name == CLAP_EXT_STATE) return &STATE;
  if (name == CLAP_EXT_AUDIO_PORTS) return &AUDIO_PORTS;
  if (name == CLAP_EXT_NOTE_PORTS) return &NOTE_PORTS;
  if (name == CLAP_EXT_TIMER_SUPPORT) return &TIMER_SUPPORT;
  return nullptr;
}
void plugin_on_main_thread(const clap_plugin_t*) { ++g_state.main_thread_callbacks; }

// ---- factory and entry ----
uint32_t factory_count(const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* factory_descriptor(const clap_plugin_factory_t*, uint32_t index) {
  // Only index 0 exists, to match factory_count.
  return index == 0 ? &DESCRIPTOR : nullptr;
}
// Refuses any id except the descriptor's. The new Plugin lives until the host calls destroy.
// g_state.host always points to the newest instance's host.
const clap_plugin_t* factory_create(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
  if (std::strcmp(id, DESCRIPTOR.id) != 0) return nullptr;
  auto* plugin = new Plugin{};
  plugin->host = host;
  g_state.host = host;
  plugin->clap = clap_plugin_t{&DESCRIPTOR,     plugin,           &plugin_init,  &plugin_destroy,
                               &plugin_activate, &plugin_deactivate, &plugin_start, &plugin_stop,
                               &plugin_reset,    &plugin_process,  &plugin_extension, &plugin_on_main_thread};
  ++g_state.live_plugins;
  return &plugin->clap;
}
const clap_plugin_factory_t FACTORY{&factory_count, &factory_descriptor, &factory_create};

bool entry_init(const char* path) {
  // Counts calls and keeps the path, so tests can check that the layer initialised the entry once
  // and passed it the module path.
  ++g_state.entry_inits;
  g_state.entry_path = path;
  return true;
}
void entry_deinit() { ++g_state.entry_deinits; }
// Offers only the plug-in factory.
const void* entry_factory(const char* id) {
  return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &FACTORY : nullptr;
}
const clap_plugin_entry_t ENTRY{CLAP_VERSION_INIT, &entry_init, &entry_deinit, &entry_factory};
const void* no_factory(const char*) { return nullptr; }
// Shares the init and deinit counters with ENTRY, so tests can check that the layer deinitialises
// an entry that offers no plug-in.
const clap_plugin_entry_t EMPTY_ENTRY{CLAP_VERSION_INIT, &entry_init, &entry_deinit, &no_factory};

}  // namespace

// Both bounds are inclusive. 1000 and 768000 are accepted, while 999.9 and 1234567.8 are refused.
bool accepts_sample_rate(double rate) { return rate >= 1000.0 && rate <= 768000.0; }
State& state() { return g_state; }
void reset_state() { g_state = State{}; }
const clap_plugin_entry_t* entry() { return &ENTRY; }
const clap_plugin_entry_t* empty_entry() { return &EMPTY_ENTRY; }

}  // namespace fake_clap
