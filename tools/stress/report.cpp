/*
 * Merges and prints the counters a stress run collects. add sums each counter of another report
 * into this one and appends its faults. This is how the legal scenario folds its audio thread's
 * report into the main thread's. summary formats every count into one line and appends the memory
 * part only when the run took samples.
 */
#include <cstdio>
#include <string>

#include "tools/stress/scenarios.h"

namespace korvo::stress {

void StressReport::add(const StressReport& o) {
  blocks += o.blocks;
  zero_frame_blocks += o.zero_frame_blocks;
  frames += o.frames;
  activations += o.activations;
  processing_starts += o.processing_starts;
  flushes += o.flushes;
  state_saves += o.state_saves;
  state_loads += o.state_loads;
  states_refused += o.states_refused;
  blocks_refused += o.blocks_refused;
  editor_opens += o.editor_opens;
  non_finite_samples += o.non_finite_samples;
  audio_allocations += o.audio_allocations;
  instance_seconds += o.instance_seconds;
  // Memory samples and readings are not merged. Only the counters, instance-seconds and faults
  // are.
  faults.insert(faults.end(), o.faults.begin(), o.faults.end());
}

namespace {

// Empty for a run that took no samples (only the soak takes them).
std::string memory_text(const MemorySample& start, const MemorySample& settled, const MemorySample& end) {
  // A zero resident figure with no heap figure matches a default MemorySample, so it is taken as
  // no sample at all.
  if (end.resident_kib == 0 && !end.heap_kib) return "";
  std::string text = "; resident memory " + std::to_string(start.resident_kib) + " -> " +
                     std::to_string(settled.resident_kib) + " -> " + std::to_string(end.resident_kib) + " KiB, ";
  // The heap chain is printed only when all three figures are known. Otherwise the text says it is
  // unknown instead of printing part of it.
  if (!start.heap_kib || !settled.heap_kib || !end.heap_kib) return text + "heap in use unknown";
  return text + "heap in use " + std::to_string(*start.heap_kib) + " -> " + std::to_string(*settled.heap_kib) +
         " -> " + std::to_string(*end.heap_kib) + " KiB";
}

}  // namespace

std::string StressReport::summary() const {
  // A longer summary is cut at the buffer's size by snprintf.
  char line[1024];
  std::snprintf(line, sizeof line,
                "%llu blocks (%llu of zero frames), %llu frames, %llu activations, %llu processing starts, "
                "%llu flushes, %llu state saves, %llu state loads, %llu hostile states refused, "
                "%llu hostile blocks refused, %llu editor opens, %.1f instance-seconds; "
                "%llu non-finite samples, %llu audio-thread allocations%s; %zu faults",
                static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(zero_frame_blocks),
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(activations),
                static_cast<unsigned long long>(processing_starts), static_cast<unsigned long long>(flushes),
                static_cast<unsigned long long>(state_saves), static_cast<unsigned long long>(state_loads),
                static_cast<unsigned long long>(states_refused), static_cast<unsigned long long>(blocks_refused),
                static_cast<unsigned long long>(editor_opens), instance_seconds,
                static_cast<unsigned long long>(non_finite_samples), static_cast<unsigned long long>(audio_allocations),
                memory_text(memory_start, memory_settled, memory_end).c_str(), faults.size());
  return line;
}

}  // namespace korvo::stress
