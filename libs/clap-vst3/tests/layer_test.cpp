// The VST3 layer driven the way a host drives it, over a small CLAP plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "clap-vst3/factory.h"
#include "clap-vst3/log.h"
#include "clap-vst3/module_timers.h"
#include "clap-vst3/param_mirror.h"
#include "clap-abi/clap/ext/params.h"
#include "fake_clap_plugin.h"
#include "clap-vst3/testing/host_objects.h"
#include "clap-vst3/testing/sample_rates.h"
#include "support/testing/alloc_guard.h"
#include "support/testing/sound_measures.h"
#include "support/thread_roles.h"
#include "support/utf8.h"

namespace mosswork::vst3 {
namespace {

using testing::EventList;
using testing::MemoryStream;
using testing::ParamChanges;
using testing::RecordingHandler;

// The rate predicate lets setupProcessing refuse exactly the rates at which the plug-in's activate
// would fail.
const ClassConfig CONFIG{Uid::from_words(0x73a3019e, 0xbd295f6b, 0xb5e9b549, 0x53a67445), "Instrument|Synth",
                         &fake_clap::accepts_sample_rate};

using testing::narrow;

// One module load: InitDll, GetPluginFactory ... ExitDll.
class LayerTest : public ::testing::Test {
 protected:
  // Resets the state before init_dll, so the entry's init counter starts from zero in every test.
  void SetUp() override {
    fake_clap::reset_state();
    init_dll();
    factory_ = static_cast<IPluginFactory3*>(get_plugin_factory(fake_clap::entry(), "/plugins/fake.vst3", CONFIG));
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    // Releases the factory before exit_dll. The module tests show that the last matching exit is
    // what deinitialises the entry.
    factory_->release();
    exit_dll();
  }

