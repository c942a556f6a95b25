// Every built-in preset at a sensible level: a four-note chord at velocity 0.8
// with the limiter off never clips and is never quieter than -30 dBFS RMS.
// Prints each preset's levels.

#include <cstdio>
#include <string>

#include "factory_sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using mosswork::testing::peak;
using mosswork::testing::rms;

// A chord in the preset's own register; the split presets play two keys on each side.
std::vector<std::int16_t> chord_for(std::string_view category, std::string_view name) {
  if (name == "Split Arp and Pad") return {48, 55, 64, 67};
  if (name == "Split Bass and Lead") return {36, 43, 60, 64};
  if (category == "Bass") return {36, 43, 48, 52};
  return {57, 60, 64, 67};
}

TEST_F(FactorySound, EveryPresetPlaysAChordWithoutClippingAndLoudEnough) {
  std::printf("4-note chord at velocity 0.8 held 1.5 s, limiter off: peak dBFS, RMS dBFS while held\n");
  for (const FactoryPreset& preset : korvo::factory_presets()) {
    SCOPED_TRACE(std::string(preset.name));
    instance_ = Instance::create(*module_, host_);
    ASSERT_TRUE(instance_ && instance_->init());
    ASSERT_TRUE(plugin().activate(RATE, 1, 4096));
    ASSERT_TRUE(plugin().start_processing());
    Score notes;
    for (const std::int16_t key : chord_for(preset.category, preset.name)) hold(notes, key, 0.0, 1.5);
    const Take take = play_over(preset.name, notes, 2.5);
    const double peak_db = db(std::max(peak(take.left), peak(take.right)));
    const double rms_db = db(std::max(rms(take.l(0.0, 1.5)), rms(take.r(0.0, 1.5))));
    std::printf("  %-22s peak %6.1f  RMS %6.1f\n", std::string(preset.name).c_str(), peak_db, rms_db);
    EXPECT_LT(peak_db, 0.0);
    EXPECT_GT(rms_db, -30.0);
    plugin().stop_processing();
    plugin().deactivate();
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
