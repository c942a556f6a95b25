#pragma once

// The three ways korvo-stress treats the plug-in:
//  - legal: a careful but restless host. A main thread re-activates at sample
//    rates from 8 kHz to 768 kHz, saves and loads state, flushes parameters and
//    opens and closes the editor while an audio thread renders blocks of 0 to
//    8192 frames (a new size every call) with notes and automation, stopping and
//    starting processing and flushing between.
//  - abuse: a careless host on one thread. Parameter values NaN, infinite and far
//    out of range; notes on keys, channels and ports that do not exist; event
//    lists out of order or past the block; output buffers with a channel missing,
//    null channel pointers or none at all; a state of 1 MB of random bytes. Each
//    is refused or ignored (every parameter still reads back inside its range),
//    and a note played afterwards sounds.
//  - soak: many instances, each rendering and automating on its own audio thread at
//    once while the main thread saves their states in turn; resident memory and
//    the heap in use are sampled after the first part of the run, at its end and
//    at any minutes asked for.
// In every scenario each block is checked: no sample that is not finite, no heap
// allocation inside the process call.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stress/memory.h"
#include "tools/stress/target.h"

namespace korvo::stress {

struct StressOptions {
  Face face = Face::clap;
  double seconds = 2.0;
  int instances = 16;  // soak only
  std::uint64_t seed = 1;
  std::vector<double> memory_minutes;  // soak only: readings at these minutes from its start, ascending
};

// Memory at a minute of the soak.
struct MemoryReading {
  double minute = 0.0;
  MemorySample sample;
};

struct StressReport {
  std::uint64_t blocks = 0;           // process calls with frames
  std::uint64_t zero_frame_blocks = 0;
  std::uint64_t frames = 0;
  std::uint64_t activations = 0;
  std::uint64_t processing_starts = 0;
  std::uint64_t flushes = 0;
  std::uint64_t state_saves = 0;
  std::uint64_t state_loads = 0;
  std::uint64_t states_refused = 0;   // hostile states the plug-in refused
  std::uint64_t blocks_refused = 0;   // hostile blocks the plug-in answered with an error
  std::uint64_t editor_opens = 0;
  std::uint64_t non_finite_samples = 0;
  std::uint64_t audio_allocations = 0;
  double instance_seconds = 0.0;      // sum over instances of the time each ran
  // Memory at the start, after the first part of the run (soak) and at the end.
  MemorySample memory_start, memory_settled, memory_end;
  std::vector<MemoryReading> memory_readings;  // those asked for, in order
  std::vector<std::string> faults;

  void add(const StressReport& other);
  bool clean() const { return faults.empty() && non_finite_samples == 0 && audio_allocations == 0; }
  std::string summary() const;
};

StressReport run_legal(const StressOptions& options);
StressReport run_abuse(const StressOptions& options);
StressReport run_soak(const StressOptions& options);

}  // namespace korvo::stress
