/*
 * Wraps one CLAP plug-in as a VST3 object that is component, audio processor and edit controller
 * at once, and acts as that plug-in's CLAP host. HostCallbacks turns the plug-in's host calls into
 * flags and queued work, which idle, called from the module timers on the main thread, later
 * carries to the VST3 component handler. The ownership_ bits coordinate the threads: ACTIVE marks
 * an activated plug-in, PROCESSING a started one, AUDIO_BUSY a claimed audio side, and
 * STOP_REQUESTED a stop for the claimant to carry out. initialize must come before anything that
 * reaches the plug-in; terminate or the destructor releases it.
 */
#include "clap-vst3/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "clap-vst3/log.h"
#include "clap-vst3/module_timers.h"
#include "clap-vst3/string128.h"
#include "clap-vst3/view.h"
#include "clap-abi/clap/ext/log.h"
#include "support/convert.h"

namespace mosswork::vst3 {

namespace {

// Host byte streams as CLAP streams; state passes through unchanged.
int64_t read_stream(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto* host_stream = static_cast<IBStream*>(stream->ctx);
  // One host read is limited to the int32 maximum, so a larger request returns fewer bytes, which
  // the CLAP read contract allows; any host failure answers -1.
  const auto chunk = static_cast<int32>(std::min<uint64_t>(size, std::numeric_limits<int32>::max()));
  int32 got = 0;
  if (host_stream->read(buffer, chunk, &got) != kResultOk) return -1;
  return got;
}

int64_t write_stream(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  auto* host_stream = static_cast<IBStream*>(stream->ctx);
  const auto chunk = static_cast<int32>(std::min<uint64_t>(size, std::numeric_limits<int32>::max()));
  int32 written = 0;
  // As with reading, a write may cover fewer bytes than asked; the CLAP caller must write the
  // rest.
  if (host_stream->write(const_cast<void*>(buffer), chunk, &written) != kResultOk) return -1;
  return written;
}

// The input list of a main-thread flush: no events.
uint32_t no_events_size(const clap_input_events_t*) { return 0; }
const clap_event_header_t* no_events_get(const clap_input_events_t*, uint32_t) { return nullptr; }
// Its callbacks ignore ctx, so the list needs none.
constexpr clap_input_events_t NO_EVENTS{nullptr, &no_events_size, &no_events_get};

// Registered by initialize with add_idle and removed by release_plugin through remove_all.
void idle_fired(void* context, uint32) { static_cast<Instance*>(context)->idle(); }

}  // namespace

// ---- the CLAP host this layer is to the plug-in ----

struct HostCallbacks {
  // host_data holds the Instance, set by the constructor.
  static Instance* of(const clap_host_t* host) { return static_cast<Instance*>(host->host_data); }

  static void log(const clap_host_t* host, clap_log_severity severity, const char* message) {
    const std::string_view text = message != nullptr ? message : "";
    Instance* self = of(host);
    // While processing_here() holds, the line goes to audio_log_ for idle to write later;
    // otherwise it is written at once. A null message is logged as empty.
    if (self->processing_here()) {
      self->audio_log_.defer(severity, text);
    } else {
      log_line(severity, text);
    }
  }

  // The five tables are static and shared by every instance; each callback finds its instance
  // through host_data. Any other id, or null, answers null.
  static const void* get_extension(const clap_host_t*, const char* id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &LOG;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &LATENCY;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI;
    return nullptr;
  }
  // Only sets a flag; idle asks the handler for kReloadComponent.
  static void request_restart(const clap_host_t* host) { of(host)->restart_requested_.store(true); }
  // A process request is accepted and ignored.
  static void request_process(const clap_host_t*) {}
  static void request_callback(const clap_host_t* host) { of(host)->callback_requested_.store(true); }

  static void params_rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    Instance* self = of(host);
    // Only a full rescan reloads the mirror, but every rescan forgets the values the host set.
    if (flags & CLAP_PARAM_RESCAN_ALL) self->mirror_.load(self->plugin_, self->params_);
    self->forget_host_values();
    if (self->handler_ == nullptr) return;
    int32 restart = kParamValuesChanged;
    // A rescan with none of the text, info or all flags sends only kParamValuesChanged.
    if (flags & (CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)) {
      restart |= kParamTitlesChanged;
    }
    self->handler_->restartComponent(restart);
  }
  // Clear requests are accepted and ignored.
  static void params_clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
  // Served by idle while inactive, otherwise by the next process call.
  static void params_request_flush(const clap_host_t* host) { of(host)->flush_requested_.store(true); }