  // A created and initialised instance, as its component interface.
  IComponent* create() {
    void* obj = nullptr;
    // Asks for IComponent directly and initialises it with a null context.
    EXPECT_EQ(factory_->createInstance(CONFIG.class_id.bytes, iid::IComponent.bytes, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
    return component;
  }

  // The returned pointer stays usable only while the test's original reference lives, so destroy
  // has to come after its last use.
  template <typename I>
  static I* as(FUnknown* object, const Uid& id) {
    void* obj = nullptr;
    EXPECT_EQ(object->queryInterface(id.bytes, &obj), kResultOk);
    object->release();  // keep the count as it was: the test holds the first reference
    return static_cast<I*>(obj);
  }

  static void destroy(IComponent* component) {
    // Terminates before releasing, so the CLAP plug-in is destroyed while the object still exists.
    component->terminate();
    component->release();
  }

  static void pump(int ticks) {
    // Each tick advances the clock by one timer-window period. The period is 20 ms, as the timer
    // test below relies on.
    for (int i = 0; i < ticks; ++i) module_timers().tick(static_cast<std::uint64_t>(now_ms_ += TIMER_WINDOW_PERIOD_MS));
  }

  IPluginFactory3* factory_ = nullptr;
  // The clock is static and never reset, so time seen by the module timers only moves forward,
  // even across tests.
  static inline std::uint64_t now_ms_ = 0;
};

TEST_F(LayerTest, FactoryPresentsOneInstrumentClassFromTheDescriptor) {
  EXPECT_EQ(fake_clap::state().entry_inits, 1);
  EXPECT_EQ(fake_clap::state().entry_path, "/plugins/fake.vst3");
  // One CLAP descriptor maps to one VST3 class. The category is fixed, and the subcategories come
  // from CONFIG rather than from the plug-in's features.
  EXPECT_EQ(factory_->countClasses(), 1);

  PClassInfo2 info{};
  ASSERT_EQ(factory_->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "Fake Synth");
  EXPECT_STREQ(info.vendor, "Test Vendor");
  EXPECT_STREQ(info.version, "1.2.3");
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.subCategories, "Instrument|Synth");
  EXPECT_EQ(std::memcmp(info.cid, CONFIG.class_id.bytes, 16), 0);

  PClassInfoW wide{};
  ASSERT_EQ(factory_->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(narrow(wide.name), "Fake Synth");
  EXPECT_EQ(factory_->getClassInfo(1, nullptr), kInvalidArgument);

  // obj starts non-null, so the check below proves the failed call cleared it.
  void* obj = reinterpret_cast<void*>(1);
  const Uid other = Uid::from_words(1, 2, 3, 4);
  EXPECT_NE(factory_->createInstance(other.bytes, iid::IComponent.bytes, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);

  // A second GetPluginFactory answers the same factory and does not init again.
  IPluginFactory* again = get_plugin_factory(fake_clap::entry(), "/elsewhere", CONFIG);
  // The path passed in is ignored, the same factory comes back with an extra reference, and the
  // entry is not initialised again.
  EXPECT_EQ(again, factory_);
  again->release();
  EXPECT_EQ(fake_clap::state().entry_inits, 1);
}

TEST(LayerModule, InitAndExitAreCountedAndTheLastExitDeinitialisesTheEntry) {
  fake_clap::reset_state();
  ASSERT_TRUE(init_dll());
  // Two inits need two exits. The entry deinitialises only on the second exit, and the timer
  // window stays open until then.
  ASSERT_TRUE(init_dll());
  EXPECT_TRUE(timer_window_is_open());
  IPluginFactory* factory = get_plugin_factory(fake_clap::entry(), "/p", CONFIG);
  ASSERT_NE(factory, nullptr);
  factory->release();
  EXPECT_TRUE(exit_dll());
  EXPECT_EQ(fake_clap::state().entry_deinits, 0);
  EXPECT_TRUE(timer_window_is_open());
  EXPECT_TRUE(exit_dll());
  EXPECT_EQ(fake_clap::state().entry_deinits, 1);
  EXPECT_FALSE(timer_window_is_open());
  EXPECT_FALSE(exit_dll()) << "an unmatched ExitDll is refused";
  EXPECT_EQ(dll_init_count(), 0);
}

TEST(LayerModule, AnEntryWithoutAPluginIsDeinitialisedAgainAndRefused) {
  fake_clap::reset_state();
  init_dll();
  // Each attempt initialises the entry, finds no factory, deinitialises again and returns null.
  // That is why the counters end at 2 and 2.
  EXPECT_EQ(get_plugin_factory(fake_clap::empty_entry(), "/p", CONFIG), nullptr);
  EXPECT_EQ(get_plugin_factory(fake_clap::empty_entry(), "/p", CONFIG), nullptr);
  exit_dll();
  EXPECT_EQ(fake_clap::state().entry_inits, 2);
  EXPECT_EQ(fake_clap::state().entry_deinits, 2) << "every init is matched by a deinit";
}

// A host trusts an accepted setup to activate: setupProcessing answers as the
// plug-in would, and a refused setup leaves the previous one in place.
TEST_F(LayerTest, SetupRefusesTheRatesThePluginRefusesAndKeepsThePreviousSetup) {
  // For every rate, setupProcessing agrees with the predicate, and setActive still succeeds.
  // previous stays 0 until a rate is accepted, so until then the plug-in must not have recorded
  // any rate.
  IComponent* component = create();
  auto* processor = as<IAudioProcessor>(component, iid::IAudioProcessor);
  const std::vector<double> rates = testing::checked_sample_rates();
  double previous = 0.0;
  for (const double rate : rates) {
    const bool plays = fake_clap::accepts_sample_rate(rate);
    ProcessSetup setup{kRealtime, kSample32, 256, rate};
    EXPECT_EQ(processor->setupProcessing(setup), plays ? kResultOk : kResultFalse) << rate;
    if (plays) previous = rate;
    EXPECT_EQ(component->setActive(1), kResultOk) << rate;
    EXPECT_EQ(fake_clap::state().sample_rate, previous) << rate;
    component->setActive(0);
  }
  // All but 5 of the checked rates fall within 1 kHz to 768 kHz.
  EXPECT_EQ(rates.size() - std::count_if(rates.begin(), rates.end(), fake_clap::accepts_sample_rate), 5u)
      << "1234567.8 Hz and the four impossible rates are refused";
  destroy(component);
}

// Over a plug-in whose module does not tell its rates, only rates no plug-in
// plays at are refused.
TEST(LayerModule, WithoutThePluginsAnswerSetupRefusesOnlyImpossibleRates) {
  fake_clap::reset_state();
  init_dll();
  // This config leaves out the predicate, so the layer can refuse only rates that no plug-in could
  // play at. 1234567.8 Hz passes here even though this plug-in would refuse it.
  const ClassConfig generic{CONFIG.class_id, CONFIG.sub_categories};
  IPluginFactory* factory = get_plugin_factory(fake_clap::entry(), "/p", generic);
  ASSERT_NE(factory, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(generic.class_id.bytes, iid::IAudioProcessor.bytes, &obj), kResultOk);
  auto* processor = static_cast<IAudioProcessor*>(obj);
  for (const double rate : testing::IMPOSSIBLE_SAMPLE_RATES) {
    ProcessSetup setup{kRealtime, kSample32, 256, rate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultFalse) << rate;
  }
  ProcessSetup high{kRealtime, kSample32, 256, 1234567.8};
  EXPECT_EQ(processor->setupProcessing(high), kResultOk);
  processor->release();
  factory->release();
  exit_dll();
}

TEST_F(LayerTest, ParametersMirrorThePluginsWithHiddenMidiParametersAfterThem) {
  IComponent* component = create();
  auto* controller = as<IEditController>(component, iid::IEditController);
  // The 3 plug-in parameters come first, followed by 130 hidden MIDI parameters for each of 16
  // channels.
  ASSERT_EQ(controller->getParameterCount(), 3 + 16 * 130);

  ParameterInfo wave{};
  ASSERT_EQ(controller->getParameterInfo(1, wave), kResultOk);
  EXPECT_EQ(wave.id, fake_clap::WAVE_ID);
  EXPECT_EQ(narrow(wave.title), "Wave \xE2\x80\x94 Shape");
  // Wave runs from 0 to 3, which gives 3 steps, and its default of 1 normalises to 1/3.
  EXPECT_EQ(wave.stepCount, 3);
  EXPECT_DOUBLE_EQ(wave.defaultNormalizedValue, 1.0 / 3.0);
  EXPECT_EQ(wave.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsList);

  ParameterInfo slot{};
  ASSERT_EQ(controller->getParameterInfo(2, slot), kResultOk);
  EXPECT_EQ(slot.flags & ParameterInfo::kCanAutomate, 0);
  EXPECT_DOUBLE_EQ(slot.defaultNormalizedValue, 0.5);
  // Slot runs from -2 to 2. 0.76 maps to -2 + 0.76·4 = 1.04, which rounds to the step 1.
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(fake_clap::SLOT_ID, 0.76), 1.0) << "stepped values round";

  ParameterInfo bend{};
  // Index 3+129 is the last MIDI parameter of the first channel, which is pitch bend.
  ASSERT_EQ(controller->getParameterInfo(3 + 129, bend), kResultOk);
  EXPECT_EQ(narrow(bend.title), "MIDI 1 Pitch Bend");
  EXPECT_NE(bend.flags & ParameterInfo::kIsHidden, 0);
  EXPECT_EQ(controller->getParameterInfo(3 + 16 * 130, bend), kInvalidArgument);

  String128 text{};
  // A normalised 1.0 is plain 3, which is "Pulse". Typing "Saw" gives plain 2, which is 2/3.
  // Gain's default of 1 in the range 0 to 2 reads as 0.5.
  ASSERT_EQ(controller->getParamStringByValue(fake_clap::WAVE_ID, 1.0, text), kResultOk);
  EXPECT_EQ(narrow(text), "Pulse");
  std::u16string typed = u"Saw";
  ParamValue normalized = -1;
  ASSERT_EQ(controller->getParamValueByString(fake_clap::WAVE_ID, typed.data(), normalized), kResultOk);
  EXPECT_DOUBLE_EQ(normalized, 2.0 / 3.0);
  std::u16string nonsense = u"loud";
  EXPECT_EQ(controller->getParamValueByString(fake_clap::WAVE_ID, nonsense.data(), normalized), kResultFalse);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(fake_clap::GAIN_ID), 0.5);

  auto* mapping = as<IMidiMapping>(component, iid::IMidiMapping);
  ParamID mapped = 0;
  // Bus 0 and channels 0 to 15 map to the channel's MIDI parameter. Bus 1 and channel 16 have no
  // assignment.
  ASSERT_EQ(mapping->getMidiControllerAssignment(0, 2, kPitchBend, mapped), kResultTrue);
  EXPECT_EQ(mapped, ParamMirror::midi_param(2, kPitchBend));
  EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 1, mapped), kResultFalse);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 1, mapped), kResultFalse);
  destroy(component);
  // Destroying the component destroys its CLAP instance.
  EXPECT_EQ(fake_clap::state().live_plugins, 0);
}

