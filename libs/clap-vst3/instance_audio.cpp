// The layer's audio processor: bus arrangements, processing setup and the
// process() call that turns a host block into the plug-in's blocks.

#include <algorithm>
#include <cstring>

#include "clap-vst3/instance.h"
#include "support/convert.h"

namespace mosswork::vst3 {

namespace {

// Compared against the host's output arrangement in setBusArrangements, and reported back by
// getBusArrangement when the layer runs with one output channel.
constexpr SpeakerArrangement SPEAKER_MONO = SpeakerArrangement{1} << 19;
// Used as the chunk size when the host reports a zero or negative maximum block size.
constexpr uint32 MAX_FRAMES_FALLBACK = 1024;

// The instance whose process() runs on this thread, if any: the plug-in's log
// lines from there are deferred to the main thread.
thread_local const void* t_processing = nullptr;

// Sets `t_processing` for one scope and restores the value it replaced, so a nested mark for
// another instance on the same thread leaves the outer instance marked again when it ends.
class ProcessingMark {
 public:
  explicit ProcessingMark(const void* instance) : previous_(t_processing) { t_processing = instance; }
  ~ProcessingMark() { t_processing = previous_; }
  ProcessingMark(const ProcessingMark&) = delete;
  ProcessingMark& operator=(const ProcessingMark&) = delete;

 private:
  const void* previous_;
};

}  // namespace

// True only between the ProcessingMark and the end of this instance's process() on the calling
// thread.
bool Instance::processing_here() const { return t_processing == this; }

// Only a layer with no input buses and exactly one output bus that is stereo or mono is accepted;
// on any refusal `output_channels_` keeps its previous value. The input arrangement pointer is
// never read.
tresult Instance::setBusArrangements(SpeakerArrangement*, int32 num_ins, SpeakerArrangement* outputs,
                                     int32 num_outs) {
  roles_.expect_main("setBusArrangements");
  if (num_ins != 0 || num_outs != 1 || outputs == nullptr) return kResultFalse;
  if (outputs[0] == kSpeakerStereo) {
    output_channels_ = 2;
  } else if (outputs[0] == SPEAKER_MONO) {
    output_channels_ = 1;  // the plug-in folds its two channels into one
  } else {
    return kResultFalse;
  }
  return kResultOk;
}

// The layer has only output bus 0, so any other direction or index is an invalid argument.
tresult Instance::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir != kOutput || index != 0) return kInvalidArgument;
  arr = output_channels_ == 1 ? SPEAKER_MONO : kSpeakerStereo;
  return kResultOk;
}

tresult Instance::canProcessSampleSize(int32 symbolic_sample_size) {
  return symbolic_sample_size == kSample32 ? kResultTrue : kResultFalse;
}

// Reports 0 before the plug-in exists or when it lacks the latency extension.
uint32 Instance::getLatencySamples() {
  return plugin_ != nullptr && latency_ != nullptr ? latency_->get(plugin_) : 0;
}

tresult Instance::setupProcessing(ProcessSetup& setup) {
  roles_.expect_main("setupProcessing");
  // A refused setup leaves the previous one in place; an accepted one activates.
  if (setup.symbolicSampleSize != kSample32) return kResultFalse;
  const double rate = setup.sampleRate;
  // Written as a negated test so that NaN is refused along with infinite, zero and negative rates;
  // for example, a rate of 0 returns kResultFalse and `sample_rate_` stays as it was.
  if (!(is_finite(rate) && rate > 0.0) || (accepts_sample_rate_ != nullptr && !accepts_sample_rate_(rate))) {
    return kResultFalse;
  }
  sample_rate_ = rate;
  // Later bounds each chunk of a host block in process(); for example, maxSamplesPerBlock 0 gives
  // chunks of 1024.
  max_block_ = setup.maxSamplesPerBlock > 0 ? static_cast<uint32>(setup.maxSamplesPerBlock) : MAX_FRAMES_FALLBACK;
  return kResultOk;
}

