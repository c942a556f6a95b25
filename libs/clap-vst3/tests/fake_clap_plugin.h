#pragma once

// A small CLAP plug-in for testing the VST3 layer: a sine voice per key with a
// gain, a stepped wave selector and one non-automatable parameter; it records
// what reaches it and can report edits as gestures.

#include <cstdint>
#include <string>
#include <vector>

#include "clap-abi/clap/entry.h"
#include "clap-abi/clap/events.h"
#include "clap-abi/clap/host.h"

namespace fake_clap {

struct SeenEvent {
  uint16_t type;
  uint32_t time;  // within the process call
  int key;
  double value;  // velocity or parameter value
  uint32_t param_id;
  uint8_t midi[3];
};

struct PendingEdit {
  uint32_t param_id;
  double value;
};

struct State {
  int entry_inits = 0;
  int entry_deinits = 0;
  std::string entry_path;
  int live_plugins = 0;
  const clap_host_t* host = nullptr;  // the newest plug-in's host
  bool active = false;
  double sample_rate = 0;
  uint32_t max_frames = 0;
  int start_processing_calls = 0;
  int stop_processing_calls = 0;
  int timer_fires = 0;
  int main_thread_callbacks = 0;
  std::vector<uint32_t> process_lengths;
  std::vector<SeenEvent> events;
  std::vector<PendingEdit> pending_edits;  // sent as begin/value/end on the next process or flush
  double gain = 1.0;
  double wave = 1.0;
  double slot = 0.0;
  uint32_t transport_flags = 0;
  double tempo = 0;
  const char* process_log = nullptr;  // logged through the host by every process call
};

State& state();
void reset_state();
const clap_plugin_entry_t* entry();
// An entry that initialises but offers no plug-in factory.
const clap_plugin_entry_t* empty_entry();

// The rates the plug-in activates at (1 kHz to 768 kHz), as its module tells the VST3 layer.
bool accepts_sample_rate(double rate);

inline constexpr uint32_t GAIN_ID = 0;
inline constexpr uint32_t WAVE_ID = 7;
inline constexpr uint32_t SLOT_ID = 9;

}  // namespace fake_clap
