// Many instances, each on its own thread (its main and its audio thread at once,
// as a single-threaded host runs one), rendering and automating side by side.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tools/stress/blocks.h"
#include "tools/stress/memory.h"
#include "tools/stress/scenarios.h"
#include "tools/stress/tally.h"

namespace korvo::stress {
namespace {

using Clock = std::chrono::steady_clock;

struct Start {
  std::mutex creation;  // hosts make instances one at a time
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
};

void soak_instance(const StressOptions& options, int index, Start& start, Clock::time_point& deadline,
                   StressReport& report) {
  std::unique_ptr<StressTarget> target;
  {
    const std::lock_guard lock(start.creation);
    target = make_target(options.face);
  }
  BlockMaker maker(options.seed * 1000003 + static_cast<std::uint64_t>(index), target->param_count());
  const bool started = target->activate(48000.0, 2048) && target->start_processing();
  start.ready.fetch_add(1);
  while (!start.go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!started) {
    report.faults.push_back("soak: instance " + std::to_string(index) + " did not start");
    return;
  }
  ++report.activations;
  ++report.processing_starts;
  const auto began = Clock::now();
  while (Clock::now() < deadline) {
    const BlockSpec block = maker.legal(2048);
    tally(report, block, target->process(block), true, "soak");
  }
  report.instance_seconds = std::chrono::duration<double>(Clock::now() - began).count();
  target->stop_processing();
  target->deactivate();
}

}  // namespace

StressReport run_soak(const StressOptions& options) {
  const int count = std::max(options.instances, 1);
  std::vector<StressReport> reports(static_cast<std::size_t>(count));
  Start start;
  Clock::time_point deadline{};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back(soak_instance, std::cref(options), i, std::ref(start), std::ref(deadline),
                         std::ref(reports[static_cast<std::size_t>(i)]));
  }
  while (start.ready.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  StressReport total;
  total.memory_start_kib = resident_kib();
  const auto began = Clock::now();
  deadline = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  start.go.store(true);
  // Memory is taken as settled after the first minute, or the first sixth of a shorter run.
  const double settle_seconds = std::min(60.0, options.seconds / 6.0);
  std::this_thread::sleep_until(began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settle_seconds)));
  total.memory_settled_kib = resident_kib();
  for (auto& thread : threads) thread.join();
  total.memory_end_kib = resident_kib();
  for (const StressReport& report : reports) total.add(report);
  return total;
}

}  // namespace korvo::stress
