// The korvo-7b VST3 module, loaded and driven the way a VST3 host does it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "product/params/param_table.h"
#include "clap-vst3/testing/sample_rates.h"
#include "support/testing/sound_measures.h"
#include "tools/vst3-host/vst3_host.h"

namespace mosswork::vst3::host {
namespace {

// Records a failed load as a test failure and returns null, so each caller's ASSERT_NE stops that
// test.
std::unique_ptr<Module> load_module() {
  auto module = Module::load(KORVO_VST3_MODULE);
  EXPECT_TRUE(module.has_value()) << (module ? "" : module.error());
  return module ? std::move(*module) : nullptr;
}

TEST(Vst3Module, PresentsOneInstrumentClassWithItsFixedId) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  IPluginFactory3* factory = module->factory();
  // The module must present exactly one class, which is then read at index 0.
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo2 info{};
  ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "korvo-7b");
  EXPECT_STREQ(info.vendor, "Tarvik Labs");
  EXPECT_STREQ(info.version, "0.1.4");
  EXPECT_STREQ(info.subCategories, "Instrument|Synth");
  EXPECT_STREQ(info.category, "Audio Module Class");
  // The class id is compared byte for byte, so any change to it fails here.
  const unsigned char class_id[16] = {0x73, 0xa3, 0x01, 0x9e, 0xbd, 0x29, 0x5f, 0x6b,
                                      0xb5, 0xe9, 0xb5, 0x49, 0x53, 0xa6, 0x74, 0x45};
  EXPECT_EQ(std::memcmp(info.cid, class_id, 16), 0);
}

TEST(Vst3Module, MirrorsTheParameterTable) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto instance = Instance::create(*module);
  ASSERT_TRUE(instance.has_value()) << instance.error();
  IEditController* controller = (*instance)->controller();
  const auto table = korvo::param_table();
  // The controller may list more parameters than the table does, but the first table.size()
  // entries must match the table in order.
  ASSERT_GE(controller->getParameterCount(), static_cast<int32>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    ParameterInfo p{};
    ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(i), p), kResultOk);
    const mosswork::ParamSpec& spec = table[i];
    EXPECT_EQ(p.id, spec.id);
    EXPECT_EQ(narrow(p.title), spec.name) << i;
    EXPECT_EQ((p.flags & ParameterInfo::kCanAutomate) != 0, spec.automatable) << spec.name;
    const double span = static_cast<double>(spec.max) - spec.min;
    // The default is normalised over the parameter's range: for min 0, max 10 and default 2.5 this
    // gives (2.5 − 0) / 10 = 0.25.
    EXPECT_NEAR(p.defaultNormalizedValue, (static_cast<double>(spec.default_value) - spec.min) / span, 1e-6)
        << spec.name;
    // A fresh instance must start at its defaults.
    EXPECT_NEAR(controller->getParamNormalized(spec.id), p.defaultNormalizedValue, 1e-6) << spec.name;
  }
}

TEST(Vst3Module, StateSavedFromOneInstanceRestoresInAnother) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto first = Instance::create(*module);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE((*first)->start(48000.0, 256));
  testing::ParamChanges changes;
  int32 index = 0;
  // The change goes through a processed block, so the saved state reflects it.
  changes.addParameterData(4, index)->addPoint(0, 0.25, index);  // L1 Osc 1 Level
  (*first)->process(256, nullptr, &changes);
  const std::vector<unsigned char> saved = (*first)->save_state();
  // The state must be at least 12 bytes long and begin with the four marker bytes.
  ASSERT_GE(saved.size(), 12u);
  EXPECT_EQ(std::memcmp(saved.data(), "MSWK", 4), 0);

  auto second = Instance::create(*module);
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE((*second)->load_state(saved));
  EXPECT_NEAR((*second)->controller()->getParamNormalized(4), 0.25, 1e-6);
  // Saving the restored instance must give the identical byte sequence.
  EXPECT_EQ((*second)->save_state(), saved) << "the state passes through byte for byte";
}

