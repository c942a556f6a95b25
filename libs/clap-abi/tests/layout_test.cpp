// The declarations compile as C and as C++ (each header carries its own size and
// offset checks), both compilers agree on every layout, and the id strings and
// constants are the ones hosts look for.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "clap-abi/clap/clap.h"
#include "layout_c.h"

namespace {

#define ROW(type) {#type, {sizeof(type), alignof(type)}}

const std::map<std::string, std::pair<size_t, size_t>> &cpp_layout() {
  static const std::map<std::string, std::pair<size_t, size_t>> rows = {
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
  return rows;
}

TEST(ClapAbi, CAndCppAgreeOnEveryLayout) {
  size_t count = 0;
  const clap_abi_layout_row *rows = clap_abi_c_layout(&count);
  ASSERT_EQ(count, cpp_layout().size());
  for (size_t i = 0; i < count; ++i) {
    auto it = cpp_layout().find(rows[i].name);
    ASSERT_NE(it, cpp_layout().end()) << rows[i].name;
    EXPECT_EQ(rows[i].size, it->second.first) << rows[i].name;
    EXPECT_EQ(rows[i].align, it->second.second) << rows[i].name;
  }
}

TEST(ClapAbi, EventBuiltInCReadsBackInCpp) {
  clap_event_param_value_t ev;
  std::memset(&ev, 0xAB, sizeof ev);
  clap_abi_c_param_value(&ev, 0x12345678u, -0.25);
  const clap_event_header_t *header = &ev.header;
  EXPECT_EQ(header->size, 56u);
  EXPECT_EQ(header->time, 7u);
  EXPECT_EQ(header->space_id, CLAP_CORE_EVENT_SPACE_ID);
  EXPECT_EQ(header->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(header->flags, static_cast<uint32_t>(CLAP_EVENT_IS_LIVE));
  // Read through raw bytes at the offsets a host would use.
  const auto *bytes = reinterpret_cast<const unsigned char *>(&ev);
  uint32_t id;
  double value;
  int16_t key;
  std::memcpy(&id, bytes + 16, sizeof id);
  std::memcpy(&key, bytes + 40, sizeof key);
  std::memcpy(&value, bytes + 48, sizeof value);
  EXPECT_EQ(id, 0x12345678u);
  EXPECT_EQ(key, -1);
  EXPECT_EQ(value, -0.25);
}

TEST(ClapAbi, IdStringsAndConstants) {
  struct Case {
    const char *got;
    const char *want;
  };
  const Case cases[] = {
      {CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory"},
      {CLAP_EXT_PARAMS, "clap.params"},
      {CLAP_EXT_STATE, "clap.state"},
      {CLAP_EXT_GUI, "clap.gui"},
      {CLAP_EXT_NOTE_PORTS, "clap.note-ports"},
      {CLAP_EXT_AUDIO_PORTS, "clap.audio-ports"},
      {CLAP_EXT_LATENCY, "clap.latency"},
      {CLAP_EXT_TIMER_SUPPORT, "clap.timer-support"},
      {CLAP_EXT_LOG, "clap.log"},
      {CLAP_WINDOW_API_WIN32, "win32"},
      {CLAP_WINDOW_API_X11, "x11"},
      {CLAP_PORT_STEREO, "stereo"},
      {CLAP_PLUGIN_FEATURE_INSTRUMENT, "instrument"},
      {CLAP_PLUGIN_FEATURE_SYNTHESIZER, "synthesizer"},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.got, c.want);

  EXPECT_EQ(CLAP_INVALID_ID, 0xFFFFFFFFu);
  EXPECT_EQ(CLAP_BEATTIME_FACTOR, int64_t{1} << 31);
  EXPECT_EQ(CLAP_SECTIME_FACTOR, int64_t{1} << 31);
  EXPECT_EQ(CLAP_PARAM_IS_AUTOMATABLE, 32);
  EXPECT_EQ(CLAP_PARAM_IS_ENUM, 65536);
  EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
  EXPECT_EQ(CLAP_PROCESS_SLEEP, 4);
  EXPECT_EQ(CLAP_LOG_PLUGIN_MISBEHAVING, 6);

  const clap_version_t v = CLAP_VERSION_INIT;
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.revision, 2u);
  EXPECT_TRUE(clap_version_is_compatible(v));
  EXPECT_FALSE(clap_version_is_compatible(clap_version_t{0, 19, 0}));
}

}  // namespace
