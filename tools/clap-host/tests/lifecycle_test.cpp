// Entry counting, activation, processing and the editor extension's sizes.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include <xmmintrin.h>
#include <limits>

#include "fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using ::testing::ElementsAre;

// Module init is counted: two inits are made, then the factory pointer taken after them is kept
// and queried after each deinit to see when the module drops it and when it comes back.
TEST(Entry, InitsAreCountedAndTheLastDeinitDropsTheFactory) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->init());
  ASSERT_TRUE(module->init());
  const clap_plugin_factory_t* factory = module->plugin_factory();
  ASSERT_NE(factory, nullptr);
  // get_factory after the inits only answers: still two inits to undo.
  module->deinit();
  // One of two inits undone leaves the factory live, still listing its single plug-in.
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  EXPECT_NE(factory->get_plugin_descriptor(factory, 0), nullptr);
  module->deinit();
  // Dropped: the factory a host kept answers like an empty one.
  EXPECT_EQ(factory->get_plugin_count(factory), 0u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
  Host host;
  // After the last deinit the kept factory also refuses to create an instance, even for the
  // plug-in id it listed before.
  EXPECT_EQ(factory->create_plugin(factory, host.clap(), "labs.tarvik.korvo7b"), nullptr);
  // get_factory builds it again, counted as one init.
  ASSERT_EQ(module->plugin_factory(), factory);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  module->deinit();
  EXPECT_EQ(factory->get_plugin_count(factory), 0u);
  module->deinit();  // an extra deinit changes nothing
  EXPECT_EQ(factory->get_plugin_count(factory), 0u);
}

using Lifecycle = PluginTest;

// A stereo output of 32 frames with only 64-bit channels, which the plug-in refuses.
struct WideOnlyOutput {
  // Both channel pointers share one buffer of 32 doubles, and only data64 is set, so the buffer
  // offers no 32-bit audio at all.
  std::vector<double> samples = std::vector<double>(32, 0.0);
  double* channels[2] = {samples.data(), samples.data()};
  clap_audio_buffer_t buffer{
      .data32 = nullptr, .data64 = channels, .channel_count = 2, .latency = 0, .constant_mask = 0};
};

// The refused second activation must not disturb the first: processing still continues at the
// first rate, and after deactivate the other rate activates without another log line.
TEST_F(Lifecycle, ActivatingTwiceFailsAndLeavesTheFirstActivation) {
  ASSERT_TRUE(plugin().activate(48000.0));
  EXPECT_FALSE(plugin().activate(44100.0));
  EXPECT_THAT(host_.log_texts(), ElementsAre("activated twice"));
  ASSERT_TRUE(plugin().start_processing());
  InputEvents in;
  OutputEvents out;
  EXPECT_EQ(plugin().process(64, in, out).status, CLAP_PROCESS_CONTINUE);
  plugin().stop_processing();
  plugin().deactivate();
  EXPECT_TRUE(plugin().activate(44100.0));
  plugin().deactivate();
  // Only the line from the refused activation; the later successful activate logged nothing.
  EXPECT_EQ(host_.log.size(), 1u);
}