// A VST3 validator's process-format test sets up each of its rates and then
// activates: a host trusts an accepted setup to activate. korvo-7b plays from
// 1 kHz to 768 kHz; a rate outside is refused where the host asks, and the
// previous setup still activates and plays.
TEST(Vst3Module, SetupAcceptsExactlyTheSampleRatesThatActivate) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto instance = Instance::create(*module);
  ASSERT_TRUE(instance.has_value());
  struct Case {
    double rate;
    bool accepted;
  };
  std::vector<Case> cases;
  // Each validator rate is expected to be accepted exactly when it is at most 768 000 Hz.
  for (const double rate : testing::VALIDATOR_SAMPLE_RATES) cases.push_back({rate, rate <= 768000.0});
  for (const double rate : testing::IMPOSSIBLE_SAMPLE_RATES) cases.push_back({rate, false});
  for (const Case& c : cases) {
    const RateCheck check = (*instance)->check_rate(c.rate, 512);
    EXPECT_EQ(check.setup, c.accepted ? kResultOk : kResultFalse) << c.rate << " Hz";
    // Activation must succeed even after a refused setup, because the previous setup is still in
    // force.
    EXPECT_EQ(check.activate, kResultOk) << c.rate << (c.accepted ? " Hz" : " Hz refused, then the previous setup");
    EXPECT_EQ(check.process, kResultOk) << c.rate << " Hz";
    EXPECT_TRUE(check.finite) << c.rate << " Hz";
  }
}

TEST(Vst3Module, HundredInstancesInARow) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  // Each iteration's instance is destroyed when it goes out of scope, so creation, start, one
  // block and teardown repeat 100 times.
  for (int i = 0; i < 100; ++i) {
    auto instance = Instance::create(*module);
    ASSERT_TRUE(instance.has_value()) << i;
    ASSERT_TRUE((*instance)->start(44100.0, 128));
    (*instance)->process(128, nullptr, nullptr);
  }
}

// Parameters that leave one pure sine on layer 1: Osc 1 Wave Sine, Osc 2 off,
// the filter wide open.
void sine_patch(testing::ParamChanges& changes) {
  // One index variable serves all three queues, since its value is overwritten on each call and
  // never read.
  int32 index = 0;
  changes.addParameterData(0, index)->addPoint(0, 0.0, index);   // L1 Osc 1 Wave: Sine
  changes.addParameterData(11, index)->addPoint(0, 0.0, index);  // L1 Osc 2 Level
  changes.addParameterData(19, index)->addPoint(0, 1.0, index);  // L1 Cutoff: 16 kHz
}

constexpr double RATE = 48000.0;

// Plays `key` from the start of a sine patch and returns `blocks` blocks of 512 frames (left channel).
std::vector<float> play(Instance& instance, int16 key, int blocks, IParameterChanges* extra = nullptr) {
  testing::ParamChanges setup;
  sine_patch(setup);
  instance.process(512, nullptr, &setup);
  testing::EventList notes;
  notes.note(true, 0, key, 0.8f);
  std::vector<float> out;
  for (int b = 0; b < blocks; ++b) {
    const Block block = instance.process(512, b == 0 ? &notes : nullptr, b == 0 ? extra : nullptr);
    out.insert(out.end(), block.left.begin(), block.left.end());
  }
  return out;
}

TEST(Vst3ModuleSound, ANotePlaysItsPitch) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  for (const int16 key : {57, 69, 81}) {
    auto instance = Instance::create(*module);
    ASSERT_TRUE(instance.has_value());
    ASSERT_TRUE((*instance)->start(RATE, 512));
    const std::vector<float> out = play(**instance, key, 24);
    // The first 4096 frames (8 of the 24 blocks) are skipped, so only the settled part is
    // measured.
    const std::span<const float> settled(out.data() + 4096, out.size() - 4096);
    // Equal temperament from A = 440 Hz: key 57 gives 220 Hz and key 81 gives 880 Hz.
    const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    // dominant_frequency is scaled by the rate into hertz, and the tolerance is 0.2 % of the
    // expected pitch.
    EXPECT_NEAR(mosswork::testing::dominant_frequency(settled) * RATE, expected, expected * 0.002) << key;
    EXPECT_GT(mosswork::testing::rms(settled), 0.01) << key;
  }
}

