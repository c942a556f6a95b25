// The VST3 layer over the real plug-in, driven as hosts drive it: a UI thread
// that loads state, edits parameters, toggles processing, asks for flushes and
// runs the timer while an audio thread processes blocks. Built with
// ThreadSanitizer, any race between the two fails the run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "clap-abi/clap/ext/params.h"
#include "clap-vst3/factory.h"
#include "clap-vst3/module_timers.h"
#include "clap-vst3/param_mirror.h"
#include "clap-vst3/testing/host_objects.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"

namespace mosswork::vst3 {
namespace {

using testing::EventList;
using testing::MemoryStream;
using testing::ParamChanges;
using testing::RecordingHandler;

// The plug-in's own entry, keeping the host each plug-in is made with, so the
// test can ask for a flush from the UI thread as the plug-in's editor does.
std::atomic<const clap_host_t*> g_host{nullptr};

// The product's real CLAP entry; the spy entry below forwards every call to it.
const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }

// Looked up from the real entry on each call rather than cached, so the spy needs no setup before
// use.
const clap_plugin_factory_t* real_factory() {
  return static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
}
const clap_plugin_factory_t SPY_FACTORY{
    [](const clap_plugin_factory_t*) { return real_factory()->get_plugin_count(real_factory()); },
    [](const clap_plugin_factory_t*, uint32_t index) {
      return real_factory()->get_plugin_descriptor(real_factory(), index);
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
      // Recorded before forwarding, so g_host holds the host handed to the most recently created
      // plug-in; the test reads it once the instance exists.
      g_host.store(host);
      return real_factory()->create_plugin(real_factory(), host, id);
    }};
const clap_plugin_entry_t SPY_ENTRY{
    CLAP_VERSION_INIT, [](const char* path) { return plugin_entry().init(path); },
    [] { plugin_entry().deinit(); },
    [](const char* id) -> const void* {
      // Only the plug-in factory is swapped for the spy; any other factory id is answered by the
      // real entry.
      return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &SPY_FACTORY : plugin_entry().get_factory(id);
    }};

// The same CONFIG goes to get_plugin_factory and to createInstance, so the class id asked for must
// be the one the layer was built with.
const ClassConfig CONFIG{Uid::from_words(0x73a3019e, 0xbd295f6b, 0xb5e9b549, 0x53a67445), "Instrument|Synth"};

template <typename I>
I* as(FUnknown* object, const Uid& id) {
  void* obj = nullptr;
  // A successful queryInterface adds its own reference. The release below gives up the caller's,
  // so callers addRef once before each call to keep the component alive.
  EXPECT_EQ(object->queryInterface(id.bytes, &obj), kResultOk);
  object->release();
  return static_cast<I*>(obj);
}

// The audio thread: blocks of notes, a parameter ramp and the mod wheel through
// the MIDI mapping, with the host's transport.
void play(IAudioProcessor* processor, const std::atomic<bool>& done, std::atomic<int>& blocks) {
  // 256 frames per block, matching the maximum block size passed to setupProcessing.
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  EventList events;
  ParamChanges changes;
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
  context.tempo = 128.0;
  for (int block = 0; !done.load(); ++block) {
    // The event list and parameter changes are reused, so they are emptied first; otherwise each
    // block would replay every earlier one.
    events.events.clear();
    changes.queues.clear();
    // Even blocks send note-on and odd blocks note-off, with pitch cycling through 48..71. For
    // example, block 25 is a note-off at 48 + 1 = 49.
    events.note((block & 1) == 0, 17, static_cast<int16>(48 + block % 24), 0.8f);
    int32 index = 0;
    // Parameter 4 ramps 0.00..0.99 at sample offset 3, wrapping every 100 blocks.
    changes.addParameterData(4, index)->addPoint(3, (block % 100) / 100.0, index);
    // The mirrored MIDI parameter sweeps 0..1 and reaches exactly 1.0 on block 127 (127 / 127).
    changes.addParameterData(ParamMirror::midi_param(0, 1), index)->addPoint(9, (block % 128) / 127.0, index);
    // Musical time in quarter notes: samples elapsed / 48000 × 128 / 60. Block 100 is 25600
    // samples, about 0.533 s, or roughly 1.138 quarters.
    context.projectTimeMusic = block * 256 * 128.0 / 60.0 / 48000.0;
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ProcessData data = testing::process_data(256, out, &events, &changes, nullptr, &context);
    processor->process(data);
    // Counted after each process call so the UI thread can confirm afterwards that the audio
    // thread really ran.
    blocks.fetch_add(1);
  }
}

TEST(Vst3Threads, AUiThreadAndAnAudioThreadShareTheLayerWithoutRaces) {
  ASSERT_TRUE(init_dll());
  // Built over SPY_ENTRY, so creating a plug-in passes through the spy and records its host.
  auto* factory = static_cast<IPluginFactory3*>(get_plugin_factory(&SPY_ENTRY, "", CONFIG));
  ASSERT_NE(factory, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(CONFIG.class_id.bytes, iid::IComponent.bytes, &obj), kResultOk);
  auto* component = static_cast<IComponent*>(obj);
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  // Two addRefs, one before each as() call, because as() releases the object it queries.
  component->addRef();
  auto* processor = as<IAudioProcessor>(component, iid::IAudioProcessor);
  component->addRef();
  auto* controller = as<IEditController>(component, iid::IEditController);
  RecordingHandler handler;
  controller->setComponentHandler(&handler);
  // Read only after creation and initialize; if it is null here, the plug-in was not made through
  // the spy factory.
  const clap_host_t* host = g_host.load();
  const auto* host_params = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));

  SpeakerArrangement stereo = kSpeakerStereo;
  ASSERT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  MemoryStream saved;
  // State is captured before activation so the UI loop can replay it under load.
  ASSERT_EQ(component->getState(&saved), kResultOk);
  ASSERT_EQ(component->setActive(1), kResultOk);
  ASSERT_EQ(processor->setProcessing(1), kResultOk);

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio(play, processor, std::cref(done), std::ref(blocks));

  // A simulated clock that advances one timer period per round, independent of wall time.
  std::uint64_t now_ms = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    // A flush requested from the UI thread while processing is active, as the editor does.
    host_params->request_flush(host);
    module_timers().tick(now_ms += TIMER_WINDOW_PERIOD_MS);
    // Parameter 5 is edited here while the audio thread ramps parameter 4, so both directions of
    // parameter traffic run at once.
    controller->setParamNormalized(5, (round % 10) / 10.0);
    controller->getParamNormalized(5);
    controller->setParamNormalized(ParamMirror::midi_param(0, 1), (round % 7) / 7.0);
    controller->getParamNormalized(ParamMirror::midi_param(0, 1));
    if (round % 10 == 0) {
      // The stream is rewound before every replay; otherwise setState would read from the end of
      // the earlier read.
      saved.position = 0;
      component->setState(&saved);
    }
    if (round % 25 == 0) {
      // Every 25th round, processing is toggled while the audio thread keeps calling process().
      processor->setProcessing(0);
      processor->setProcessing(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  done.store(true);
  audio.join();
  // More than 20 blocks shows the two threads overlapped for a real stretch.
  EXPECT_GT(blocks.load(), 20) << "the audio thread ran beside the UI thread";

  processor->setProcessing(0);
  component->setActive(0);
  module_timers().tick(now_ms += TIMER_WINDOW_PERIOD_MS);  // the flush asked for while active runs now
  // The handler is a local, so the controller is detached from it before teardown.
  controller->setComponentHandler(nullptr);
  component->terminate();
  // Three releases balance the createInstance reference and the two queried interfaces.
  processor->release();
  controller->release();
  component->release();
  factory->release();
  exit_dll();
}

}  // namespace
}  // namespace mosswork::vst3
