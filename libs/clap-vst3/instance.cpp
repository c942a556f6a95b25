#include "clap-vst3/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "clap-vst3/log.h"
#include "clap-vst3/module_timers.h"
#include "clap-vst3/view.h"
#include "clap-abi/clap/ext/log.h"
#include "support/convert.h"
#include "support/utf8.h"

namespace mosswork::vst3 {

namespace {

constexpr SpeakerArrangement kSpeakerMono = SpeakerArrangement{1} << 19;
constexpr uint32 kMaxFramesFallback = 1024;

void copy_string128(String128 out, std::string_view text) {
  const std::u16string wide = utf8::to_utf16(text);
  const std::size_t n = std::min<std::size_t>(wide.size(), 127);
  std::memcpy(out, wide.data(), n * sizeof(char16_t));
  out[n] = 0;
}

// Host byte streams as CLAP streams; state passes through unchanged.
int64_t read_stream(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto* host_stream = static_cast<IBStream*>(stream->ctx);
  const auto chunk = static_cast<int32>(std::min<uint64_t>(size, std::numeric_limits<int32>::max()));
  int32 got = 0;
  if (host_stream->read(buffer, chunk, &got) != kResultOk) return -1;
  return got;
}

int64_t write_stream(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  auto* host_stream = static_cast<IBStream*>(stream->ctx);
  const auto chunk = static_cast<int32>(std::min<uint64_t>(size, std::numeric_limits<int32>::max()));
  int32 written = 0;
  if (host_stream->write(const_cast<void*>(buffer), chunk, &written) != kResultOk) return -1;
  return written;
}

// The instance whose process() runs on this thread, if any: the plug-in's log
// lines from there are deferred to the main thread.
thread_local const void* t_processing = nullptr;

class ProcessingMark {
 public:
  explicit ProcessingMark(const void* instance) : previous_(t_processing) { t_processing = instance; }
  ~ProcessingMark() { t_processing = previous_; }
  ProcessingMark(const ProcessingMark&) = delete;
  ProcessingMark& operator=(const ProcessingMark&) = delete;

 private:
  const void* previous_;
};

// The input list of a main-thread flush: no events.
uint32_t no_events_size(const clap_input_events_t*) { return 0; }
const clap_event_header_t* no_events_get(const clap_input_events_t*, uint32_t) { return nullptr; }
constexpr clap_input_events_t kNoEvents{nullptr, &no_events_size, &no_events_get};

void idle_fired(void* context, uint32) { static_cast<Instance*>(context)->idle(); }

}  // namespace

// ---- the CLAP host this layer is to the plug-in ----

struct HostCallbacks {
  static Instance* of(const clap_host_t* host) { return static_cast<Instance*>(host->host_data); }

  static void log(const clap_host_t* host, clap_log_severity severity, const char* message) {
    const std::string_view text = message != nullptr ? message : "";
    Instance* self = of(host);
    if (t_processing == self) {
      self->audio_log_.defer(severity, text);
    } else {
      log_line(severity, text);
    }
  }

  static const void* get_extension(const clap_host_t*, const char* id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &kLog;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimers;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
    return nullptr;
  }
  static void request_restart(const clap_host_t* host) { of(host)->restart_requested_.store(true); }
  static void request_process(const clap_host_t*) {}
  static void request_callback(const clap_host_t* host) { of(host)->callback_requested_.store(true); }

  static void params_rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    Instance* self = of(host);
    if (flags & CLAP_PARAM_RESCAN_ALL) self->mirror_.load(self->plugin_, self->params_);
    self->forget_host_values();
    if (self->handler_ == nullptr) return;
    int32 restart = kParamValuesChanged;
    if (flags & (CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)) {
      restart |= kParamTitlesChanged;
    }
    self->handler_->restartComponent(restart);
  }
  static void params_clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
  static void params_request_flush(const clap_host_t* host) { of(host)->flush_requested_.store(true); }

