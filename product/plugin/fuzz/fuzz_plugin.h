/*
 * Wraps one plug-in instance made through the product's CLAP entry and factory. By the end of
 * construction it is initialised, activated at 48 kHz for blocks of 1 to 256 frames, and
 * processing. load and save adapt byte spans and vectors to the state extension's stream
 * callbacks. render_finite runs one process call with a held note and checks every output sample.
 * Every setup failure aborts, so a fuzz target holding one only ever sees a working instance.
 */
#pragma once

// One korvo-7b instance for a fuzz target's whole run, made through the plug-in's
// own CLAP entry and playing at 48 kHz, with state load and save over byte
// streams and a short rendered block that must stay finite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "clap-abi/clap/ext/state.h"
#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "product/plugin/description.h"
#include "product/plugin/testing/recording_host.h"

namespace korvo::fuzzing {

class FuzzPlugin {
 public:
  // The steps must run in this order. The entry is initialised before its factory is asked, init
  // succeeds before extensions are queried, and activate comes before start_processing.
  // std::abort, rather than an exception, makes a broken build fail the run at once.
  FuzzPlugin() {
    const clap_plugin_entry_t& entry = mosswork::ProductEntry<product>::entry;
    if (!entry.init("")) std::abort();
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin_ = factory->create_plugin(factory, &host_.host, product.descriptor.id);
    if (plugin_ == nullptr || !plugin_->init(plugin_)) std::abort();
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    // Activation sets a maximum of 256 frames per block, so any frames count passed to
    // render_finite must stay at or below 256.
    if (state_ == nullptr || !plugin_->activate(plugin_, 48000.0, 1, 256) || !plugin_->start_processing(plugin_)) {
      std::abort();
    }
  }
  // Copying is deleted because a copy would share plugin_ and state_ with the original.
  FuzzPlugin(const FuzzPlugin&) = delete;
  FuzzPlugin& operator=(const FuzzPlugin&) = delete;

  const clap_plugin_t* plugin() const { return plugin_; }
  mosswork::MainThreadState& main() const { return *mosswork::main_thread_state(plugin_); }
  korvo::testing::RecordingHost& host() { return host_; }

  // Loads through a stream that hands out at most `chunk` bytes per read, as some hosts do.
  bool load(std::span<const std::uint8_t> bytes, std::size_t chunk = SIZE_MAX) {
    // A chunk of 0 is raised to 1 so that every read can still make progress. With the default
    // SIZE_MAX, a read is bounded only by the requested size and the bytes left.
    Reader reader{bytes, 0, std::max<std::size_t>(chunk, 1)};
    const clap_istream_t stream{&reader, [](const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t {
                                  auto& r = *static_cast<Reader*>(s->ctx);
                                  // Example: 10 bytes, position 8, chunk 4 and a request of 16
                                  // give min(16, 4, 2) = 2. The next read returns 0, which the
                                  // plug-in sees as the end of the stream.
                                  const std::size_t n = std::min({static_cast<std::size_t>(size), r.chunk,
                                                                  r.bytes.size() - r.position});
                                  if (n > 0) std::memcpy(buffer, r.bytes.data() + r.position, n);
                                  r.position += n;
                                  return static_cast<std::int64_t>(n);
                                }};
    // The Reader and stream live on this stack frame, so the plug-in must finish all its reads
    // inside this call.
    return state_->load(plugin_, &stream);
  }

  std::vector<std::uint8_t> save() {
    std::vector<std::uint8_t> out;
    // Each write is appended whole and reported as fully written, so the plug-in never sees a
    // partial write.
    const clap_ostream_t stream{&out, [](const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
                                  const auto* p = static_cast<const std::uint8_t*>(buffer);
                                  static_cast<std::vector<std::uint8_t>*>(s->ctx)->insert(
                                      static_cast<std::vector<std::uint8_t>*>(s->ctx)->end(), p, p + size);
                                  return static_cast<std::int64_t>(size);
                                }};
    // A refused save aborts, so the input that led to it is reported as a crash.
    if (!state_->save(plugin_, &stream)) std::abort();
    return out;
  }

  // One block with a note held; aborts on a failed call or a sample that is not finite.
  void render_finite(std::uint32_t frames = 64) {
    // Wrapping the event lets the list's ctx point at it, and get() hands back its header.
    struct Note {
      clap_event_note_t event{};
    } note;
    // The header fields in order are size, time 0 (the block's first frame), core space, note-on
    // type and no flags.
    note.event.header = {sizeof(clap_event_note_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    // A note_id of -1 leaves the note unidentified; key 60 is played at velocity 0.8.
    note.event.note_id = -1;
    note.event.key = 60;
    note.event.velocity = 0.8;
    // size() always reports 1 and get() ignores the index, so the plug-in sees exactly this one
    // event.
    const clap_input_events_t in{&note, [](const clap_input_events_t*) -> std::uint32_t { return 1; },
                                 [](const clap_input_events_t* list, std::uint32_t) {
                                   return &static_cast<const Note*>(list->ctx)->event.header;
                                 }};
    // Output events are accepted and dropped.
    const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) {
                                     return true;
                                   }};
    std::vector<float> left(frames), right(frames);
    float* channels[2] = {left.data(), right.data()};
    // The fields are two 32-bit channels, no 64-bit data, latency 0 and a constant mask of 0.
    clap_audio_buffer_t buffer{channels, nullptr, 2, 0, 0};
    // There are no audio inputs and no transport, only one output buffer. steady_time_ grows by
    // frames after each call, so successive blocks form one continuous timeline.
    const clap_process_t process{steady_time_, frames, nullptr, nullptr, &buffer, 0, 1, &in, &out};
    steady_time_ += frames;
    if (plugin_->process(plugin_, &process) == CLAP_PROCESS_ERROR) std::abort();
    // A NaN or infinity on either channel aborts, which libFuzzer reports as a crash for the
    // current input.
    for (std::uint32_t i = 0; i < frames; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
    }
  }

 private:
  // position counts the bytes already handed out. chunk is at least 1, as load guarantees.
  struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t position;
    std::size_t chunk;
  };

  korvo::testing::RecordingHost host_;
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  // The sample position given to each process call, advanced by each block's frame count.
  std::int64_t steady_time_ = 0;
};

}  // namespace korvo::fuzzing
