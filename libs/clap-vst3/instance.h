#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "clap-vst3/edit_queue.h"
#include "clap-vst3/event_buffer.h"
#include "clap-vst3/log.h"
#include "clap-vst3/param_mirror.h"
#include "clap-vst3/vst3/controller.h"
#include "clap-vst3/vst3/processor.h"
#include "clap-abi/clap/entry.h"
#include "clap-abi/clap/ext/audio-ports.h"
#include "clap-abi/clap/ext/latency.h"
#include "clap-abi/clap/ext/note-ports.h"
#include "clap-abi/clap/ext/state.h"
#include "clap-abi/clap/ext/timer-support.h"
#include "clap-abi/clap/factory.h"
#include "support/audio_thread_log.h"
#include "support/thread_roles.h"

namespace mosswork::vst3 {

class EditorView;

// One CLAP plug-in instance presented as one VST3 object that is component,
// audio processor and edit controller at once (hosts find the controller by
// asking the component for IEditController), plus the MIDI mapping that lets
// controllers, channel pressure and pitch bend reach the plug-in as MIDI.
class Instance final : public IComponent,
                       public IAudioProcessor,
                       public IEditController,
                       public IMidiMapping,
                       public IProcessContextRequirements {
 public:
  // `accepts_sample_rate` (may be null) is the plug-in's own answer to a sample rate.
  Instance(const clap_plugin_factory_t* factory, const char* plugin_id, bool (*accepts_sample_rate)(double));
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // FUnknown
  tresult KORVO_VST3_API queryInterface(const TUID iid, void** obj) override;
  uint32 KORVO_VST3_API addRef() override;
  uint32 KORVO_VST3_API release() override;

  // IPluginBase
  tresult KORVO_VST3_API initialize(FUnknown* context) override;
  tresult KORVO_VST3_API terminate() override;

  // IComponent
  tresult KORVO_VST3_API getControllerClassId(TUID class_id) override;
  tresult KORVO_VST3_API setIoMode(IoMode mode) override;
  int32 KORVO_VST3_API getBusCount(MediaType type, BusDirection dir) override;
  tresult KORVO_VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
  tresult KORVO_VST3_API getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) override;
  tresult KORVO_VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
  tresult KORVO_VST3_API setActive(TBool state) override;
  tresult KORVO_VST3_API setState(IBStream* state) override;
  tresult KORVO_VST3_API getState(IBStream* state) override;