// Drives processing like a host: setup, activate, blocks of audio.
class ProcessingTest : public LayerTest {
 protected:
  // Sets the stereo output, a 256-frame maximum block and 48 kHz before activating, in the order a
  // host uses. The 256-frame limit is what splits larger blocks.
  void SetUp() override {
    LayerTest::SetUp();
    component_ = create();
    processor_ = as<IAudioProcessor>(component_, iid::IAudioProcessor);
    SpeakerArrangement stereo = kSpeakerStereo;
    ASSERT_EQ(processor_->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor_->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component_->setActive(1), kResultOk);
    ASSERT_EQ(processor_->setProcessing(1), kResultOk);
  }
  void TearDown() override {
    // Undoes the setup in reverse order.
    processor_->setProcessing(0);
    component_->setActive(0);
    destroy(component_);
    LayerTest::TearDown();
  }

  // Runs one block of `frames` with the given inputs; returns the left channel.
  std::vector<float> run(int32 frames, EventList* events, ParamChanges* changes, ParamChanges* out_changes = nullptr,
                         ProcessContext* context = nullptr) {
    // Pre-filling the outputs with 1.0 means any frame the plug-in left untouched would show up as
    // 1.0 rather than 0.
    left_.assign(static_cast<std::size_t>(frames), 1.0f);
    right_.assign(static_cast<std::size_t>(frames), 1.0f);
    float* channels[2] = {left_.data(), right_.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ProcessData data = testing::process_data(frames, out, events, changes, out_changes, context);
    EXPECT_EQ(processor_->process(data), kResultOk);
    return left_;
  }

  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  std::vector<float> left_, right_;
};

TEST_F(ProcessingTest, NotesSoundFromTheirFrameAtTheirPitchAcrossPluginBlockLimits) {
  EventList events;
  events.note(true, 300, 69, 0.8f);
  // Key 69 at frame 300 falls in the second 256-frame piece, so the plug-in sees it at offset 44.
  // It also sees only one event, even though there are 16 calls.
  const std::vector<float> out = run(4096, &events, nullptr);
  // 4096 frames arrive as 16 blocks of the plug-in's 256-frame maximum.
  EXPECT_EQ(fake_clap::state().process_lengths.size(), 16u);
  // Processing starts once for the whole host block, not once per piece.
  EXPECT_EQ(fake_clap::state().start_processing_calls, 1);
  ASSERT_EQ(fake_clap::state().events.size(), 1u);
  EXPECT_EQ(fake_clap::state().events[0].time, 300u - 256u) << "time within the second piece";
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
  // Measures from frame 512, well after the note begins. At gain 1 the tone should be 440 Hz with
  // a peak of 0.5.
  const std::span<const float> tone(out.data() + 512, 3584);
  EXPECT_NEAR(mosswork::testing::dominant_frequency(tone) * 48000.0, 440.0, 1.0);
  EXPECT_NEAR(mosswork::testing::peak(tone), 0.5, 0.01);
}

// Wave has points at 10 and 40, and only the last one (normalised 1.0, plain 3) reaches the
// plug-in. The pitch bend at frame 5 arrives as a MIDI message and, being earlier, comes first.
// The NaN gain sends nothing and leaves the gain at 1.
TEST_F(ProcessingTest, ParameterQueuesPassTheirLastPointAsAPlainValue) {
  ParamChanges changes;
  int32 index = 0;
  auto* wave = changes.addParameterData(fake_clap::WAVE_ID, index);
  wave->addPoint(10, 0.0, index);
  wave->addPoint(40, 1.0, index);
  auto* bend = changes.addParameterData(ParamMirror::midi_param(0, kPitchBend), index);
  bend->addPoint(5, 1.0, index);
  auto* nan_gain = changes.addParameterData(fake_clap::GAIN_ID, index);
  nan_gain->addPoint(0, std::nan(""), index);
  run(128, nullptr, &changes);

  const auto& seen = fake_clap::state().events;
  ASSERT_EQ(seen.size(), 2u) << "one event per queue, none for a non-finite value";
  EXPECT_EQ(seen[0].type, CLAP_EVENT_MIDI);
  EXPECT_EQ(seen[0].time, 5u);
  // The status byte is pitch bend on channel 0. A normalised 1.0 gives a top data byte of 0x7F.
  EXPECT_EQ(seen[0].midi[0], 0xE0);
  EXPECT_EQ(seen[0].midi[2], 0x7F);
  EXPECT_EQ(seen[1].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(seen[1].time, 40u);
  EXPECT_EQ(seen[1].value, 3.0);
  EXPECT_EQ(fake_clap::state().gain, 1.0);
}

TEST_F(ProcessingTest, MidiParametersReadBackInRangeAfterValuesOutsideIt) {
  auto* controller = as<IEditController>(component_, iid::IEditController);
  const ParamID wheel = ParamMirror::midi_param(0, 1);
  // Values outside 0 to 1 are stored clamped, so 7.5 reads back as 1.0 and -3.0 as 0.0.
  ASSERT_EQ(controller->setParamNormalized(wheel, 7.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(wheel), 1.0);

  ParamChanges changes;
  int32 index = 0;
  changes.addParameterData(wheel, index)->addPoint(0, -3.0, index);
  run(64, nullptr, &changes);
  EXPECT_EQ(controller->getParamNormalized(wheel), 0.0);
  ASSERT_EQ(fake_clap::state().events.size(), 1u);
  EXPECT_EQ(fake_clap::state().events[0].midi[2], 0) << "the wheel message carries the clamped value";
}

TEST_F(ProcessingTest, TransportReachesThePlugin) {
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
  context.tempo = 97.5;
  // With the project-time flag set, even a negative beat position gives the plug-in a beats
  // timeline.
  context.projectTimeMusic = -1.0;
  run(64, nullptr, nullptr, nullptr, &context);
  EXPECT_EQ(fake_clap::state().tempo, 97.5);
  EXPECT_NE(fake_clap::state().transport_flags & CLAP_TRANSPORT_IS_PLAYING, 0u);
  EXPECT_NE(fake_clap::state().transport_flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 0u);

  // Without the project-time flag the plug-in hears of no beat position (and runs free), not of beat 0.
  context.state = ProcessContext::kPlaying;
  run(64, nullptr, nullptr, nullptr, &context);
  EXPECT_NE(fake_clap::state().transport_flags & CLAP_TRANSPORT_IS_PLAYING, 0u);
  EXPECT_EQ(fake_clap::state().transport_flags & (CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TEMPO), 0u);
}

TEST_F(ProcessingTest, PluginEditsBecomeOutputChangesAndHostEditsFromTheTimer) {
  RecordingHandler handler;
  auto* controller = as<IEditController>(component_, iid::IEditController);
  controller->setComponentHandler(&handler);
  // The edit of gain to 1.5, over a range of 0 to 2, comes back in the output changes as 0.75. The
  // component handler hears about it only on the next timer tick.
  fake_clap::state().pending_edits.push_back({fake_clap::GAIN_ID, 1.5});
  ParamChanges out_changes;
  run(64, nullptr, nullptr, &out_changes);
  ASSERT_EQ(out_changes.queues.size(), 1u);
  EXPECT_EQ(out_changes.queues[0].getParameterId(), fake_clap::GAIN_ID);
  EXPECT_EQ(out_changes.queues[0].points.at(0).second, 0.75);
  EXPECT_TRUE(handler.calls.empty()) << "host edits happen on the UI thread, from the timer";
  pump(1);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 0", "perform 0 0.750000", "end 0"}));
  controller->setComponentHandler(nullptr);
}

TEST_F(ProcessingTest, AFlushRequestRunsOnTheTimerOnlyWhileInactiveAndOtherwiseWithTheNextBlock) {
  RecordingHandler handler;
  auto* controller = as<IEditController>(component_, iid::IEditController);
  controller->setComponentHandler(&handler);
  // SetUp's setProcessing(1) did not start the plug-in; the first block does. So stopping before
  // any block makes no stop call.
  processor_->setProcessing(0);
  EXPECT_EQ(fake_clap::state().stop_processing_calls, 0) << "never started: no block yet";
  run(16, nullptr, nullptr);  // a block starts processing
  processor_->setProcessing(0);
  EXPECT_EQ(fake_clap::state().stop_processing_calls, 1);

  const auto* params = static_cast<const clap_host_params_t*>(
      fake_clap::state().host->get_extension(fake_clap::state().host, CLAP_EXT_PARAMS));
  // Active, not processing: the audio thread may enter process() at any moment,
  // so the timer leaves the plug-in alone and the next block flushes.
  fake_clap::state().pending_edits.push_back({fake_clap::WAVE_ID, 2.0});
  // Asks for a flush through the host's params extension, the same way the plug-in would.
  params->request_flush(fake_clap::state().host);
  pump(1);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(fake_clap::state().pending_edits.size(), 1u) << "the plug-in was not flushed from the timer";
  ParamChanges out_changes;
  run(16, nullptr, nullptr, &out_changes);
  ASSERT_EQ(out_changes.queues.size(), 1u);
  EXPECT_EQ(out_changes.queues[0].getParameterId(), fake_clap::WAVE_ID);
  pump(1);
  // Wave 2.0 is reported as 2/3. The handler call is made on the tick after the block that carried
  // the edit.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 7", "perform 7 " + std::to_string(2.0 / 3.0), "end 7"}));

  // Inactive: the timer flushes.
  processor_->setProcessing(0);
  component_->setActive(0);
  handler.calls.clear();
  fake_clap::state().pending_edits.push_back({fake_clap::WAVE_ID, 1.0});
  params->request_flush(fake_clap::state().host);
  pump(1);
  // While inactive, the timer flushes the plug-in itself, and wave 1.0 is reported as 1/3 on the
  // same tick.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 7", "perform 7 " + std::to_string(1.0 / 3.0), "end 7"}));
  controller->setComponentHandler(nullptr);
}

TEST_F(ProcessingTest, TheControllerAnswersAHostSetValueAtOnceUntilThePluginReportsThatParameter) {
  RecordingHandler handler;
  auto* controller = as<IEditController>(component_, iid::IEditController);
  controller->setComponentHandler(&handler);
  ASSERT_EQ(controller->setParamNormalized(fake_clap::GAIN_ID, 0.9), kResultOk);
  // A host value reads back at once, before any block runs, and an unknown id is refused.
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(fake_clap::GAIN_ID), 0.9);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(fake_clap::WAVE_ID), 1.0 / 3.0) << "others untouched";
  EXPECT_EQ(controller->setParamNormalized(12345, 0.5), kInvalidArgument);

  // The plug-in's own edit of the parameter is what the controller shows next.
  fake_clap::state().pending_edits.push_back({fake_clap::GAIN_ID, 1.5});
  fake_clap::state().gain = 1.5;
  run(16, nullptr, nullptr);
  pump(1);
  // Once the plug-in reports gain 1.5 and a tick runs, the controller shows 0.75 instead of the
  // host's 0.9.
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(fake_clap::GAIN_ID), 0.75);
  controller->setComponentHandler(nullptr);
}