tresult Instance::setProcessing(TBool state) {
  // Processing starts with the first block. A stop may come from either
  // thread: whoever holds the audio side performs it, never beside a block.
  if (plugin_ == nullptr) return kNotInitialized;
  // Starting only withdraws a stop that has not been carried out yet. The plug-in's
  // start_processing call happens in the next process().
  if (state != 0) {
    ownership_.fetch_and(~STOP_REQUESTED);
    return kResultOk;
  }
  // The flag is set before try_stop so that a block running on the audio thread still sees the
  // stop and carries it out itself if try_stop cannot take the audio side.
  ownership_.fetch_or(STOP_REQUESTED);
  try_stop();
  return kResultOk;
}

uint32 Instance::getTailSamples() { return 0; }

void Instance::fill_transport(const ProcessContext* context) {
  // The whole struct is reset every block so that flags and fields from the previous block never
  // carry over; a null context leaves a transport with no flags set.
  transport_ = clap_event_transport_t{};
  transport_.header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  if (context == nullptr) return;
  if (context->state & ProcessContext::kTempoValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_TEMPO;
    transport_.tempo = context->tempo;
  }
  if (context->state & ProcessContext::kProjectTimeMusicValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    // Beat positions are fixed-point values scaled by CLAP_BEATTIME_FACTOR, so 2.5 beats becomes
    // 2.5 × the factor. Rounding saturates so that huge positions cannot overflow int64.
    transport_.song_pos_beats =
        saturating_round<int64>(context->projectTimeMusic * static_cast<double>(CLAP_BEATTIME_FACTOR));
    // The bar start is taken only when the musical project time is also valid.
    if (context->state & ProcessContext::kBarPositionValid) {
      transport_.bar_start =
          saturating_round<int64>(context->barPositionMusic * static_cast<double>(CLAP_BEATTIME_FACTOR));
    }
  }
  if (context->state & ProcessContext::kTimeSigValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    // Negative values become 0 and values above 0xFFFF are capped, so the narrowing cast cannot
    // wrap.
    transport_.tsig_num = static_cast<uint16_t>(std::clamp(context->timeSigNumerator, 0, 0xFFFF));
    transport_.tsig_denom = static_cast<uint16_t>(std::clamp(context->timeSigDenominator, 0, 0xFFFF));
  }
  if (context->state & ProcessContext::kPlaying) transport_.flags |= CLAP_TRANSPORT_IS_PLAYING;
  if (context->state & ProcessContext::kRecording) transport_.flags |= CLAP_TRANSPORT_IS_RECORDING;
  if (context->state & ProcessContext::kCycleActive) transport_.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
}

