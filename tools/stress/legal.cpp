// The careful but restless host: a main thread and an audio thread sharing one instance.

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "tools/stress/blocks.h"
#include "tools/stress/scenarios.h"
#include "tools/stress/tally.h"

namespace korvo::stress {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<double, 12> SAMPLE_RATES{8000,   11025,  16000,  22050,  44100,  48000,
                                              88200,  96000,  176400, 192000, 384000, 768000};

// The main thread parks the audio thread outside processing before it deactivates.
struct Handshake {
  std::atomic<bool> done{false};
  std::atomic<bool> park{false};
  std::atomic<bool> parked{false};
};

void audio_thread(StressTarget& target, Handshake& hand, std::uint64_t seed, std::uint32_t params,
                  StressReport& report) {
  BlockMaker maker(seed, params);
  bool processing = false;
  while (!hand.done.load()) {
    if (hand.park.load()) {
      if (processing) target.stop_processing();
      processing = false;
      hand.parked.store(true);
      while (hand.park.load() && !hand.done.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      hand.parked.store(false);
      continue;
    }
    if (!processing) {
      processing = target.start_processing();
      if (!processing) {
        note_fault(report, "legal: start_processing refused while active");
        return;
      }
      ++report.processing_starts;
      // Some hosts call process with no frames right after starting.
      const BlockSpec empty{0, {}, OutputLayout::stereo};
      tally(report, empty, target.process(empty), true, "legal");
    }
    if (maker.chance(40)) {
      // Stop, flush a few changes while active but not processing, start again.
      target.stop_processing();
      processing = false;
      target.flush_while_active(maker.legal_changes(maker.uniform(1, 8)));
      ++report.flushes;
      continue;
    }
    const BlockSpec block = maker.legal(MAX_BLOCK_FRAMES);
    tally(report, block, target.process(block), true, "legal");
  }
  if (processing) target.stop_processing();
}

}  // namespace

StressReport run_legal(const StressOptions& options) {
  StressReport main_report, audio_report;
  auto target = make_target(options.face);
  BlockMaker maker(options.seed, target->param_count());
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  if (!target->activate(48000.0, MAX_BLOCK_FRAMES)) {
    note_fault(main_report, "legal: activation at 48 kHz refused");
    return main_report;
  }
  ++main_report.activations;
  std::vector<std::vector<std::uint8_t>> saved;
  Handshake hand;
  std::thread audio(audio_thread, std::ref(*target), std::ref(hand), options.seed * 7919 + 1, target->param_count(),
                    std::ref(audio_report));
  // Every action comes once in the first ten rounds, however short the run; then at random.
  for (std::uint32_t round = 0; round < 10 || Clock::now() < deadline; ++round) {
    const std::uint32_t action = round < 10 ? round : maker.uniform(0, 9);
    if (action == 0) {
      // A new sample rate: the audio thread leaves processing, the instance goes down and up again.
      hand.park.store(true);
      while (!hand.parked.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
      target->deactivate();
      target->set_params_idle(maker.legal_changes(maker.uniform(1, 8)));
      ++main_report.flushes;
      const double rate = SAMPLE_RATES[maker.uniform(0, SAMPLE_RATES.size() - 1)];
      if (target->activate(rate, MAX_BLOCK_FRAMES)) {
        ++main_report.activations;
      } else {
        note_fault(main_report, "legal: activation at " + std::to_string(rate) + " Hz refused");
      }
      hand.park.store(false);
      while (hand.parked.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    } else if (action <= 4) {
      // Saved while the audio thread renders, and loaded back (now and then an older one).
      auto state = target->save_state();
      if (!state) {
        note_fault(main_report, "legal: state save failed");
        continue;
      }
      ++main_report.state_saves;
      if (saved.size() < 4) saved.push_back(*state);
      const auto& load = maker.chance(3) ? saved[maker.uniform(0, saved.size() - 1)] : *state;
      if (target->load_state(load)) {
        ++main_report.state_loads;
      } else {
        note_fault(main_report, "legal: a state the plug-in saved was refused");
      }
    } else if (action == 5) {
      if (target->open_and_close_editor(3)) {
        ++main_report.editor_opens;
      } else {
        note_fault(main_report, "legal: the editor did not open");
      }
    } else if (action == 6) {
      target->set_params_idle(maker.legal_changes(maker.uniform(1, 8)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(maker.uniform(1, 5)));
    }
  }
  hand.done.store(true);
  audio.join();
  target->deactivate();
  main_report.add(audio_report);
  main_report.instance_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return main_report;
}

}  // namespace korvo::stress
