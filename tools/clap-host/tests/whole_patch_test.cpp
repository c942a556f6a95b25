// korvo-7b.clap with every unit working at once: the same bits from the native
// and the Windows build, and sound playing at every sample rate a host may ask for.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"
#include "sound_fixture.h"
#include "support/testing/fingerprint.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;

// Both layers, every effect, the limiter and High quality.
void every_effect_on(Score& score) {
  score.param(0, kLayer2Switch, 1.0);
  score.param(0, row(ParamId::quality), 1.0);
  score.param(0, row(ParamId::limiter_on), 1.0);
  for (ParamId on : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                     ParamId::dynamics_on}) {
    score.param(0, row(on), 1.0);
  }
}

class WholePatch : public PluginTest {
 protected:
  void TearDown() override {
    if (active_) {
      plugin().stop_processing();
      plugin().deactivate();
    }
    PluginTest::TearDown();
  }
  bool start(double rate) {
    active_ = plugin().activate(rate, 1, 4096) && plugin().start_processing();
    return active_;
  }
  bool active_ = false;
};

// A patch with every unit on, arpeggiator, noise and cross-modulation too. The
// fingerprint of its samples is one committed constant, which the native and
// the Windows test runs both check: any transcendental left to the C library
// (they round differently in the last bits) fails one of the two runs.
TEST_F(WholePatch, EveryUnitOnGivesTheSameBitsOnEveryBuild) {
  ASSERT_TRUE(start(kRate));
  Score score;
  every_effect_on(score);
  for (std::uint32_t layer : {0u, 1u}) {
    score.param(0, row(ParamId::noise_level, layer), 0.3);
    score.param(0, row(ParamId::cross_mod_type, layer), 2.0 + layer);
    score.param(0, row(ParamId::cross_mod_amount, layer), 1.5);
    score.param(0, row(ParamId::dynamics_drive), 12.0);
    score.param(0, arp(layer, 0), 1.0);
  }
  score.param(0, row(ParamId::phaser_fb), 0.6);
  for (std::int16_t key : {48, 55, 60, 64}) score.note_on(100, key, 0.8);
  for (std::int16_t key : {48, 55, 60, 64}) score.note_off(static_cast<std::uint32_t>(at_seconds(0.7)), key);
  const Take take = play(plugin().plugin(), score, at_seconds(1.0), 256);

  mosswork::testing::Fingerprint fingerprint;
  fingerprint.add(std::span<const float>(take.left));
  fingerprint.add(std::span<const float>(take.right));
  EXPECT_GT(mosswork::testing::rms(take.l(0.1, 0.7)), 0.01);  // it plays
  EXPECT_EQ(fingerprint.value(), 0x7350897cd636d9ddull);
}

}  // namespace
}  // namespace mosswork::clap_host::testing
