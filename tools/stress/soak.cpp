// Many instances side by side, as a host with many tracks runs them: one main
// thread makes, activates, saves and finally destroys them all, and each instance
// renders and automates on its own audio thread.

#include <atomic>
#include <chrono>
#include <thread>

#include "tools/stress/blocks.h"
#include "tools/stress/memory.h"
#include "tools/stress/scenarios.h"
#include "tools/stress/tally.h"

namespace korvo::stress {
namespace {

using Clock = std::chrono::steady_clock;

void audio_thread(StressTarget& target, std::uint64_t seed, const std::atomic<bool>& go, Clock::time_point deadline,
                  StressReport& report) {
  BlockMaker maker(seed, target.param_count());
  while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!target.start_processing()) {
    note_fault(report, "soak: start_processing refused");
    return;
  }
  ++report.processing_starts;
  const auto began = Clock::now();
  while (Clock::now() < deadline) {
    const BlockSpec block = maker.legal(2048);
    tally(report, block, target.process(block), true, "soak");
  }
  report.instance_seconds = std::chrono::duration<double>(Clock::now() - began).count();
  target.stop_processing();
}

}  // namespace

StressReport run_soak(const StressOptions& options) {
  const int count = std::max(options.instances, 1);
  StressReport total;
  std::vector<std::unique_ptr<StressTarget>> targets;
  for (int i = 0; i < count; ++i) {
    targets.push_back(make_target(options.face));
    if (!targets.back()->activate(48000.0, 2048)) {
      note_fault(total, "soak: an instance did not activate");
      return total;
    }
    ++total.activations;
  }
  total.memory_start = sample_memory();
  const auto began = Clock::now();
  const auto deadline = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  std::vector<StressReport> reports(static_cast<std::size_t>(count));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back(audio_thread, std::ref(*targets[static_cast<std::size_t>(i)]),
                         options.seed * 1000003 + static_cast<std::uint64_t>(i), std::cref(go), deadline,
                         std::ref(reports[static_cast<std::size_t>(i)]));
  }
  go.store(true);
  // Memory is taken as settled after the first minute, or the first sixth of a shorter run.
  // Samples are taken here between saves, while no state is being written.
  const auto settled_at =
      began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(60.0, options.seconds / 6.0)));
  bool settled = false;
  // Readings asked for at given minutes; one that falls at the very end is taken there.
  std::size_t next_reading = 0;
  const auto reading_at = [&](std::size_t i) {
    return began + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(60.0 * options.memory_minutes[i]));
  };
  const auto take_readings_until = [&](Clock::time_point now) {
    for (; next_reading < options.memory_minutes.size() && reading_at(next_reading) <= now; ++next_reading) {
      total.memory_readings.push_back({options.memory_minutes[next_reading], sample_memory()});
    }
  };
  // The main thread saves each instance's state in turn while they all play.
  for (std::size_t next = 0; Clock::now() < deadline; next = (next + 1) % targets.size()) {
    if (!settled && Clock::now() >= settled_at) {
      total.memory_settled = sample_memory();
      settled = true;
    }
    take_readings_until(Clock::now());
    if (targets[next]->save_state()) {
      ++total.state_saves;
    } else {
      note_fault(total, "soak: a state save failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& thread : threads) thread.join();
  if (!settled) total.memory_settled = sample_memory();
  take_readings_until(deadline);
  total.memory_end = sample_memory();
  for (auto& target : targets) target->deactivate();
  targets.clear();
  for (const StressReport& report : reports) total.add(report);
  return total;
}

}  // namespace korvo::stress
