// The careless host: wrong values, wrong events, wrong buffers and a state of
// random bytes, each followed by a plain block that must play.

#include <array>
#include <chrono>
#include <limits>

#include "tools/stress/blocks.h"
#include "tools/stress/scenarios.h"
#include "tools/stress/tally.h"

namespace korvo::stress {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = StressEvent::Kind;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<double, 8> WILD_VALUES{QUIET_NAN, INF, -INF, 1e300, -1e300, 7.5, -3.0, 1e-320};
constexpr std::array<int, 7> WILD_KEYS{128, 300, -2, -129, 32767, -32768, 1000};
constexpr std::array<int, 6> WILD_CHANNELS{16, 99, -2, 255, 32767, -32768};
constexpr std::array<int, 5> WILD_PORTS{1, 2, -3, 100, 32767};

// One abusive block: `round` picks what is wrong with it.
BlockSpec abusive_block(BlockMaker& maker, std::uint32_t params, std::uint32_t round,
                        std::array<StressEvent, MAX_BLOCK_EVENTS>& events) {
  const std::uint32_t frames = maker.uniform(1, 512);
  std::size_t count = maker.uniform(1, 24);
  OutputLayout layout = OutputLayout::stereo;
  for (std::size_t i = 0; i < count; ++i) {
    StressEvent& e = events[i];
    e = StressEvent{};
    e.time = maker.uniform(0, frames - 1);
    switch (round % 6) {
      case 0:  // parameter values that are not numbers, infinite or far out of range, on any row or none
        e.kind = Kind::param;
        e.param = maker.uniform(0, params + 10);
        e.value = WILD_VALUES[maker.uniform(0, WILD_VALUES.size() - 1)];
        break;
      case 1:  // notes on keys, channels and ports that do not exist, velocities that are not numbers
        e.kind = maker.chance(3) ? Kind::note_off : Kind::note_on;
        e.key = maker.chance(2) ? WILD_KEYS[maker.uniform(0, WILD_KEYS.size() - 1)] : static_cast<int>(maker.uniform(0, 127));
        e.channel = maker.chance(2) ? WILD_CHANNELS[maker.uniform(0, WILD_CHANNELS.size() - 1)] : 0;
        e.port = maker.chance(2) ? WILD_PORTS[maker.uniform(0, WILD_PORTS.size() - 1)] : 0;
        e.value = maker.chance(4) ? WILD_VALUES[maker.uniform(0, WILD_VALUES.size() - 1)] : maker.unit();
        break;
      case 2:  // events out of time order and past the end of the block
        e.kind = maker.chance(2) ? Kind::note_on : Kind::param;
        e.key = static_cast<int>(maker.uniform(36, 96));
        e.param = maker.uniform(0, params - 1);
        e.value = maker.unit();
        e.time = maker.chance(3) ? frames + maker.uniform(0, 100000) : maker.uniform(0, frames * 2);
        if (maker.chance(8)) e.time = std::numeric_limits<std::uint32_t>::max() - maker.uniform(0, 16);
        break;
      default:  // plain notes into buffers that are not what the ports say
        e.kind = Kind::note_on;
        e.key = static_cast<int>(maker.uniform(36, 96));
        e.value = maker.unit();
        layout = round % 6 == 3 ? OutputLayout::mono : round % 6 == 4 ? OutputLayout::null_channels : OutputLayout::no_outputs;
        break;
    }
  }
  return BlockSpec{frames, std::span<const StressEvent>(events.data(), count), layout};
}

// A held note played for about 50 ms at 48 kHz; answers its peak.
float play_note(StressTarget& target, StressReport& report) {
  static constexpr StressEvent note{Kind::note_on, 0, 60, 0, 0, 0, 0.9};
  float peak = 0.0f;
  for (int i = 0; i < 10; ++i) {
    const BlockSpec block{256, i == 0 ? std::span<const StressEvent>(&note, 1) : std::span<const StressEvent>{},
                          OutputLayout::stereo};
    const BlockResult result = target.process(block);
    tally(report, block, result, true, "abuse: plain block after abuse");
    peak = std::max(peak, result.peak);
  }
  return peak;
}

}  // namespace

StressReport run_abuse(const StressOptions& options) {
  StressReport report;
  auto target = make_target(options.face);
  const std::uint32_t params = target->param_count();
  BlockMaker maker(options.seed, params);
  std::array<StressEvent, MAX_BLOCK_EVENTS> events{};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));

  const auto initial = target->save_state();
  if (!initial || !target->activate(48000.0, 1024) || !target->start_processing()) {
    note_fault(report, "abuse: the instance did not start");
    return report;
  }
  ++report.activations;
  ++report.processing_starts;

  // At least two passes over every case, however short the run.
  for (std::uint32_t round = 0; round < 48 || Clock::now() < deadline; ++round) {
    const BlockSpec block = abusive_block(maker, params, round, events);
    const BlockResult result = target->process(block);
    tally(report, block, result, false, "abuse");

    if (round % 6 == 0) {
      // The same wild values through a flush between processing calls, and from the main
      // thread while inactive (CLAP) or through the controller (VST3).
      target->stop_processing();
      target->flush_while_active(block.events);
      ++report.flushes;
      if (round % 12 == 0) {
        target->deactivate();
        target->set_params_idle(block.events);
        ++report.flushes;
        if (target->activate(48000.0, 1024)) {
          ++report.activations;
        } else {
          note_fault(report, "abuse: activation refused after wild values");
        }
      }
      if (target->start_processing()) ++report.processing_starts;
      if (const std::uint32_t wrong = target->params_out_of_range(); wrong > 0) {
        note_fault(report, "abuse: " + std::to_string(wrong) + " parameters read as out of range after wild values");
      }
    }
    if (round % 12 == 11) {
      // A megabyte of random bytes as state, bare and behind a real header: refused, the instance unchanged.
      std::vector<std::uint8_t> noise(1 << 20);
      for (auto& byte : noise) byte = static_cast<std::uint8_t>(maker.uniform(0, 255));
      const auto before = target->save_state();
      for (const bool headed : {false, true}) {
        if (headed) {
          const std::uint8_t header[] = {'M', 'S', 'W', 'K', 3, 0, 0, 0};
          std::copy(std::begin(header), std::end(header), noise.begin());
        }
        if (target->load_state(noise)) {
          ++report.state_loads;
          if (!headed) note_fault(report, "abuse: a state of random bytes was taken");
        } else {
          ++report.states_refused;
          if (target->save_state() != before) note_fault(report, "abuse: a refused state changed the instance");
        }
      }
    }
    if (round % 24 == 23) {
      // Audio goes on: from the first state, a plain note sounds.
      if (!target->load_state(*initial)) note_fault(report, "abuse: the instance's own state was refused");
      ++report.state_loads;
      const float peak = play_note(*target, report);
      if (!(peak > 0.01f)) note_fault(report, "abuse: no sound after the abuse (peak " + std::to_string(peak) + ")");
    }
  }
  target->stop_processing();
  target->deactivate();
  report.instance_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return report;
}

}  // namespace korvo::stress