void Instance::collect_input_events(ProcessData& data) {
  events_.clear();
  // Keeps every event inside the block. With 256 samples, offset 300 becomes 255 and −5 becomes 0;
  // with 0 samples the upper bound is max(−1, 0) = 0, so everything lands on frame 0.
  const auto frame_of = [&](int32 offset) {
    return static_cast<uint32>(std::clamp(offset, 0, std::max(data.numSamples - 1, 0)));
  };
  if (data.inputEvents != nullptr) {
    const int32 n = data.inputEvents->getEventCount();
    for (int32 i = 0; i < n; ++i) {
      Event e{};
      if (data.inputEvents->getEvent(i, e) != kResultOk) continue;
      if (e.type == Event::kPolyPressureEvent) {
        // The plug-in takes polyphonic pressure as MIDI.
        const PolyPressureEvent& p = e.polyPressure;
        // Events with a channel or pitch outside the MIDI range are dropped rather than clamped.
        if (p.channel < 0 || p.channel > 15 || p.pitch < 0 || p.pitch > 127) continue;
        // A non-finite pressure counts as 0; for example, a pressure of 0.25 gives 31.75, which
        // rounds to a data byte of 32.
        const double pressure = is_finite(p.pressure) ? std::clamp(static_cast<double>(p.pressure), 0.0, 1.0) : 0.0;
        clap_event_midi_t midi{};
        midi.header = {sizeof(midi), frame_of(e.sampleOffset), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        midi.data[0] = static_cast<uint8_t>(0xA0 | p.channel);
        midi.data[1] = static_cast<uint8_t>(p.pitch);
        midi.data[2] = static_cast<uint8_t>(saturating_round<int>(pressure * 127.0));
        events_.push(midi.header);
        continue;
      }
      // Any other event type is skipped.
      if (e.type != Event::kNoteOnEvent && e.type != Event::kNoteOffEvent) continue;
      const bool on = e.type == Event::kNoteOnEvent;
      clap_event_note_t note{};
      note.header = {sizeof(note), frame_of(e.sampleOffset), CLAP_CORE_EVENT_SPACE_ID,
                     static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
      note.note_id = on ? e.noteOn.noteId : e.noteOff.noteId;
      note.port_index = 0;
      note.channel = on ? e.noteOn.channel : e.noteOff.channel;
      note.key = on ? e.noteOn.pitch : e.noteOff.pitch;
      note.velocity = on ? e.noteOn.velocity : e.noteOff.velocity;
      events_.push(note.header);
    }
  }
  if (data.inputParameterChanges != nullptr) {
    const int32 n = data.inputParameterChanges->getParameterCount();
    for (int32 i = 0; i < n; ++i) {
      IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
      if (queue == nullptr) continue;
      const int32 points = queue->getPointCount();
      if (points <= 0) continue;
      // Only the newest point of each queue is passed on.
      int32 offset = 0;
      ParamValue value = 0.0;
      // A failed read or a non-finite value drops the whole queue. The offset comes from that
      // newest point as well.
      if (queue->getPoint(points - 1, offset, value) != kResultOk || !is_finite(value)) continue;
      const ParamID id = queue->getParameterId();
      if (const auto midi = ParamMirror::midi_target(id)) {
        // A host may send values outside 0..1; the controller answers with the value the plug-in got.
        midi_values_[static_cast<std::size_t>(id - ParamMirror::MIDI_BASE)].store(std::clamp(value, 0.0, 1.0),
                                                                                  std::memory_order_relaxed);
        clap_event_midi_t event{};
        event.header = {sizeof(event), frame_of(offset), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        const MidiBytes bytes = midi_bytes(*midi, value);
        std::memcpy(event.data, bytes.data, 3);
        events_.push(event.header);
      } else if (const clap_param_info_t* info = mirror_.find(id)) {
        clap_event_param_value_t event{};
        event.header = {sizeof(event), frame_of(offset), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = id;
        event.cookie = info->cookie;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = mirror_.to_plain(id, value);
        events_.push(event.header);
      }
    }
  }
  // Input events are read only after this point, one window per chunk.
  events_.seal();
}

tresult Instance::process(ProcessData& data) {
  auto audio_role = roles_.enter_audio("process");
  if (plugin_ == nullptr) return kNotInitialized;
  if (data.symbolicSampleSize != kSample32) return kResultFalse;
  if (!claim_audio()) return kResultFalse;  // a stop is in progress on another thread
  // Guarantees release_audio on every return after a successful claim, including the early returns
  // below.
  struct Release {
    Instance* self;
    ~Release() { self->release_audio(); }
  } release{this};
  if ((ownership_.load(std::memory_order_relaxed) & ACTIVE) == 0) return kNotInitialized;
  // From here on, the plug-in's log lines on this thread are deferred to the main thread.
  const ProcessingMark mark(this);
  // A stop that arrived earlier is carried out first. If PROCESSING is then clear, processing
  // starts again for this block.
  stop_if_requested();
  if ((ownership_.load(std::memory_order_relaxed) & PROCESSING) == 0) {
    // On a failed start PROCESSING stays clear, so the next block tries again.
    if (!plugin_->start_processing(plugin_)) return kResultFalse;
    ownership_.fetch_or(PROCESSING, std::memory_order_relaxed);
  }
  // This block serves any pending flush request.
  flush_requested_.store(false, std::memory_order_relaxed);
  collect_input_events(data);
  fill_transport(data.processContext);
  // While this is set, route_output writes the plug-in's parameter values into this block's output
  // changes instead of calling the host. It is cleared before each return that follows.
  route_.data = &data;
  route_.frame_offset = 0;

  // Only the first output bus is used.
  AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
  const bool has_audio = out != nullptr && out->channelBuffers32 != nullptr && out->numChannels > 0 &&
                         data.numSamples > 0;
  if (!has_audio) {
    // A block without audio still carries parameter changes.
    if (params_ != nullptr) params_->flush(plugin_, events_.input_events(), &output_events_);
    route_.data = nullptr;
    return kResultOk;
  }

  const auto frames = static_cast<uint32>(data.numSamples);
  // A mono bus passes one channel pointer; channels beyond two are never written.
  const uint32 channels = std::min<uint32>(static_cast<uint32>(out->numChannels), 2);
  // The host block is split into chunks of at most `max_block_` frames; for example, 2500 frames
  // with a limit of 1024 give 1024, 1024 and 452. `steady_time_` advances by each chunk.
  for (uint32 done = 0; done < frames;) {
    const uint32 length = std::min(frames - done, max_block_);
    float* pointers[2] = {nullptr, nullptr};
    for (uint32 c = 0; c < channels; ++c) pointers[c] = out->channelBuffers32[c] + done;
    clap_audio_buffer_t buffer{pointers, nullptr, channels, 0, 0};
    // Prepares the input events for the next chunk of this length before the plug-in reads them.
    events_.next_window(length);
    route_.frame_offset = done;
    // The chunk has no audio inputs and one output buffer.
    const clap_process_t block{steady_time_,   length, &transport_, nullptr, &buffer, 0, 1, events_.input_events(),
                               &output_events_};
    plugin_->process(plugin_, &block);
    steady_time_ += length;
    done += length;
  }
  // All output channels are marked as not silent.
  out->silenceFlags = 0;
  route_.data = nullptr;
  return kResultOk;
}

bool Instance::push_output(const clap_output_events_t* list, const clap_event_header_t* event) {
  // The list's context is `route_`, which is bound when `output_events_` is constructed.
  const auto* route = static_cast<const OutputRoute*>(list->ctx);
  // Null events and events outside the core space are accepted but ignored; the list never reports
  // failure.
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
  route->self->route_output(*route, *event);
  return true;
}

void Instance::route_output(const OutputRoute& route, const clap_event_header_t& event) {
  EditQueue::Edit edit{};
  // Each size check keeps an event that is too short from being read as the larger struct. Perform
  // values are converted to normalized form for the host.
  if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof(clap_event_param_value_t)) {
    const auto& value = reinterpret_cast<const clap_event_param_value_t&>(event);
    edit = {EditQueue::Kind::Perform, value.param_id, mirror_.to_normalized(value.param_id, value.value)};
  } else if ((event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.type == CLAP_EVENT_PARAM_GESTURE_END) &&
             event.size >= sizeof(clap_event_param_gesture_t)) {
    const auto& gesture = reinterpret_cast<const clap_event_param_gesture_t&>(event);
    edit = {event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? EditQueue::Kind::Begin : EditQueue::Kind::End,
            gesture.param_id, 0.0};
  } else {
    return;
  }
  if (route.data == nullptr) {
    // Main-thread flush: straight to the host.
    send_to_host(edit);
    return;
  }
  if (edit.kind == EditQueue::Kind::Perform && route.data->outputParameterChanges != nullptr) {
    int32 index = 0;
    const ParamID id = edit.param_id;
    if (IParamValueQueue* queue = route.data->outputParameterChanges->addParameterData(id, index)) {
      int32 point = 0;
      // Points are placed in host-block frames: an event at time 10 in the chunk starting at 1024
      // lands at 1034.
      queue->addPoint(static_cast<int32>(route.frame_offset + event.time), edit.normalized, point);
    }
  }
  // Every edit made during processing, including performs already written to the output changes,
  // is also queued for idle() to hand to the host.
  edits_.push(edit);
}

}  // namespace mosswork::vst3