  // IAudioProcessor
  tresult KORVO_VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 num_ins, SpeakerArrangement* outputs,
                                            int32 num_outs) override;
  tresult KORVO_VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
  tresult KORVO_VST3_API canProcessSampleSize(int32 symbolic_sample_size) override;
  uint32 KORVO_VST3_API getLatencySamples() override;
  tresult KORVO_VST3_API setupProcessing(ProcessSetup& setup) override;
  tresult KORVO_VST3_API setProcessing(TBool state) override;
  tresult KORVO_VST3_API process(ProcessData& data) override;
  uint32 KORVO_VST3_API getTailSamples() override;

  // IEditController
  tresult KORVO_VST3_API setComponentState(IBStream* state) override;
  int32 KORVO_VST3_API getParameterCount() override;
  tresult KORVO_VST3_API getParameterInfo(int32 param_index, ParameterInfo& info) override;
  tresult KORVO_VST3_API getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) override;
  tresult KORVO_VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& value_normalized) override;
  ParamValue KORVO_VST3_API normalizedParamToPlain(ParamID id, ParamValue value_normalized) override;
  ParamValue KORVO_VST3_API plainParamToNormalized(ParamID id, ParamValue plain_value) override;
  ParamValue KORVO_VST3_API getParamNormalized(ParamID id) override;
  tresult KORVO_VST3_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult KORVO_VST3_API setComponentHandler(IComponentHandler* handler) override;
  IPlugView* KORVO_VST3_API createView(FIDString name) override;

  // IMidiMapping
  tresult KORVO_VST3_API getMidiControllerAssignment(int32 bus_index, int16 channel, CtrlNumber midi_controller_number,
                                                     ParamID& id) override;

  // IProcessContextRequirements
  uint32 KORVO_VST3_API getProcessContextRequirements() override;

  // The layer's main-thread work, run from the module's timer tick: hands the
  // plug-in's edits to the host, flushes parameters while inactive (while
  // active the next process() serves a flush request), serves the plug-in's
  // callback requests and writes what the audio thread had to log.
  void idle();

 private:
  ~Instance();

  // Where the plug-in's output events go: into the block's output parameter
  // changes and the edit queue while processing, straight to the host's
  // component handler during a main-thread flush.
  struct OutputRoute {
    Instance* self = nullptr;
    ProcessData* data = nullptr;  // null during a main-thread flush
    uint32 frame_offset = 0;
  };
  static bool push_output(const clap_output_events_t* list, const clap_event_header_t* event);
  void route_output(const OutputRoute& route, const clap_event_header_t& event);

  void collect_input_events(ProcessData& data);
  void fill_transport(const ProcessContext* context);
  void release_plugin();
  void flush_on_main_thread();
  void deactivate_plugin();
  // Whether this thread is inside this instance's process().
  bool processing_here() const;
  void forget_host_value(ParamID id);
  // One begin, perform or end to the host's component handler (main thread).
  void send_to_host(const EditQueue::Edit& edit);
  void forget_host_values();

  // Who owns the plug-in's audio side. Active and processing are the
  // plug-in's own states; `AUDIO_BUSY` is held by the thread that is inside
  // process() or stopping processing, so the plug-in's audio calls never
  // overlap; `STOP_REQUESTED` hands a stop that arrived during a block to the
  // thread that holds the audio side.
  static constexpr uint32 ACTIVE = 1;
  static constexpr uint32 PROCESSING = 2;
  static constexpr uint32 AUDIO_BUSY = 4;
  static constexpr uint32 STOP_REQUESTED = 8;
  bool claim_audio();
  void release_audio();
  void stop_if_requested();  // with the audio side claimed
  void try_stop();

  // The CLAP host callbacks (this layer is the plug-in's host).
  friend struct HostCallbacks;

  std::atomic<uint32> refs_{1};
  const clap_plugin_factory_t* factory_;
  const char* plugin_id_;
  bool (*accepts_sample_rate_)(double);
  clap_host_t host_;
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  const clap_plugin_audio_ports_t* audio_ports_ = nullptr;
  const clap_plugin_note_ports_t* note_ports_ = nullptr;
  const clap_plugin_latency_t* latency_ = nullptr;
  const clap_plugin_timer_support_t* timer_support_ = nullptr;
  EditorView* view_ = nullptr;  // the newest editor view (one reference held)
  IComponentHandler* handler_ = nullptr;
  ParamMirror mirror_;

  double sample_rate_ = 48000.0;
  uint32 max_block_ = 1024;
  uint32 output_channels_ = 2;
  std::atomic<uint32> ownership_{0};
  std::atomic<bool> flush_requested_{false};
  std::atomic<bool> callback_requested_{false};
  std::atomic<bool> restart_requested_{false};
  int64 steady_time_ = 0;

  InputEventBuffer events_;
  clap_event_transport_t transport_{};
  OutputRoute route_;
  clap_output_events_t output_events_{&route_, &Instance::push_output};
  EditQueue edits_;
  AudioThreadLog audio_log_;
  ThreadRoles roles_;
  // What the host shows for the MIDI parameters: written by the host on either thread.
  std::array<std::atomic<double>, ParamMirror::MIDI_CHANNELS * ParamMirror::MIDI_CONTROLLERS> midi_values_{};
  // Values the host set on the controller that the plug-in has not reported
  // back yet (NaN: none), by parameter position. UI thread only.
  std::vector<double> host_set_values_;
};

}  // namespace mosswork::vst3