TEST_F(ProcessingTest, PolyphonicPressureReachesThePluginAsMidi) {
  EventList events;
  Event e{};
  e.type = Event::kPolyPressureEvent;
  e.sampleOffset = 12;
  // Channel 3, key 64 and a pressure of 1.0 become the status 0xA3 with data bytes 64 and 127.
  e.polyPressure = PolyPressureEvent{3, 64, 1.0f, -1};
  events.events.push_back(e);
  // Key 200 is outside the MIDI range of 0 to 127, so it never reaches the plug-in.
  e.polyPressure = PolyPressureEvent{3, 200, 0.5f, -1};  // no such key: dropped
  events.events.push_back(e);
  run(64, &events, nullptr);
  ASSERT_EQ(fake_clap::state().events.size(), 1u);
  const fake_clap::SeenEvent& seen = fake_clap::state().events[0];
  EXPECT_EQ(seen.type, CLAP_EVENT_MIDI);
  EXPECT_EQ(seen.time, 12u);
  EXPECT_EQ(seen.midi[0], 0xA3);
  EXPECT_EQ(seen.midi[1], 64);
  EXPECT_EQ(seen.midi[2], 127);
}

// set_log_sink takes a plain function, so the lines are collected in a global.
std::vector<std::string> g_logged;
void record_line(std::string_view line) { g_logged.emplace_back(line); }