  static bool timer_register(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id) {
    // A null id pointer fails; otherwise registration always succeeds with the id module_timers
    // hands out.
    if (timer_id == nullptr) return false;
    *timer_id = module_timers().add(period_ms, &timer_fired, of(host));
    return true;
  }
  static bool timer_unregister(const clap_host_t*, clap_id timer_id) { return module_timers().remove(timer_id); }
  static void timer_fired(void* context, uint32 timer_id) {
    auto* self = static_cast<Instance*>(context);
    // A timer that fires after the plug-in is gone, or for a plug-in without timer support, is
    // ignored.
    if (self->plugin_ != nullptr && self->timer_support_ != nullptr) {
      self->timer_support_->on_timer(self->plugin_, timer_id);
    }
  }
  static void latency_changed(const clap_host_t* host) {
    Instance* self = of(host);
    // Latency changes reach the host only once a component handler is set.
    if (self->handler_ != nullptr) self->handler_->restartComponent(kLatencyChanged);
  }

  static constexpr clap_host_log_t LOG{&log};
  static constexpr clap_host_params_t PARAMS{&params_rescan, &params_clear, &params_request_flush};
  static constexpr clap_host_timer_support_t TIMERS{&timer_register, &timer_unregister};
  // The plug-in's own resize requests reach the host through the open view's frame.
  static bool gui_request_resize(const clap_host_t* host, uint32_t width, uint32_t height) {
    Instance* self = of(host);
    // Without an open view the resize is refused.
    return self->view_ != nullptr && self->view_->request_resize(width, height);
  }

  static constexpr clap_host_latency_t LATENCY{&latency_changed};
  // Apart from resizing, the GUI callbacks do nothing or answer false.
  static constexpr clap_host_gui_t GUI{[](const clap_host_t*) {}, &gui_request_resize,
                                        [](const clap_host_t*) { return false; },
                                        [](const clap_host_t*) { return false; }, [](const clap_host_t*, bool) {}};
};

// ---- construction and lifetime ----

Instance::Instance(const clap_plugin_factory_t* factory, const char* plugin_id,
                   bool (*accepts_sample_rate)(double))
    : factory_(factory),
      plugin_id_(plugin_id),
      accepts_sample_rate_(accepts_sample_rate),
      host_{CLAP_VERSION_INIT,          this,
            "VST3 host",                "",
            "",                         "1.0",
            &HostCallbacks::get_extension, &HostCallbacks::request_restart,
            &HostCallbacks::request_process, &HostCallbacks::request_callback} {
  // The output route points back at this instance.
  route_.self = this;
}

// Covers an instance released without terminate; release_plugin checks each part, so a second call
// does nothing.
Instance::~Instance() { release_plugin(); }

