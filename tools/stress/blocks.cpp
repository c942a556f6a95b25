/*
 * Makes random blocks and parameter changes from BlockMaker's seeded generator. legal picks a
 * frame count from weighted buckets, adds up to six notes or parameter changes at times inside the
 * block and sorts them by time. legal_changes fills parameter changes only. Both write into the
 * same events_ array, so a span returned by one call is overwritten by the next call on the same
 * maker.
 */
#include "tools/stress/blocks.h"

#include <algorithm>

namespace korvo::stress {

BlockSpec BlockMaker::legal(std::uint32_t max_frames) {
  // Mostly small and middling blocks, now and then a large one or none at all.
  const std::uint32_t bucket = uniform(0, 19);
  std::uint32_t frames = 0;
  if (bucket == 0) {
    frames = 0;
  } else if (bucket <= 6) {
    frames = uniform(1, std::min<std::uint32_t>(16, max_frames));
  } else if (bucket <= 15) {
    frames = uniform(1, std::min<std::uint32_t>(1024, max_frames));
  } else {
    frames = uniform(1, max_frames);
  }
  std::size_t count = 0;
  // An empty block gets no events, since frames - 1 would wrap around for it.
  if (frames > 0) {
    const std::size_t wanted = uniform(0, 6);
    for (; count < wanted; ++count) {
      StressEvent& e = events_[count];
      e = StressEvent{};
      e.time = uniform(0, frames - 1);
      const std::uint32_t kind = uniform(0, 3);
      // With no parameters the kind-0 draw falls through to a note-on, so a note event is still
      // made.
      if (kind == 0 && param_count_ > 0) {
        e.kind = StressEvent::Kind::param;
        e.param = uniform(0, param_count_ - 1);
        e.value = unit();
      } else {
        e.kind = kind == 1 ? StressEvent::Kind::note_off : StressEvent::Kind::note_on;
        e.key = static_cast<int>(uniform(36, 96));
        // Velocity runs from 0.05 to 1.0, so a note is never silent.
        e.value = 0.05 + 0.95 * unit();
      }
    }
    // std::sort is not stable, so events at equal times may come out in any order.
    std::sort(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(count),
              [](const StressEvent& a, const StressEvent& b) { return a.time < b.time; });
  }
  return BlockSpec{frames, std::span<const StressEvent>(events_.data(), count), OutputLayout::stereo};
}

std::span<const StressEvent> BlockMaker::legal_changes(std::size_t count) {
  // The count is clamped to the array size, so a larger request yields MAX_BLOCK_EVENTS changes.
  count = std::min(count, events_.size());
  for (std::size_t i = 0; i < count; ++i) {
    StressEvent& e = events_[i];
    e = StressEvent{};
    e.kind = StressEvent::Kind::param;
    e.param = param_count_ > 0 ? uniform(0, param_count_ - 1) : 0;
    e.value = unit();
  }
  return {events_.data(), count};
}

}  // namespace korvo::stress