TEST_F(ProcessingTest, ThePluginsAudioThreadLogIsWrittenFromTheTimerWithoutAllocatingInProcess) {
  g_logged.clear();
  // Every process call logs one error through the host.
  set_log_sink(&record_line);
  fake_clap::state().process_log = "missing audio buffer";
  // These reservations and the warm-up block below make the plug-in's own vectors and the layer's
  // first-use storage allocate before the guard starts counting.
  fake_clap::state().process_lengths.reserve(16);
  fake_clap::state().events.reserve(16);
  run(16, nullptr, nullptr);  // warms up the block's vectors
  pump(1);
  g_logged.clear();
  left_.assign(16, 0.0f);
  right_.assign(16, 0.0f);
  float* channels[2] = {left_.data(), right_.data()};
  AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = channels;
  ProcessData data = testing::process_data(16, out, nullptr, nullptr, nullptr, nullptr);
  {
    // Two blocks must not allocate at all, even though each one logs a line.
    mosswork::testing::AllocationGuard guard;
    processor_->process(data);
    processor_->process(data);
    EXPECT_EQ(guard.allocations(), 0u);
  }
  EXPECT_TRUE(g_logged.empty()) << "nothing is written on the audio thread";
  pump(1);
  // The two guarded calls' identical lines are written once on the next tick, with a count of 2.
  EXPECT_EQ(g_logged, (std::vector<std::string>{
                          "PLUGIN: ERROR: missing audio buffer (2 messages from the audio thread)"}));
  fake_clap::state().process_log = nullptr;
  set_log_sink(nullptr);
}