tresult Instance::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* found = nullptr;
  // FUnknown and IPluginBase answer the IComponent pointer, so those identity queries share one
  // pointer; each success adds a reference.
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
  // A second initialize is refused while the plug-in exists.
  if (plugin_ != nullptr) return kResultFalse;
  plugin_ = factory_->create_plugin(factory_, &host_, plugin_id_);
  if (plugin_ == nullptr) {
    log_line(CLAP_LOG_ERROR, "the plug-in could not be created");
    return kResultFalse;
  }
  if (!plugin_->init(plugin_)) {
    log_line(CLAP_LOG_ERROR, "the plug-in failed to initialise");
    // A plug-in that fails init is destroyed at once and never kept.
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    return kResultFalse;
  }
  // Each extension is asked for once and may be null; every later use checks for that.
  const auto ext = [&](const char* id) { return plugin_->get_extension(plugin_, id); };
  params_ = static_cast<const clap_plugin_params_t*>(ext(CLAP_EXT_PARAMS));
  state_ = static_cast<const clap_plugin_state_t*>(ext(CLAP_EXT_STATE));
  audio_ports_ = static_cast<const clap_plugin_audio_ports_t*>(ext(CLAP_EXT_AUDIO_PORTS));
  note_ports_ = static_cast<const clap_plugin_note_ports_t*>(ext(CLAP_EXT_NOTE_PORTS));
  latency_ = static_cast<const clap_plugin_latency_t*>(ext(CLAP_EXT_LATENCY));
  timer_support_ = static_cast<const clap_plugin_timer_support_t*>(ext(CLAP_EXT_TIMER_SUPPORT));
  // The mirror is built from the params extension just fetched, and the host-value table is then
  // sized to it.
  mirror_.load(plugin_, params_);
  forget_host_values();
  for (int channel = 0; channel < ParamMirror::MIDI_CHANNELS; ++channel) {
    // midi_values_ is one row of MIDI_CONTROLLERS entries per channel; pitch bend starts at 0.5 in
    // every row.
    midi_values_[static_cast<std::size_t>(channel * ParamMirror::MIDI_CONTROLLERS + kPitchBend)].store(0.5);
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
  // The view is detached first so it no longer calls into the plug-in, and timers are removed next
  // so none fires into it.
  if (view_ != nullptr) {
    view_->detach_plugin();
    view_->release();
    view_ = nullptr;
  }
  module_timers().remove_all(this);
  if (plugin_ != nullptr) {
    // The plug-in is deactivated before destroy, and the handler is released last.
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
    // At most one audio output bus and one event input bus are shown, and none before initialize
    // or without the matching extension.
    return std::min<int32>(1, static_cast<int32>(audio_ports_->count(plugin_, false)));
  }
  if (type == kEvent && dir == kInput && note_ports_ != nullptr) {
    return std::min<int32>(1, static_cast<int32>(note_ports_->count(plugin_, true)));
  }
  return 0;
}

tresult Instance::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  // Only bus 0 exists, and only when getBusCount reports it.
  if (index != 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = type;
  bus.direction = dir;
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  if (type == kAudio) {
    clap_audio_port_info_t info{};
    if (!audio_ports_->get(plugin_, 0, false, &info)) return kResultFalse;
    // The name is terminated before copying, whatever the plug-in wrote.
    info.name[sizeof(info.name) - 1] = 0;
    // The channel count comes from output_channels_, not from the port info.
    bus.channelCount = static_cast<int32>(output_channels_);
    copy_string128(bus.name, info.name);
  } else {
    clap_note_port_info_t info{};
    if (!note_ports_->get(plugin_, 0, true, &info)) return kResultFalse;
    info.name[sizeof(info.name) - 1] = 0;
    // The event bus always reports 16 channels.
    bus.channelCount = 16;
    copy_string128(bus.name, info.name);
  }
  return kResultOk;
}

tresult Instance::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult Instance::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
  // Accepts switching an existing bus 0 and ignores the state.
  return index == 0 && index < getBusCount(type, dir) ? kResultOk : kInvalidArgument;
}

tresult Instance::setActive(TBool state) {
  roles_.expect_main("setActive");
  if (plugin_ == nullptr) return kNotInitialized;
  if (state != 0) {
    // Activating twice succeeds without a second activate call.
    if ((ownership_.load() & ACTIVE) != 0) return kResultOk;
    // min_frames_count is 1 and the maximum is max_block_, at the rate sample_rate_.
    if (!plugin_->activate(plugin_, sample_rate_, 1, max_block_)) {
      log_line(CLAP_LOG_ERROR, "the plug-in refused to activate");
      return kResultFalse;
    }
    steady_time_ = 0;
    // Storing ACTIVE alone also clears every other ownership bit.
    ownership_.store(ACTIVE);
    return kResultOk;
  }
  deactivate_plugin();
  return kResultOk;
}

void Instance::deactivate_plugin() {
  // Deactivating an inactive plug-in does nothing.
  if ((ownership_.load() & ACTIVE) == 0) return;
  // A host stops audio before deactivating; should a block still be running,
  // wait the moment it takes to end (the UI thread may wait, audio never does).
  while (!claim_audio()) std::this_thread::yield();
  // stop_processing runs before deactivate, and only when processing had started.
  if ((ownership_.load() & PROCESSING) != 0) plugin_->stop_processing(plugin_);
  // Zero also drops the AUDIO_BUSY claim taken just above.
  ownership_.store(0);
  plugin_->deactivate(plugin_);
}