TEST(Vst3ModuleSound, PitchBendThroughTheMidiMappingBends) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto instance = Instance::create(*module);
  ASSERT_TRUE(instance.has_value());
  void* obj = nullptr;
  ASSERT_EQ((*instance)->component()->queryInterface(iid::IMidiMapping.bytes, &obj), kResultOk);
  auto* mapping = static_cast<IMidiMapping*>(obj);
  ParamID bend_id = 0;
  // The parameter that bus 0, channel 0 maps pitch bend to; the mapping interface is released once
  // the id is known.
  ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, bend_id), kResultTrue);
  mapping->release();

  ASSERT_TRUE((*instance)->start(RATE, 512));
  testing::ParamChanges bend;
  int32 index = 0;
  bend.addParameterData(bend_id, index)->addPoint(0, 1.0, index);
  const std::vector<float> out = play(**instance, 69, 24, &bend);
  const std::span<const float> settled(out.data() + 4096, out.size() - 4096);
  // Full bend up with the default range of 2 semitones (8191 of 8192 steps).
  const double expected = 440.0 * std::pow(2.0, 2.0 * 8191.0 / 8192.0 / 12.0);
  EXPECT_NEAR(mosswork::testing::dominant_frequency(settled) * RATE, expected, expected * 0.002);
}

TEST(Vst3ModuleSound, AParameterChangeReachesTheSoundAtItsSamplePosition) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto steady = Instance::create(*module);
  auto changed = Instance::create(*module);
  ASSERT_TRUE(steady.has_value() && changed.has_value());
  ASSERT_TRUE((*steady)->start(RATE, 2048));
  ASSERT_TRUE((*changed)->start(RATE, 2048));
  testing::EventList notes;
  notes.note(true, 0, 60, 0.8f);
  (*steady)->process(2048, &notes, nullptr);
  (*changed)->process(2048, &notes, nullptr);

  constexpr int32 AT = 1000;
  testing::ParamChanges change;
  int32 index = 0;
  change.addParameterData(4, index)->addPoint(AT, 0.0, index);  // L1 Osc 1 Level to 0
  const Block a = (*steady)->process(2048, nullptr, nullptr);
  const Block b = (*changed)->process(2048, nullptr, &change);
  // Frames before the change must be bit-identical, which requires both instances to render
  // deterministically.
  for (int32 i = 0; i < AT; ++i) ASSERT_EQ(a.left[static_cast<std::size_t>(i)], b.left[static_cast<std::size_t>(i)]) << i;
  double difference = 0.0;
  // Within the 64 frames from the change on, at least one sample must differ by more than 1e-4.
  for (int32 i = AT; i < AT + 64; ++i) {
    difference = std::max(difference, std::fabs(static_cast<double>(a.left[static_cast<std::size_t>(i)]) -
                                                b.left[static_cast<std::size_t>(i)]));
  }
  EXPECT_GT(difference, 1e-4) << "the change is heard right after its frame";
}

TEST(Vst3ModuleSound, RestoredStateSoundsTheSame) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto source = Instance::create(*module);
  ASSERT_TRUE(source.has_value());
  ASSERT_TRUE((*source)->start(RATE, 512));
  testing::ParamChanges patch;
  sine_patch(patch);
  (*source)->process(512, nullptr, &patch);
  // The state is saved after the patch block, so it carries the sine patch.
  const std::vector<unsigned char> saved = (*source)->save_state();

  // Two fresh instances restored from the same state render the same samples.
  std::vector<float> renders[2];
  for (auto& render : renders) {
    auto copy = Instance::create(*module);
    ASSERT_TRUE(copy.has_value());
    // The state is loaded before start, so the restore happens while the instance is inactive.
    ASSERT_TRUE((*copy)->load_state(saved));
    ASSERT_TRUE((*copy)->start(RATE, 512));
    testing::EventList notes;
    notes.note(true, 0, 69, 0.8f);
    for (int b = 0; b < 12; ++b) {
      const Block block = (*copy)->process(512, b == 0 ? &notes : nullptr, nullptr);
      render.insert(render.end(), block.left.begin(), block.left.end());
    }
  }
  // Exact equality: two restores of the same bytes must render bit-identical samples.
  EXPECT_EQ(renders[0], renders[1]);
  // The first 2048 of the 6144 rendered frames are skipped before the pitch is measured.
  const std::span<const float> settled(renders[0].data() + 2048, renders[0].size() - 2048);
  EXPECT_NEAR(mosswork::testing::dominant_frequency(settled) * RATE, 440.0, 1.0) << "the sine patch came back";
}