  static bool timer_register(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id) {
    if (timer_id == nullptr) return false;
    *timer_id = module_timers().add(period_ms, &timer_fired, of(host));
    return true;
  }
  static bool timer_unregister(const clap_host_t*, clap_id timer_id) { return module_timers().remove(timer_id); }
  static void timer_fired(void* context, uint32 timer_id) {
    auto* self = static_cast<Instance*>(context);
    if (self->plugin_ != nullptr && self->timer_support_ != nullptr) {
      self->timer_support_->on_timer(self->plugin_, timer_id);
    }
  }
  static void latency_changed(const clap_host_t* host) {
    Instance* self = of(host);
    if (self->handler_ != nullptr) self->handler_->restartComponent(kLatencyChanged);
  }

  static constexpr clap_host_log_t kLog{&log};
  static constexpr clap_host_params_t kParams{&params_rescan, &params_clear, &params_request_flush};
  static constexpr clap_host_timer_support_t kTimers{&timer_register, &timer_unregister};
  // The plug-in's own resize requests reach the host through the open view's frame.
  static bool gui_request_resize(const clap_host_t* host, uint32_t width, uint32_t height) {
    Instance* self = of(host);
    return self->view_ != nullptr && self->view_->request_resize(width, height);
  }

  static constexpr clap_host_latency_t kLatency{&latency_changed};
  static constexpr clap_host_gui_t kGui{[](const clap_host_t*) {}, &gui_request_resize,
                                        [](const clap_host_t*) { return false; },
                                        [](const clap_host_t*) { return false; }, [](const clap_host_t*, bool) {}};
};

// ---- construction and lifetime ----

Instance::Instance(const clap_plugin_factory_t* factory, const char* plugin_id)
    : factory_(factory),
      plugin_id_(plugin_id),
      host_{CLAP_VERSION_INIT,          this,
            "VST3 host",                "",
            "",                         "1.0",
            &HostCallbacks::get_extension, &HostCallbacks::request_restart,
            &HostCallbacks::request_process, &HostCallbacks::request_callback} {
  route_.self = this;
}

Instance::~Instance() { release_plugin(); }