bool Instance::claim_audio() {
  uint32 s = ownership_.load(std::memory_order_relaxed);
  do {
    if ((s & AUDIO_BUSY) != 0) return false;
  } while (!ownership_.compare_exchange_weak(s, s | AUDIO_BUSY, std::memory_order_acquire, std::memory_order_relaxed));
  return true;
}

void Instance::stop_if_requested() {
  if ((ownership_.load(std::memory_order_relaxed) & STOP_REQUESTED) == 0) return;
  // One fetch_and clears both bits, so stop_processing runs at most once per start. The caller
  // must hold AUDIO_BUSY.
  const uint32 before = ownership_.fetch_and(~(STOP_REQUESTED | PROCESSING), std::memory_order_relaxed);
  if ((before & PROCESSING) != 0) plugin_->stop_processing(plugin_);
}

void Instance::release_audio() {
  stop_if_requested();
  ownership_.fetch_and(~AUDIO_BUSY, std::memory_order_release);
  // A stop requested after the check above finds the audio side free again.
  if ((ownership_.load(std::memory_order_relaxed) & STOP_REQUESTED) != 0) try_stop();
}

void Instance::try_stop() {
  // Another holder of AUDIO_BUSY carries out the stop in its own release_audio.
  if (!claim_audio()) return;  // the holder stops on its way out
  stop_if_requested();
  ownership_.fetch_and(~AUDIO_BUSY, std::memory_order_release);
}

tresult Instance::setState(IBStream* stream) {
  roles_.expect_main("setState");
  if (plugin_ == nullptr || state_ == nullptr || stream == nullptr) return kResultFalse;
  // A load may change any value, so no value the host set earlier is kept.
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

// ---- main-thread work ----

void Instance::send_to_host(const EditQueue::Edit& edit) {
  if (handler_ == nullptr) return;
  switch (edit.kind) {
    case EditQueue::Kind::Begin: handler_->beginEdit(edit.param_id); break;
    case EditQueue::Kind::Perform:
      // The plug-in's own change replaces whatever value the host had set for this parameter.
      forget_host_value(edit.param_id);
      handler_->performEdit(edit.param_id, edit.normalized);
      break;
    case EditQueue::Kind::End: handler_->endEdit(edit.param_id); break;
  }
}

void Instance::idle() {
  roles_.expect_main("timer");
  if (plugin_ == nullptr) return;
  EditQueue::Edit edit{};
  // Drains every queued edit each call, in the order the audio thread pushed them.
  while (edits_.pop(edit)) {
    send_to_host(edit);
  }
  // The plug-in may be flushed here only while inactive; while active the
  // request waits for the next process() call, which serves it.
  if ((ownership_.load() & ACTIVE) == 0 && flush_requested_.exchange(false)) flush_on_main_thread();
  if (callback_requested_.exchange(false)) plugin_->on_main_thread(plugin_);
  if (restart_requested_.exchange(false) && handler_ != nullptr) handler_->restartComponent(kReloadComponent);
  // At most one deferred audio-thread log line is written per call.
  if (auto line = audio_log_.take()) log_line(line->severity, line->text);
  // Dropped input events are reported as one warning with their count.
  if (const uint32 dropped = events_.take_dropped()) {
    log_line(CLAP_LOG_WARNING, std::to_string(dropped) + " input events did not fit a block and were dropped");
  }
}

void Instance::forget_host_value(ParamID id) {
  // NaN marks a parameter with no host-set value; ids the mirror does not know are ignored.
  if (const auto position = mirror_.position(id)) host_set_values_[*position] = std::nan("");
}

void Instance::forget_host_values() {
  // Resized to the mirror's plug-in parameter count, every entry NaN.
  host_set_values_.assign(static_cast<std::size_t>(mirror_.plugin_count()), std::nan(""));
}

void Instance::flush_on_main_thread() {
  if (params_ == nullptr) return;
  // Output events go through push_output with a direct route to this instance; the input list is
  // empty.
  OutputRoute direct{this, nullptr, 0};
  const clap_output_events_t out{&direct, &Instance::push_output};
  params_->flush(plugin_, &NO_EVENTS, &out);
}

}  // namespace mosswork::vst3
