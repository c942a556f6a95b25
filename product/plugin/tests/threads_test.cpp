// korvo-7b's CLAP plug-in driven as hosts drive it: a UI thread that edits in
// the editor, runs the timer, reads and writes parameters and state while an
// audio thread processes blocks of notes, parameter changes and transport.
// Built with ThreadSanitizer, any race between the two fails the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "clap-abi/clap/ext/params.h"
#include "clap-abi/clap/ext/state.h"
#include "clap-abi/clap/ext/timer-support.h"
#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "product/plugin/description.h"
#include "product/plugin/testing/recording_host.h"

namespace mosswork {
namespace {

// The threads test reaches the plug-in through this one entry and pairs its init with a deinit
// before it ends.
const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }

// One block's input: a note and a parameter value.
struct BlockInput {
  clap_event_note_t note{};
  clap_event_param_value_t param{};
  // list points into this object's own members, and so does ctx in events, so a BlockInput must
  // not be copied or moved once built. Each block gets a fresh one.
  const clap_event_header_t* list[2] = {&note.header, &param.header};
  // The size is always 2: the note at index 0, then the parameter value.
  clap_input_events_t events{this, [](const clap_input_events_t*) -> std::uint32_t { return 2; },
                             [](const clap_input_events_t* l, std::uint32_t i) {
                               return static_cast<const BlockInput*>(l->ctx)->list[i];
                             }};
};

void play(const clap_plugin_t* plugin, const std::atomic<bool>& done, std::atomic<int>& blocks) {
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  clap_audio_buffer_t output{};
  output.data32 = channels;
  output.channel_count = 2;
  // Output events are accepted and thrown away.
  clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
  clap_event_transport_t transport{};
  transport.flags = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
  transport.tempo = 128.0;
  // start_processing and stop_processing run on this thread, the one that calls process.
  plugin->start_processing(plugin);
  for (int block = 0; !done.load(); ++block) {
    BlockInput in;
    // Even blocks send a note on and odd blocks a note off.
    const bool on = (block & 1) == 0;
    // The note sits at frame 5 and the parameter value at frame 9, so the two events are in time
    // order.
    in.note.header = {sizeof in.note, 5, CLAP_CORE_EVENT_SPACE_ID,
                      static_cast<std::uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
    in.note.note_id = -1;
    // Keys cycle through 48 to 71.
    in.note.key = static_cast<std::int16_t>(48 + block % 24);
    in.note.velocity = 0.8;
    in.param.header = {sizeof in.param, 9, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    in.param.param_id = 4;
    in.param.note_id = in.param.port_index = in.param.channel = in.param.key = -1;
    // The value steps through 0.00 to 0.99 in hundredths.
    in.param.value = (block % 100) / 100.0;
    // Beat time is fixed point, so each block moves the song position on by an eighth of a beat.
    transport.song_pos_beats = static_cast<clap_beattime>(block) * (CLAP_BEATTIME_FACTOR / 8);
    clap_process_t process{};
    process.frames_count = 256;
    process.transport = &transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in.events;
    process.out_events = &out;
    plugin->process(plugin, &process);
    blocks.fetch_add(1);
  }
  plugin->stop_processing(plugin);
}

TEST(PluginThreads, AUiThreadAndAnAudioThreadShareAnInstanceWithoutRaces) {
  ASSERT_TRUE(plugin_entry().init(""));
  const auto* factory = static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  korvo::testing::RecordingHost host;
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host.host, korvo::product.descriptor.id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  const auto* timer =
      static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  // This gives the UI side its access to the editor, which the loop below drives.
  MainThreadState* main = main_thread_state(plugin);
  ASSERT_NE(main, nullptr);

  std::vector<std::uint8_t> saved;
  clap_ostream_t ostream{&saved, [](const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t {
                           auto* bytes = static_cast<std::vector<std::uint8_t>*>(s->ctx);
                           const auto* p = static_cast<const std::uint8_t*>(data);
                           bytes->insert(bytes->end(), p, p + size);
                           return static_cast<std::int64_t>(size);
                         }};
  // The state is saved once before activation, and those bytes are loaded again and again below.
  ASSERT_TRUE(state->save(plugin, &ostream));
  // The 256-frame maximum matches the blocks that play renders.
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  // std::thread copies its arguments, so cref and ref are what share done and blocks with the
  // audio thread.
  std::thread audio(play, plugin, std::cref(done), std::ref(blocks));

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    // try_borrow can yield nothing, and then that round skips the edit.
    if (auto editor = main->editor->try_borrow()) {
      ModelHandle gui = (*editor)->model().handle(Origin::gui);
      // The UI edits row 5 while the audio thread sends row 4, so both sides write the model at
      // once.
      gui.begin_gesture(5);
      gui.set_value(5, static_cast<float>(round % 10) / 10.0f);
      gui.end_gesture(5);
      (*editor)->flush();
    }
    timer->on_timer(plugin, 7);
    double value = 0.0;
    params->get_value(plugin, 4, &value);
    char text[64];
    params->value_to_text(plugin, 4, value, text, sizeof text);
    // Every tenth round reloads the saved state while audio runs.
    if (round % 10 == 0) {
      std::size_t at = 0;
      struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t* at;
      } reader{&saved, &at};
      clap_istream_t istream{&reader, [](const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t {
                               auto* r = static_cast<Reader*>(s->ctx);
                               // n is clamped to the bytes that remain, so once the data is used
                               // up reads return 0, which marks the end of the stream.
                               const std::size_t n = std::min<std::size_t>(size, r->bytes->size() - *r->at);
                               std::memcpy(data, r->bytes->data() + *r->at, n);
                               *r->at += n;
                               return static_cast<std::int64_t>(n);
                             }};
      state->load(plugin, &istream);
    }
    // The short sleep gives the audio thread room; the loop runs for about 1.5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  done.store(true);
  audio.join();
  // A count above 20 shows that the two threads really did overlap.
  EXPECT_GT(blocks.load(), 20) << "the audio thread ran beside the UI thread";

  plugin->deactivate(plugin);
  const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
  params->flush(plugin, nullptr, &out);  // inactive: the main thread's turn
  // destroy comes after deactivate, and deinit comes last.
  plugin->destroy(plugin);
  plugin_entry().deinit();
}

}  // namespace
}  // namespace mosswork
