// Short runs of the stress scenarios through both faces of the plug-in: the
// restless host's calls are all taken, the careless host's inputs are refused or
// ignored with sound afterwards, and a crowd of instances plays side by side;
// never a sample that is not finite, never an allocation in a process call.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/testing/alloc_guard.h"
#include "tools/stress/faces.h"
#include "tools/stress/memory.h"
#include "tools/stress/scenarios.h"

namespace korvo::stress {
namespace {

class Stress : public ::testing::TestWithParam<Face> {
 protected:
  static void SetUpTestSuite() { module_ = new PluginModule; }
  static void TearDownTestSuite() { delete module_; }
  StressOptions options(double seconds) const {
    StressOptions o;
    o.face = GetParam();
    o.seconds = seconds;
    return o;
  }
  static inline PluginModule* module_ = nullptr;
};

std::string faults(const StressReport& report) {
  std::string text = report.summary();
  for (const auto& fault : report.faults) text += "\n" + fault;
  return text;
}

TEST_P(Stress, ARestlessHostIsServedThroughout) {
  ASSERT_TRUE(mosswork::testing::allocation_counting_active());
  const StressReport report = run_legal(options(1.5));
  EXPECT_TRUE(report.clean()) << faults(report);
  EXPECT_GT(report.blocks, 0u) << faults(report);
  EXPECT_GT(report.zero_frame_blocks, 0u);
  EXPECT_GT(report.state_loads, 0u);
  EXPECT_GT(report.activations, 1u) << "re-activated at another rate";
  EXPECT_GT(report.flushes, 0u);
  EXPECT_GT(report.editor_opens, 0u);
}

TEST_P(Stress, ACarelessHostsInputIsRefusedOrIgnoredAndTheSoundGoesOn) {
  const StressReport report = run_abuse(options(0.5));
  EXPECT_TRUE(report.clean()) << faults(report);
  EXPECT_GE(report.states_refused, 4u) << "random bytes, bare and behind a header, twice";
  // CLAP answers a block with null channel pointers with an error; the VST3 layer plays it into nothing.
  if (GetParam() == Face::clap) {
    EXPECT_GT(report.blocks_refused, 0u) << "null channel pointers are refused";
  }
  EXPECT_GT(report.blocks, 48u);
}

TEST_P(Stress, InstancesOnTheirOwnThreadsPlaySideBySide) {
  StressOptions o = options(1.0);
  o.instances = 4;
  o.memory_minutes = {0.005, 1.0 / 60.0};  // at 0.3 s and at the very end
  const StressReport report = run_soak(o);
  EXPECT_TRUE(report.clean()) << faults(report);
  EXPECT_EQ(report.activations, 4u);
  EXPECT_GE(report.blocks, 4u);
  ASSERT_EQ(report.memory_readings.size(), 2u);
  for (const MemoryReading& reading : report.memory_readings) EXPECT_GT(reading.sample.resident_kib, 0u);
  EXPECT_EQ(report.memory_readings[1].minute, 1.0 / 60.0);
}

TEST(Memory, TheHeapInUseFollowsWhatTheProgramHolds) {
  const std::optional<std::uint64_t> before = heap_in_use_kib();
  if (!before) GTEST_SKIP() << "this allocator does not tell what it has handed out";
  // Held where the compiler cannot see it unused, so the allocation stays.
  static std::vector<std::uint8_t> held;
  held.assign(std::size_t{8} << 20, 1);
  const std::uint64_t holding = heap_in_use_kib().value();
  std::vector<std::uint8_t>().swap(held);
  const std::uint64_t after = heap_in_use_kib().value();
  EXPECT_GE(holding, *before + 8 * 1024);
  EXPECT_LE(after + 8 * 1024, holding);
}

INSTANTIATE_TEST_SUITE_P(Faces, Stress, ::testing::Values(Face::clap, Face::vst3),
                         [](const auto& info) { return face_name(info.param); });

}  // namespace
}  // namespace korvo::stress
