/* Compiles every declaration (and its layout checks) as C, and reports the C
 * compiler's view of the layouts so the C++ side can compare. */
#include "clap-abi/clap/clap.h"

#include "layout_c.h"

#define ROW(type) {#type, sizeof(type), _Alignof(type)}

static const struct clap_abi_layout_row rows[] = {
    ROW(clap_version_t),
    ROW(clap_plugin_entry_t),
    ROW(clap_plugin_factory_t),
    ROW(clap_plugin_descriptor_t),
    ROW(clap_plugin_t),
    ROW(clap_host_t),
    ROW(clap_process_t),
    ROW(clap_audio_buffer_t),
    ROW(clap_event_header_t),
    ROW(clap_event_note_t),
    ROW(clap_event_note_expression_t),
    ROW(clap_event_param_value_t),
    ROW(clap_event_param_mod_t),
    ROW(clap_event_param_gesture_t),
    ROW(clap_event_transport_t),
    ROW(clap_event_midi_t),
    ROW(clap_event_midi_sysex_t),
    ROW(clap_event_midi2_t),
    ROW(clap_input_events_t),
    ROW(clap_output_events_t),
    ROW(clap_istream_t),
    ROW(clap_ostream_t),
    ROW(clap_param_info_t),
    ROW(clap_plugin_params_t),
    ROW(clap_host_params_t),
    ROW(clap_plugin_state_t),
    ROW(clap_host_state_t),
    ROW(clap_window_t),
    ROW(clap_gui_resize_hints_t),
    ROW(clap_plugin_gui_t),
    ROW(clap_host_gui_t),
    ROW(clap_note_port_info_t),
    ROW(clap_plugin_note_ports_t),
    ROW(clap_host_note_ports_t),
    ROW(clap_audio_port_info_t),
    ROW(clap_plugin_audio_ports_t),
    ROW(clap_host_audio_ports_t),
    ROW(clap_plugin_latency_t),
    ROW(clap_host_latency_t),
    ROW(clap_plugin_timer_support_t),
    ROW(clap_host_timer_support_t),
    ROW(clap_host_log_t),
};

const struct clap_abi_layout_row *clap_abi_c_layout(size_t *count) {
  *count = sizeof rows / sizeof rows[0];
  return rows;
}

/* A value event built the way a C plug-in would, read back by the C++ test. */
void clap_abi_c_param_value(clap_event_param_value_t *out, clap_id id, double value) {
  clap_event_param_value_t ev = {0};
  ev.header.size = sizeof ev;
  ev.header.time = 7;
  ev.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  ev.header.type = CLAP_EVENT_PARAM_VALUE;
  ev.header.flags = CLAP_EVENT_IS_LIVE;
  ev.param_id = id;
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  *out = ev;
}