tresult Instance::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* found = nullptr;
  if (iid::FUnknown.matches(iid) || iid::IPluginBase.matches(iid) || iid::IComponent.matches(iid)) {
    found = static_cast<IComponent*>(this);
  } else if (iid::IAudioProcessor.matches(iid)) {
    found = static_cast<IAudioProcessor*>(this);
  } else if (iid::IEditController.matches(iid)) {
    found = static_cast<IEditController*>(this);
  } else if (iid::IMidiMapping.matches(iid)) {
    found = static_cast<IMidiMapping*>(this);
  } else if (iid::IProcessContextRequirements.matches(iid)) {
    found = static_cast<IProcessContextRequirements*>(this);
  }
  *obj = found;
  if (found == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 Instance::addRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 Instance::release() {
  const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult Instance::initialize(FUnknown*) {
  roles_.expect_main("initialize");
  if (plugin_ != nullptr) return kResultFalse;
  plugin_ = factory_->create_plugin(factory_, &host_, plugin_id_);
  if (plugin_ == nullptr) {
    log_line(CLAP_LOG_ERROR, "the plug-in could not be created");
    return kResultFalse;
  }
  if (!plugin_->init(plugin_)) {
    log_line(CLAP_LOG_ERROR, "the plug-in failed to initialise");
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    return kResultFalse;
  }
  const auto ext = [&](const char* id) { return plugin_->get_extension(plugin_, id); };
  params_ = static_cast<const clap_plugin_params_t*>(ext(CLAP_EXT_PARAMS));
  state_ = static_cast<const clap_plugin_state_t*>(ext(CLAP_EXT_STATE));
  audio_ports_ = static_cast<const clap_plugin_audio_ports_t*>(ext(CLAP_EXT_AUDIO_PORTS));
  note_ports_ = static_cast<const clap_plugin_note_ports_t*>(ext(CLAP_EXT_NOTE_PORTS));
  latency_ = static_cast<const clap_plugin_latency_t*>(ext(CLAP_EXT_LATENCY));
  timer_support_ = static_cast<const clap_plugin_timer_support_t*>(ext(CLAP_EXT_TIMER_SUPPORT));
  mirror_.load(plugin_, params_);
  forget_host_values();
  for (int channel = 0; channel < ParamMirror::kMidiChannels; ++channel) {
    midi_values_[static_cast<std::size_t>(channel * ParamMirror::kMidiControllers + kPitchBend)].store(0.5);
  }
  module_timers().add_idle(&idle_fired, this);
  return kResultOk;
}

tresult Instance::terminate() {
  roles_.expect_main("terminate");
  release_plugin();
  return kResultOk;
}

void Instance::release_plugin() {
  if (view_ != nullptr) {
    view_->detach_plugin();
    view_->release();
    view_ = nullptr;
  }
  module_timers().remove_all(this);
  if (plugin_ != nullptr) {
    deactivate_plugin();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
  }
  if (handler_ != nullptr) {
    handler_->release();
    handler_ = nullptr;
  }
}

// ---- component ----

tresult Instance::getControllerClassId(TUID) {
  // The component is its own controller.
  return kResultFalse;
}

tresult Instance::setIoMode(IoMode) { return kResultOk; }

int32 Instance::getBusCount(MediaType type, BusDirection dir) {
  if (plugin_ == nullptr) return 0;
  if (type == kAudio && dir == kOutput && audio_ports_ != nullptr) {
    return std::min<int32>(1, static_cast<int32>(audio_ports_->count(plugin_, false)));
  }
  if (type == kEvent && dir == kInput && note_ports_ != nullptr) {
    return std::min<int32>(1, static_cast<int32>(note_ports_->count(plugin_, true)));
  }
  return 0;
}

tresult Instance::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (index != 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = type;
  bus.direction = dir;
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  if (type == kAudio) {
    clap_audio_port_info_t info{};
    if (!audio_ports_->get(plugin_, 0, false, &info)) return kResultFalse;
    info.name[sizeof(info.name) - 1] = 0;
    bus.channelCount = static_cast<int32>(output_channels_);
    copy_string128(bus.name, info.name);
  } else {
    clap_note_port_info_t info{};
    if (!note_ports_->get(plugin_, 0, true, &info)) return kResultFalse;
    info.name[sizeof(info.name) - 1] = 0;
    bus.channelCount = 16;
    copy_string128(bus.name, info.name);
  }
  return kResultOk;
}

tresult Instance::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult Instance::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
  return index == 0 && index < getBusCount(type, dir) ? kResultOk : kInvalidArgument;
}

tresult Instance::setActive(TBool state) {
  roles_.expect_main("setActive");
  if (plugin_ == nullptr) return kNotInitialized;
  if (state != 0) {
    if ((ownership_.load() & kActive) != 0) return kResultOk;
    if (!plugin_->activate(plugin_, sample_rate_, 1, max_block_)) {
      log_line(CLAP_LOG_ERROR, "the plug-in refused to activate");
      return kResultFalse;
    }
    steady_time_ = 0;
    ownership_.store(kActive);
    return kResultOk;
  }
  deactivate_plugin();
  return kResultOk;
}

void Instance::deactivate_plugin() {
  if ((ownership_.load() & kActive) == 0) return;
  // A host stops audio before deactivating; should a block still be running,
  // wait the moment it takes to end (the UI thread may wait, audio never does).
  while (!claim_audio()) std::this_thread::yield();
  if ((ownership_.load() & kProcessing) != 0) plugin_->stop_processing(plugin_);
  ownership_.store(0);
  plugin_->deactivate(plugin_);
}

bool Instance::claim_audio() {
  uint32 s = ownership_.load(std::memory_order_relaxed);
  do {
    if ((s & kAudioBusy) != 0) return false;
  } while (!ownership_.compare_exchange_weak(s, s | kAudioBusy, std::memory_order_acquire, std::memory_order_relaxed));
  return true;
}

void Instance::stop_if_requested() {
  if ((ownership_.load(std::memory_order_relaxed) & kStopRequested) == 0) return;
  const uint32 before = ownership_.fetch_and(~(kStopRequested | kProcessing), std::memory_order_relaxed);
  if ((before & kProcessing) != 0) plugin_->stop_processing(plugin_);
}

void Instance::release_audio() {
  stop_if_requested();
  ownership_.fetch_and(~kAudioBusy, std::memory_order_release);
  // A stop requested after the check above finds the audio side free again.
  if ((ownership_.load(std::memory_order_relaxed) & kStopRequested) != 0) try_stop();
}

void Instance::try_stop() {
  if (!claim_audio()) return;  // the holder stops on its way out
  stop_if_requested();
  ownership_.fetch_and(~kAudioBusy, std::memory_order_release);
}

tresult Instance::setState(IBStream* stream) {
  roles_.expect_main("setState");
  if (plugin_ == nullptr || state_ == nullptr || stream == nullptr) return kResultFalse;
  forget_host_values();
  const clap_istream_t in{stream, &read_stream};
  return state_->load(plugin_, &in) ? kResultOk : kResultFalse;
}

tresult Instance::getState(IBStream* stream) {
  roles_.expect_main("getState");
  if (plugin_ == nullptr || state_ == nullptr || stream == nullptr) return kResultFalse;
  const clap_ostream_t out{stream, &write_stream};
  return state_->save(plugin_, &out) ? kResultOk : kResultFalse;
}

// ---- audio processor ----

tresult Instance::setBusArrangements(SpeakerArrangement*, int32 num_ins, SpeakerArrangement* outputs,
                                     int32 num_outs) {
  roles_.expect_main("setBusArrangements");
  if (num_ins != 0 || num_outs != 1 || outputs == nullptr) return kResultFalse;
  if (outputs[0] == kSpeakerStereo) {
    output_channels_ = 2;
  } else if (outputs[0] == kSpeakerMono) {
    output_channels_ = 1;  // the plug-in folds its two channels into one
  } else {
    return kResultFalse;
  }
  return kResultOk;
}

tresult Instance::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir != kOutput || index != 0) return kInvalidArgument;
  arr = output_channels_ == 1 ? kSpeakerMono : kSpeakerStereo;
  return kResultOk;
}

