// The audio road: a host block split at its events, each event applied at its
// frame, then the read-outs published.

#include <algorithm>
#include <cstring>

#include "mosswork-clap/edit_sink.h"
#include "mosswork-clap/host.h"
#include "mosswork-clap/host_events.h"
#include "mosswork-clap/instance.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace mosswork {
namespace {

// Sets flush-to-zero and denormals-are-zero for the life of the guard and
// restores the caller's control register on every exit.
class DenormalGuard {
 public:
  DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~DenormalGuard() { _mm_setcsr(saved_); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned int saved_;
};

}  // namespace

void Plugin::log_from_audio(const char* text) noexcept {
  if (audio_log_.defer(CLAP_LOG_ERROR, text) && host_->request_callback != nullptr) host_->request_callback(host_);
}

void Plugin::write_audio_log() {
  if (auto line = audio_log_.take()) host_log(host_, line->severity, line->text.c_str());
}

// A batch's event on the audio side: engine events to the engine, parameter
// values to the engine and to the host mirror.
void Plugin::apply_input_event(Processor& processor, const clap_event_header_t& header) noexcept {
  const EngineEvent event = convert_event(header);
  const bool clap_note = header.type == CLAP_EVENT_NOTE_ON || header.type == CLAP_EVENT_NOTE_OFF ||
                         header.type == CLAP_EVENT_NOTE_CHOKE;
  if (event.kind != EventKind::none && clap_note) {
    const std::int32_t id = reinterpret_cast<const clap_event_note_t&>(header).note_id;
    if (event.kind == EventKind::note_on) {
      processor.note_ids.started(event.b1, event.b2, id);
    } else if (id != -1 && (event.b1 == ANY_NOTE || event.b2 == ANY_NOTE)) {
      // Named by its id: only the keys that id started.
      processor.note_ids.end_note(id, event.b1, event.b2, [&](std::uint8_t channel, std::uint8_t key) {
        EngineEvent one = event;
        one.b1 = channel;
        one.b2 = key;
        processor.engine->handle_event(one);
      });
      return;
    } else {
      processor.note_ids.ended(event.b1, event.b2);
    }
    processor.engine->handle_event(event);
  } else if (event.kind != EventKind::none) {
    processor.engine->handle_event(event);
  } else if (const auto param = read_param_event(header, shared_->id_map, table())) {
    processor.engine->apply_param(param->first, param->second);
    processor.link.audio().set_host_value(param->first, param->second);
  }
}

clap_process_status Plugin::process(const clap_process_t* process) noexcept {
  DenormalGuard denormals;
  if (!processor_ || process == nullptr) return CLAP_PROCESS_ERROR;
  Processor& processor = *processor_;
  ClapEditSink host_edits(process->out_events);
  sync_link(processor.link, table(), host_edits, *processor.engine);
  processor.engine->apply_transport(read_transport(process->transport));

  const clap_input_events_t* in = process->in_events;
  const std::uint32_t event_count = in != nullptr ? in->size(in) : 0;
  if (process->audio_outputs_count == 0 && process->audio_inputs_count == 0) {
    for (std::uint32_t i = 0; i < event_count; ++i) {
      if (const clap_event_header_t* e = in->get(in, i)) apply_input_event(processor, *e);
    }
    return CLAP_PROCESS_CONTINUE;
  }

  float* channels[2] = {nullptr, nullptr};
  std::uint32_t channel_count = 0;
  if (process->audio_outputs_count > 0 && process->audio_outputs != nullptr) {
    const clap_audio_buffer_t& out = process->audio_outputs[0];
    if (out.data32 == nullptr && out.data64 != nullptr) {
      log_from_audio("expected f32 audio");
      return CLAP_PROCESS_ERROR;
    }
    channel_count = std::min<std::uint32_t>(out.channel_count, 2);
    if (channel_count > 0 && out.data32 == nullptr) {
      log_from_audio("missing audio buffer");
      return CLAP_PROCESS_ERROR;
    }
    for (std::uint32_t c = 0; c < channel_count; ++c) {
      channels[c] = out.data32[c];
      if (channels[c] == nullptr) {
        log_from_audio("missing audio buffer");
        return CLAP_PROCESS_ERROR;
      }
    }
  }
  const std::uint32_t frames = process->frames_count;
  // Output starts as its paired input when there is one, otherwise silence.
  const clap_audio_buffer_t* input =
      process->audio_inputs_count > 0 && process->audio_inputs != nullptr ? &process->audio_inputs[0] : nullptr;
  for (std::uint32_t c = 0; c < channel_count; ++c) {
    const float* source =
        input != nullptr && input->data32 != nullptr && c < input->channel_count ? input->data32[c] : nullptr;
    if (source != nullptr && source != channels[c]) {
      std::memmove(channels[c], source, sizeof(float) * frames);
    } else {
      std::fill(channels[c], channels[c] + frames, 0.0f);
    }
  }

  auto render = [&](std::uint32_t start, std::uint32_t end) {
    start = std::min(start, frames);
    end = std::min(end, frames);
    if (start < end && channel_count > 0) processor.engine->render_block(channels, channel_count, start, end);
  };
  std::uint32_t i = 0;
  std::uint32_t position = 0;
  while (i < event_count) {
    const clap_event_header_t* first = in->get(in, i);
    // An event listed after a later one (a list out of time order) takes effect
    // at the current frame, so no frame is rendered twice.
    const std::uint32_t time = first != nullptr ? std::max(first->time, position) : position;
    if (i == 0 && time != 0) render(0, time);
    std::uint32_t j = i;
    for (; j < event_count; ++j) {
      const clap_event_header_t* e = in->get(in, j);
      if (e == nullptr) continue;
      if (e->time > time) break;
      apply_input_event(processor, *e);
    }
    const clap_event_header_t* next = j < event_count ? in->get(in, j) : nullptr;
    const std::uint32_t end = next != nullptr ? next->time : frames;
    render(time, end);
    position = end;
    i = j;
  }
  if (event_count == 0) render(0, frames);

  publish_telemetry(processor.link.audio().telemetry(), *processor.engine, channels, channel_count,
                    channel_count > 0 ? frames : 0);
  return CLAP_PROCESS_CONTINUE;
}

}  // namespace mosswork