TEST_F(ProcessingTest, PluginTimersRunNoFasterThanEveryThirtyMilliseconds) {
  fake_clap::state().timer_fires = 0;
  // The first tick only starts the timers. The following 10 ticks of 20 ms each run the 16 ms
  // timer on every second tick, 5 times in all.
  pump(1);  // first tick starts the timers
  pump(10);  // 200 ms
  EXPECT_EQ(fake_clap::state().timer_fires, 5) << "a 16 ms request runs every second 20 ms tick";
}

TEST_F(LayerTest, AControllerCallOnTheWrongThreadStopsTheProcessInTheSanitizerBuilds) {
  // THREAD_CHECKS is false in other builds, so the test skips there.
  if (!THREAD_CHECKS) GTEST_SKIP() << "checks are compiled in the sanitizer builds only";
  IComponent* component = create();
  auto* controller = as<IEditController>(component, iid::IEditController);
  EXPECT_DEATH(std::thread([&] { controller->setParamNormalized(fake_clap::GAIN_ID, 0.5); }).join(),
               "main-thread call on another thread: setParamNormalized");
  destroy(component);
}

TEST_F(LayerTest, StatePassesThroughUnchangedAndRestoresInAnotherInstance) {
  IComponent* first = create();
  // The plug-in state is global, so these values are what the first instance saves.
  fake_clap::state().gain = 1.25;
  fake_clap::state().wave = 2.0;
  MemoryStream saved;
  ASSERT_EQ(first->getState(&saved), kResultOk);
  ASSERT_EQ(saved.bytes.size(), 28u);
  EXPECT_EQ(std::memcmp(saved.bytes.data(), "FAKE", 4), 0);
  destroy(first);

  // Zeroing the gain proves that the value read after setState came from the stream.
  fake_clap::state().gain = 0.0;
  IComponent* second = create();
  // getState left the position at the end, so the stream is rewound before it is read.
  saved.position = 0;
  ASSERT_EQ(second->setState(&saved), kResultOk);
  EXPECT_EQ(fake_clap::state().gain, 1.25);
  EXPECT_EQ(fake_clap::state().wave, 2.0);

  MemoryStream broken;
  // These 4 bytes are too short to hold 28 and fail the magic check, so loading is refused with
  // kResultFalse.
  broken.bytes = {'N', 'O', 'P', 'E'};
  EXPECT_EQ(second->setState(&broken), kResultFalse);
  destroy(second);
}

TEST_F(LayerTest, HundredsOfInstancesComeAndGoWithoutLeavingPlugins) {
  // Each instance goes through setup and one activate/deactivate cycle before it is destroyed.
  for (int i = 0; i < 100; ++i) {
    IComponent* component = create();
    auto* processor = as<IAudioProcessor>(component, iid::IAudioProcessor);
    ProcessSetup setup{kRealtime, kSample32, 128, 44100.0};
    processor->setupProcessing(setup);
    component->setActive(1);
    component->setActive(0);
    destroy(component);
  }
  EXPECT_EQ(fake_clap::state().live_plugins, 0);
  // Every instance registered a 16 ms timer in init, so an empty timer list means that terminate
  // removed them all.
  EXPECT_EQ(module_timers().size(), 0u) << "every timer of a terminated instance is gone";
}

}  // namespace
}  // namespace mosswork::vst3
