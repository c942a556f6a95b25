#pragma once

// Adds one block's outcome to a report; a legal block must be taken and every
// block must leave finite samples without allocating.

#include <string>
#include <utility>

#include "tools/stress/scenarios.h"

namespace korvo::stress {

// Keeps a fault's text; only the first faults are kept, as one fault repeated for minutes says nothing more.
inline void note_fault(StressReport& report, std::string text) {
  if (report.faults.size() < 20) report.faults.push_back(std::move(text));
}

inline void tally(StressReport& report, const BlockSpec& block, const BlockResult& result, bool legal,
                  const char* where) {
  if (block.frames == 0) {
    ++report.zero_frame_blocks;
  } else {
    ++report.blocks;
    report.frames += block.frames;
  }
  report.non_finite_samples += result.non_finite;
  report.audio_allocations += result.allocations;
  if (!result.ok) ++report.blocks_refused;
  if (legal && !result.ok) note_fault(report, std::string(where) + ": a legal block was refused");
  if (result.non_finite > 0) note_fault(report, std::string(where) + ": samples that are not finite");
  if (result.allocations > 0) note_fault(report, std::string(where) + ": the process call allocated");
}

}  // namespace korvo::stress