tresult Instance::canProcessSampleSize(int32 symbolic_sample_size) {
  return symbolic_sample_size == kSample32 ? kResultTrue : kResultFalse;
}

uint32 Instance::getLatencySamples() {
  return plugin_ != nullptr && latency_ != nullptr ? latency_->get(plugin_) : 0;
}

tresult Instance::setupProcessing(ProcessSetup& setup) {
  roles_.expect_main("setupProcessing");
  if (setup.symbolicSampleSize != kSample32) return kResultFalse;
  sample_rate_ = setup.sampleRate;
  max_block_ = setup.maxSamplesPerBlock > 0 ? static_cast<uint32>(setup.maxSamplesPerBlock) : kMaxFramesFallback;
  return kResultOk;
}

tresult Instance::setProcessing(TBool state) {
  // Processing starts with the first block. A stop may come from either
  // thread: whoever holds the audio side performs it, never beside a block.
  if (plugin_ == nullptr) return kNotInitialized;
  if (state != 0) {
    ownership_.fetch_and(~kStopRequested);
    return kResultOk;
  }
  ownership_.fetch_or(kStopRequested);
  try_stop();
  return kResultOk;
}

uint32 Instance::getTailSamples() { return 0; }

void Instance::fill_transport(const ProcessContext* context) {
  transport_ = clap_event_transport_t{};
  transport_.header = {sizeof(clap_event_transport_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  if (context == nullptr) return;
  if (context->state & ProcessContext::kTempoValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_TEMPO;
    transport_.tempo = context->tempo;
  }
  if (context->state & ProcessContext::kProjectTimeMusicValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    transport_.song_pos_beats =
        saturating_round<int64>(context->projectTimeMusic * static_cast<double>(CLAP_BEATTIME_FACTOR));
    if (context->state & ProcessContext::kBarPositionValid) {
      transport_.bar_start =
          saturating_round<int64>(context->barPositionMusic * static_cast<double>(CLAP_BEATTIME_FACTOR));
    }
  }
  if (context->state & ProcessContext::kTimeSigValid) {
    transport_.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    transport_.tsig_num = static_cast<uint16_t>(std::clamp(context->timeSigNumerator, 0, 0xFFFF));
    transport_.tsig_denom = static_cast<uint16_t>(std::clamp(context->timeSigDenominator, 0, 0xFFFF));
  }
  if (context->state & ProcessContext::kPlaying) transport_.flags |= CLAP_TRANSPORT_IS_PLAYING;
  if (context->state & ProcessContext::kRecording) transport_.flags |= CLAP_TRANSPORT_IS_RECORDING;
  if (context->state & ProcessContext::kCycleActive) transport_.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
}

void Instance::collect_input_events(ProcessData& data) {
  events_.clear();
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
        if (p.channel < 0 || p.channel > 15 || p.pitch < 0 || p.pitch > 127) continue;
        const double pressure = is_finite(p.pressure) ? std::clamp(static_cast<double>(p.pressure), 0.0, 1.0) : 0.0;
        clap_event_midi_t midi{};
        midi.header = {sizeof(midi), frame_of(e.sampleOffset), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        midi.data[0] = static_cast<uint8_t>(0xA0 | p.channel);
        midi.data[1] = static_cast<uint8_t>(p.pitch);
        midi.data[2] = static_cast<uint8_t>(saturating_round<int>(pressure * 127.0));
        events_.push(midi.header);
        continue;
      }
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
      if (queue->getPoint(points - 1, offset, value) != kResultOk || !is_finite(value)) continue;
      const ParamID id = queue->getParameterId();
      if (const auto midi = ParamMirror::midi_target(id)) {
        midi_values_[static_cast<std::size_t>(id - ParamMirror::kMidiBase)].store(value, std::memory_order_relaxed);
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
  events_.seal();
}

tresult Instance::process(ProcessData& data) {
  auto audio_role = roles_.enter_audio("process");
  if (plugin_ == nullptr) return kNotInitialized;
  if (data.symbolicSampleSize != kSample32) return kResultFalse;
  if (!claim_audio()) return kResultFalse;  // a stop is in progress on another thread
  struct Release {
    Instance* self;
    ~Release() { self->release_audio(); }
  } release{this};
  if ((ownership_.load(std::memory_order_relaxed) & kActive) == 0) return kNotInitialized;
  const ProcessingMark mark(this);
  stop_if_requested();
  if ((ownership_.load(std::memory_order_relaxed) & kProcessing) == 0) {
    if (!plugin_->start_processing(plugin_)) return kResultFalse;
    ownership_.fetch_or(kProcessing, std::memory_order_relaxed);
  }
  // This block serves any pending flush request.
  flush_requested_.store(false, std::memory_order_relaxed);
  collect_input_events(data);
  fill_transport(data.processContext);
  route_.data = &data;
  route_.frame_offset = 0;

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
  const uint32 channels = std::min<uint32>(static_cast<uint32>(out->numChannels), 2);
  for (uint32 done = 0; done < frames;) {
    const uint32 length = std::min(frames - done, max_block_);
    float* pointers[2] = {nullptr, nullptr};
    for (uint32 c = 0; c < channels; ++c) pointers[c] = out->channelBuffers32[c] + done;
    clap_audio_buffer_t buffer{pointers, nullptr, channels, 0, 0};
    events_.next_window(length);
    route_.frame_offset = done;
    const clap_process_t block{steady_time_,   length, &transport_, nullptr, &buffer, 0, 1, events_.input_events(),
                               &output_events_};
    plugin_->process(plugin_, &block);
    steady_time_ += length;
    done += length;
  }
  out->silenceFlags = 0;
  route_.data = nullptr;
  return kResultOk;
}

bool Instance::push_output(const clap_output_events_t* list, const clap_event_header_t* event) {
  const auto* route = static_cast<const OutputRoute*>(list->ctx);
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
  route->self->route_output(*route, *event);
  return true;
}

void Instance::route_output(const OutputRoute& route, const clap_event_header_t& event) {
  EditQueue::Edit edit{};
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
    if (handler_ == nullptr) return;
    switch (edit.kind) {
      case EditQueue::Kind::Begin: handler_->beginEdit(edit.param_id); break;
      case EditQueue::Kind::Perform:
        forget_host_value(edit.param_id);
        handler_->performEdit(edit.param_id, edit.normalized);
        break;
      case EditQueue::Kind::End: handler_->endEdit(edit.param_id); break;
    }
    return;
  }
  if (edit.kind == EditQueue::Kind::Perform && route.data->outputParameterChanges != nullptr) {
    int32 index = 0;
    const ParamID id = edit.param_id;
    if (IParamValueQueue* queue = route.data->outputParameterChanges->addParameterData(id, index)) {
      int32 point = 0;
      queue->addPoint(static_cast<int32>(route.frame_offset + event.time), edit.normalized, point);
    }
  }
  edits_.push(edit);
}

// ---- main-thread work ----

void Instance::idle() {
  roles_.expect_main("timer");
  if (plugin_ == nullptr) return;
  EditQueue::Edit edit{};
  while (edits_.pop(edit)) {
    if (handler_ == nullptr) continue;
    switch (edit.kind) {
      case EditQueue::Kind::Begin: handler_->beginEdit(edit.param_id); break;
      case EditQueue::Kind::Perform:
        forget_host_value(edit.param_id);
        handler_->performEdit(edit.param_id, edit.normalized);
        break;
      case EditQueue::Kind::End: handler_->endEdit(edit.param_id); break;
    }
  }
  // The plug-in may be flushed here only while inactive; while active the
  // request waits for the next process() call, which serves it.
  if ((ownership_.load() & kActive) == 0 && flush_requested_.exchange(false)) flush_on_main_thread();
  if (callback_requested_.exchange(false)) plugin_->on_main_thread(plugin_);
  if (restart_requested_.exchange(false) && handler_ != nullptr) handler_->restartComponent(kReloadComponent);
  audio_log_.report();
  if (const uint32 dropped = events_.take_dropped()) {
    log_line(CLAP_LOG_WARNING, std::to_string(dropped) + " input events did not fit a block and were dropped");
  }
}

void Instance::forget_host_value(ParamID id) {
  if (const auto position = mirror_.position(id)) host_set_values_[*position] = std::nan("");
}

void Instance::forget_host_values() {
  host_set_values_.assign(static_cast<std::size_t>(mirror_.plugin_count()), std::nan(""));
}

void Instance::flush_on_main_thread() {
  if (params_ == nullptr) return;
  OutputRoute direct{this, nullptr, 0};
  const clap_output_events_t out{&direct, &Instance::push_output};
  params_->flush(plugin_, &kNoEvents, &out);
}

// ---- edit controller ----

tresult Instance::setComponentState(IBStream*) {
  // Component and controller are one object: the state is already in place.
  return kResultOk;
}

int32 Instance::getParameterCount() { return mirror_.count(); }

tresult Instance::getParameterInfo(int32 param_index, ParameterInfo& info) {
  return mirror_.info(param_index, info) ? kResultOk : kInvalidArgument;
}

tresult Instance::getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) {
  roles_.expect_main("getParamStringByValue");
  if (string == nullptr) return kInvalidArgument;
  if (ParamMirror::midi_target(id)) {
    copy_string128(string, std::to_string(saturating_round<int>(std::clamp(value_normalized, 0.0, 1.0) * 127.0)));
    return kResultOk;
  }
  if (plugin_ == nullptr || params_ == nullptr || mirror_.find(id) == nullptr) return kInvalidArgument;
  char text[256] = {};
  if (!params_->value_to_text(plugin_, id, mirror_.to_plain(id, value_normalized), text, sizeof(text))) {
    return kResultFalse;
  }
  text[sizeof(text) - 1] = 0;
  copy_string128(string, text);
  return kResultOk;
}

tresult Instance::getParamValueByString(ParamID id, TChar* string, ParamValue& value_normalized) {
  roles_.expect_main("getParamValueByString");
  if (string == nullptr || plugin_ == nullptr || params_ == nullptr || mirror_.find(id) == nullptr) {
    return kInvalidArgument;
  }
  std::size_t length = 0;
  while (length < 1024 && string[length] != 0) ++length;
  const std::string text = utf8::from_utf16(std::u16string_view(string, length));
  double plain = 0.0;
  if (!params_->text_to_value(plugin_, id, text.c_str(), &plain)) return kResultFalse;
  value_normalized = mirror_.to_normalized(id, plain);
  return kResultOk;
}

ParamValue Instance::normalizedParamToPlain(ParamID id, ParamValue value_normalized) {
  if (ParamMirror::midi_target(id)) return value_normalized;
  return mirror_.to_plain(id, value_normalized);
}

ParamValue Instance::plainParamToNormalized(ParamID id, ParamValue plain_value) {
  if (ParamMirror::midi_target(id)) return plain_value;
  return mirror_.to_normalized(id, plain_value);
}

ParamValue Instance::getParamNormalized(ParamID id) {
  roles_.expect_main("getParamNormalized");
  if (ParamMirror::midi_target(id)) {
    return midi_values_[static_cast<std::size_t>(id - ParamMirror::kMidiBase)].load(std::memory_order_relaxed);
  }
  const auto position = mirror_.position(id);
  if (plugin_ == nullptr || params_ == nullptr || !position) return 0.0;
  if (const double set = host_set_values_[*position]; !std::isnan(set)) return set;
  double plain = 0.0;
  if (!params_->get_value(plugin_, id, &plain)) return 0.0;
  return mirror_.to_normalized(id, plain);
}

tresult Instance::setParamNormalized(ParamID id, ParamValue value) {
  roles_.expect_main("setParamNormalized");
  // The processor receives the same change through process(); the controller
  // answers with the value at once, until the plug-in reports that parameter.
  if (ParamMirror::midi_target(id)) {
    if (is_finite(value)) {
      midi_values_[static_cast<std::size_t>(id - ParamMirror::kMidiBase)].store(value, std::memory_order_relaxed);
    }
    return kResultOk;
  }
  const auto position = mirror_.position(id);
  if (!position) return kInvalidArgument;
  if (is_finite(value)) host_set_values_[*position] = std::clamp(value, 0.0, 1.0);
  return kResultOk;
}

tresult Instance::setComponentHandler(IComponentHandler* handler) {
  roles_.expect_main("setComponentHandler");
  if (handler == handler_) return kResultOk;
  if (handler != nullptr) handler->addRef();
  if (handler_ != nullptr) handler_->release();
  handler_ = handler;
  return kResultOk;
}

IPlugView* Instance::createView(FIDString name) {
  if (name == nullptr || std::strcmp(name, "editor") != 0 || plugin_ == nullptr) return nullptr;
  const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
  if (gui == nullptr || !gui->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false)) return nullptr;
  // The layer keeps a reference to the newest view, so resize requests and teardown can reach it.
  if (view_ != nullptr) view_->release();
  view_ = new EditorView(plugin_, gui);
  view_->addRef();
  return view_;
}

tresult Instance::getMidiControllerAssignment(int32 bus_index, int16 channel, CtrlNumber midi_controller_number,
                                              ParamID& id) {
  if (bus_index != 0 || channel < 0 || channel >= ParamMirror::kMidiChannels || midi_controller_number < 0 ||
      midi_controller_number >= ParamMirror::kMidiControllers) {
    return kResultFalse;
  }
  id = ParamMirror::midi_param(channel, midi_controller_number);
  return kResultTrue;
}

uint32 Instance::getProcessContextRequirements() {
  return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState |
         IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedBarPositionMusic |
         IProcessContextRequirements::kNeedTimeSignature;
}

}  // namespace mosswork::vst3