// Each refused rate, including NaN, infinity, zero and negatives, must give exactly one host log
// line and exactly one stderr line; records are cleared per rate so each check sees only its own
// output.
TEST_F(Lifecycle, SampleRatesOutsideTheEnginesRangeAreRefused) {
  for (const double rate : {999.0, 999.9999, 768001.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300}) {
    host_.clear_records();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(plugin().activate(rate)) << rate;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(host_.log_texts(), ElementsAre("unsupported sample rate")) << rate;
    EXPECT_TRUE(err.starts_with("labs.tarvik.korvo7b: sample rate ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // The refusal changes nothing: the edges of the range activate.
  for (const double rate : {1000.0, 1234.5678, 768000.0, 44100.0}) {
    // Both edges of the range (1000 and 768000) and a fractional rate activate, showing the
    // refusals above left the instance activatable.
    EXPECT_TRUE(plugin().activate(rate)) << rate;
    plugin().deactivate();
  }
}

// Notes at frames 64 and 96, one of them a raw MIDI note-on, all in one 256-frame block: the first
// 64 frames of both channels must be exactly zero and a later sample must pass 0.01, with no
// output events.
TEST_F(Lifecycle, ProcessSoundsNotesFromTheirFrame) {
  ASSERT_TRUE(plugin().activate(48000.0));
  ASSERT_TRUE(plugin().start_processing());
  InputEvents in;
  in.note_on(64, 60, 1.0);
  in.note_on(96, 64, 0.5);
  in.midi(96, 0x90, 62, 100);
  OutputEvents out;
  const Instance::Block block = plugin().process(256, in, out);
  EXPECT_EQ(block.status, CLAP_PROCESS_CONTINUE);
  for (std::size_t i = 0; i < 64; ++i) {
    ASSERT_EQ(block.left[i], 0.0f) << i;
    ASSERT_EQ(block.right[i], 0.0f) << i;
  }
  float loudest = 0.0f;
  for (std::size_t i = 64; i < 256; ++i) loudest = std::max(loudest, std::fabs(block.left[i]));
  EXPECT_GT(loudest, 0.01f) << "the notes sound after their frame";
  EXPECT_EQ(out.size(), 0u);
  plugin().reset();
  plugin().stop_processing();
}

// The caller's MXCSR is saved, replaced with a known value, and restored after both calls; the
// successful block and the one refused for its 64-bit-only buffer must each leave that value as
// they found it.
TEST_F(Lifecycle, ProcessRestoresTheCallersControlRegisterOnEveryExit) {
  ASSERT_TRUE(plugin().activate(48000.0));
  ASSERT_TRUE(plugin().start_processing());
  const unsigned int saved = _mm_getcsr();
  _mm_setcsr(0x1F80u);
  InputEvents in;
  // Parameter 4 is set to 0.5 here and to 0.25 in the refused block, so its value after
  // stop_processing tells which block's events were applied.
  in.param_value(0, 4, 0.5);
  OutputEvents out;
  const Instance::Block block = plugin().process(32, in, out);
  const unsigned int after_normal = _mm_getcsr();

  WideOnlyOutput wide;
  InputEvents later;
  later.param_value(0, 4, 0.25);
  const clap_process_status wide_status = plugin().process_raw(32, &wide.buffer, 1, later, out);
  const unsigned int after_error = _mm_getcsr();
  // Restored before any EXPECT, so the test framework runs with the caller's own register again.
  _mm_setcsr(saved);

  EXPECT_EQ(block.status, CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(after_normal, 0x1F80u);
  EXPECT_EQ(wide_status, CLAP_PROCESS_ERROR);
  EXPECT_EQ(after_error, 0x1F80u);
  plugin().stop_processing();
  // The failed block's events were not applied.
  EXPECT_EQ(plugin().get_value(4), std::optional<double>(0.5));
  plugin().deactivate();
}

// A process call's failure texts never reach the host's logger from the audio
// thread: they are counted there, the host is asked once for a main-thread
// callback, and that callback writes one line for all of them.
TEST_F(Lifecycle, ProcessFailuresAreLoggedCountedFromTheMainThread) {
  ASSERT_TRUE(plugin().activate(48000.0));
  ASSERT_TRUE(plugin().start_processing());
  WideOnlyOutput only_wide;
  // Zero-initialised apart from its channel count, this buffer has neither data32 nor data64 and
  // gives the missing-buffer failure.
  clap_audio_buffer_t no_buffers{};
  no_buffers.channel_count = 2;
  // Runs the plug-in's main-thread callback directly on the test thread, as a host would after a
  // callback request.
  const auto on_main_thread = [&] { plugin().plugin()->on_main_thread(plugin().plugin()); };
  const auto process_on_audio_thread = [&](clap_audio_buffer_t& output, int blocks) {
    // Each batch runs on a fresh thread joined before the checks, so the failures happen off the
    // test's main thread.
    std::thread([&] {
      InputEvents in;
      OutputEvents out;
      for (int i = 0; i < blocks; ++i) EXPECT_EQ(plugin().process_raw(32, &output, 1, in, out), CLAP_PROCESS_ERROR);
    }).join();
  };

  process_on_audio_thread(only_wide.buffer, 3);
  EXPECT_TRUE(host_.log.empty()) << "nothing is logged on the audio thread";
  // Three failures in a row ask for a callback only once.
  EXPECT_EQ(host_.callback_requests, 1);
  on_main_thread();
  // The three identical failures collapse into one line that carries their count.
  EXPECT_THAT(host_.log_texts(), ElementsAre("expected f32 audio (3 messages from the audio thread)"));

  host_.clear_records();
  // After the earlier callback, a new failure asks for a new callback, so the pending request was
  // cleared when it ran.
  process_on_audio_thread(no_buffers, 1);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(host_.callback_requests, 1);
  on_main_thread();
  // A second callback with nothing counted adds no line.
  on_main_thread();
  ASSERT_THAT(host_.log_texts(), ElementsAre("missing audio buffer"));
  EXPECT_EQ(host_.log[0].severity, CLAP_LOG_ERROR);
  plugin().stop_processing();
  plugin().deactivate();
}

// State saved before activation is loaded while processing; no flush must be requested then, and a
// timer tick after processing stops must request none either, showing nothing was queued for
// later.
TEST_F(Lifecycle, LoadWhileProcessingAsksForNoFlush) {
  const auto blob = plugin().save_state();
  ASSERT_TRUE(blob.has_value());
  ASSERT_TRUE(plugin().activate(48000.0));
  ASSERT_TRUE(plugin().start_processing());
  ASSERT_TRUE(plugin().load_state(*blob));
  EXPECT_EQ(host_.flush_requests, 0);
  plugin().stop_processing();
  // Nothing was left waiting: a timer tick asks for nothing either.
  plugin().timer_support()->on_timer(plugin().plugin(), 1);
  EXPECT_EQ(host_.flush_requests, 0);
  plugin().deactivate();
}

// APPDATA is set in turn to unset, empty, a relative path and an empty temporary directory; each
// fresh instance must init without logging anything.
TEST(Presets, InitWorksWithAppDataUnsetEmptyRelativeOrAbsolute) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->init());
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "korvo-clap-appdata-test";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const std::string absolute = base.string();
  // The cast gives the list the element type const char*, so nullptr can sit beside the string
  // literals.
  for (const char* appdata : {static_cast<const char*>(nullptr), "", "relative/dir", absolute.c_str()}) {
    set_env("APPDATA", appdata);
    Host host;
    auto instance = Instance::create(*module, host);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->init()) << (appdata ? appdata : "(unset)");
    EXPECT_TRUE(host.log.empty());
  }
  // Cleared so later tests in the same process don't inherit the last value.
  set_env("APPDATA", nullptr);
  // Building the user store touches nothing on disk.
  EXPECT_TRUE(std::filesystem::is_empty(base));
  // A relative APPDATA would resolve against the working directory; no relative entry appearing
  // there shows nothing was created from it.
  EXPECT_FALSE(std::filesystem::exists("relative"));
  std::filesystem::remove_all(base);
  module->deinit();
}

using Gui = PluginTest;

// Base size is 1060 by 586 with a locked aspect ratio; adjust_size snaps to a zoom step, so 2000
// by 1000 becomes 2120 by 1172, twice the base.
TEST_F(Gui, SizesFollowTheZoomStepsAndTheHostScale) {
  const clap_plugin_gui_t* gui = plugin().gui();
  ASSERT_NE(gui, nullptr);
  const clap_plugin_t* p = plugin().plugin();
  EXPECT_TRUE(gui->is_api_supported(p, "win32", false));
  EXPECT_FALSE(gui->is_api_supported(p, "win32", true));
  EXPECT_FALSE(gui->is_api_supported(p, "x11", false));
  EXPECT_FALSE(gui->set_transient(p, nullptr));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(p, &w, &h));
  EXPECT_EQ(w, 1060u);
  EXPECT_EQ(h, 586u);
  clap_gui_resize_hints_t hints{};
  ASSERT_TRUE(gui->get_resize_hints(p, &hints));
  EXPECT_TRUE(hints.preserve_aspect_ratio);
  EXPECT_EQ(hints.aspect_ratio_width, 1060u);
  EXPECT_EQ(hints.aspect_ratio_height, 586u);

  w = 2000, h = 1000;
  ASSERT_TRUE(gui->adjust_size(p, &w, &h));
  EXPECT_EQ(w, 2120u);
  EXPECT_EQ(h, 1172u);
  ASSERT_TRUE(gui->get_size(p, &w, &h));
  EXPECT_EQ(w, 1060u) << "adjust_size stores nothing";

  // 1325 by 733 is 1.25 times the base, with 732.5 rounded up.
  ASSERT_TRUE(gui->set_size(p, 1325, 733));
  ASSERT_TRUE(gui->get_size(p, &w, &h));
  EXPECT_EQ(w, 1325u);
  EXPECT_EQ(h, 733u);

  // Only a finite scale above 0 is taken.
  for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(gui->set_scale(p, bad)) << bad;
  }
  ASSERT_TRUE(gui->get_size(p, &w, &h));
  EXPECT_EQ(w, 1325u);
  // After a host scale of 1.5, adjusting the base 1060 by 586 gives 1193 by 659, which is 1.125
  // times the base, rounded.
  ASSERT_TRUE(gui->set_scale(p, 1.5));
  w = 1060, h = 586;
  ASSERT_TRUE(gui->adjust_size(p, &w, &h));
  EXPECT_EQ(w, 1193u);
  EXPECT_EQ(h, 659u);

  // The zoom travels in the state.
  const auto blob = plugin().save_state();
  ASSERT_TRUE(blob.has_value());
  Host other_host;
  // A second instance on the same module, with its own host, loads the state and reports the 1325
  // width set on the first.
  auto other = Instance::create(*module_, other_host);
  ASSERT_TRUE(other && other->init());
  ASSERT_TRUE(other->load_state(*blob));
  ASSERT_TRUE(other->gui()->get_size(other->plugin(), &w, &h));
  EXPECT_EQ(w, 1325u);
}

// A win32 window with a null handle and an x11 window are both refused, and each refusal logs the
// same line.
TEST_F(Gui, SetParentWithoutAUsableHandleFails) {
  const clap_plugin_gui_t* gui = plugin().gui();
  clap_window_t window{};
  window.api = "win32";
  window.win32 = nullptr;
  EXPECT_FALSE(gui->set_parent(plugin().plugin(), &window));
  window.api = "x11";
  window.x11 = 5;
  EXPECT_FALSE(gui->set_parent(plugin().plugin(), &window));
  EXPECT_THAT(host_.log_texts(), ElementsAre("host window has no usable handle", "host window has no usable handle"));
}

}  // namespace
}  // namespace mosswork::clap_host::testing