// A host that runs at an odd low rate: setActive(true) succeeds at 1 234.5678 Hz
// and a chord through both layers and every effect plays its pitch, stays
// finite and bounded, and falls silent after its release.
TEST(Vst3ModuleSound, AnOddLowRatePlaysWithEveryEffectOn) {
  constexpr double LOW_RATE = 1234.5678;
  constexpr int32 BLOCK = 64;
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto instance = Instance::create(*module);
  ASSERT_TRUE(instance.has_value());
  ASSERT_TRUE((*instance)->start(LOW_RATE, BLOCK));
  testing::ParamChanges patch;
  int32 index = 0;
  // Every change sits at frame 0 of the single patch block processed before any note.
  const auto set = [&](ParamID id, double normalised) {
    patch.addParameterData(id, index)->addPoint(0, normalised, index);
  };
  for (std::uint32_t layer : {0u, 1u}) {
    set(korvo::layer_row(layer, 0), 0.0);   // Osc 1 Wave: Sine
    set(korvo::layer_row(layer, 11), 0.0);  // Osc 2 Level
    set(korvo::layer_row(layer, 35), 0.0);  // Env 2 Release: shortest
  }
  set(korvo::FIRST_SWITCH_ROW, 1.0);  // Layer 2
  for (ParamID on : {154u, 155u, 156u, 160u, 166u, 172u, 177u}) set(on, 1.0);  // limiter, High, every effect
  set(168, 0.0);  // Delay FB
  set(174, 0.0);  // Reverb Decay: shortest
  (*instance)->process(BLOCK, nullptr, &patch);

  std::vector<float> out;
  // 60 blocks of 64 frames make 3840 frames, which is about 3.11 s at 1234.5678 Hz.
  for (int b = 0; b < 60; ++b) {  // about 3.1 s
    testing::EventList notes;
    // The first argument is true only in block 0, so the list played in block 20 (frame 1280,
    // about 1.04 s) turns both keys off.
    for (int16 key : {45, 52}) notes.note(b == 0, 0, key, 0.8f);  // on in the first block, off in block 20
    const Block block = (*instance)->process(BLOCK, b == 0 || b == 20 ? &notes : nullptr, nullptr);
    out.insert(out.end(), block.left.begin(), block.left.end());
  }
  // Every sample must be finite and within ±1.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v) && std::fabs(v) <= 1.0f; }));
  // Frames 300 to 1199 lie wholly before the release at frame 1280.
  const std::span<const float> held(out.data() + 300, 900);
  const double pitch = mosswork::testing::dominant_frequency(held) * LOW_RATE;
  // Key 45 is 110 Hz and key 52 is 164.81 Hz; either may dominate, and each is allowed a 0.6 %
  // error.
  const bool a2_or_e3 = std::fabs(pitch / 110.0 - 1.0) < 0.006 || std::fabs(pitch / 164.81 - 1.0) < 0.006;
  EXPECT_TRUE(a2_or_e3) << pitch << " Hz";
  EXPECT_GT(mosswork::testing::rms(held), 0.02);
  // The last 600 frames start at frame 3240, about 2.62 s in and roughly 1.6 s after the release.
  const std::span<const float> end(out.data() + out.size() - 600, 600);
  EXPECT_LT(mosswork::testing::peak(end), 2e-3) << "silent after the release, but for the chorus's noise floor";
}

}  // namespace
}  // namespace mosswork::vst3::host
