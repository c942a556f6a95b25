// korvo-7b through its VST3 presentation, linked in, as a VST3 host drives it:
// the same factory the module exports, over the plug-in's CLAP entry.

#include <cmath>
#include <cstring>

#include "clap-vst3/factory.h"
#include "clap-vst3/testing/host_objects.h"
#include "clap-vst3/vst3/view.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"
#include "support/testing/alloc_guard.h"
#include "tools/stress/editor_window.h"
#include "tools/stress/faces.h"
#include "tools/stress/output_check.h"

namespace korvo::stress {
namespace {

using namespace mosswork::vst3;

// The instance the CLAP factory made last on this thread: the editor's window
// shell is set on it where there is no native window system.
thread_local const clap_plugin_t* t_last_plugin = nullptr;

const clap_plugin_factory_t* product_factory() {
  return static_cast<const clap_plugin_factory_t*>(
      mosswork::ProductEntry<product>::entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}
// Forwards every call to the product's own factory, except creation, which also records the new
// instance in t_last_plugin for the thread that asked.
const clap_plugin_factory_t WATCHING_FACTORY{
    [](const clap_plugin_factory_t*) { return product_factory()->get_plugin_count(product_factory()); },
    [](const clap_plugin_factory_t*, std::uint32_t index) {
      return product_factory()->get_plugin_descriptor(product_factory(), index);
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
      t_last_plugin = product_factory()->create_plugin(product_factory(), host, id);
      return t_last_plugin;
    }};
// Delegates init and deinit to the product entry, and answers the plug-in factory id with the
// watching factory so that every instance the VST3 layer creates passes through it.
const clap_plugin_entry_t WATCHING_ENTRY{
    CLAP_VERSION_INIT, [](const char* path) { return mosswork::ProductEntry<product>::entry.init(path); },
    [] { mosswork::ProductEntry<product>::entry.deinit(); },
    [](const char* id) -> const void* {
      return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &WATCHING_FACTORY
                                                          : mosswork::ProductEntry<product>::entry.get_factory(id);
    }};

// As the module presents the plug-in.
const ClassConfig CONFIG{Uid::from_words(0x73a3019e, 0xbd295f6b, 0xb5e9b549, 0x53a67445), "Instrument|Synth",
                         &mosswork::ProductEntry<product>::accepts_sample_rate};

// Takes the edits a host would record, keeping only their number (a long run must not grow).
class CountingHandler final : public testing::NoRefCount<IComponentHandler> {
 public:
  // Every call is counted and answered with success, so the plug-in never sees an edit refused.
  tresult KORVO_VST3_API beginEdit(ParamID) override { return count(); }
  tresult KORVO_VST3_API performEdit(ParamID, ParamValue) override { return count(); }
  tresult KORVO_VST3_API endEdit(ParamID) override { return count(); }
  tresult KORVO_VST3_API restartComponent(int32) override { return count(); }

 private:
  tresult count() {
    ++calls_;
    return kResultOk;
  }
  std::uint64_t calls_ = 0;
};

template <typename I>
I* query(FUnknown* object, const Uid& id) {
  void* obj = nullptr;
  // The pointer returned carries the reference the query added, which the destructor gives back
  // with release.
  if (object->queryInterface(id.bytes, &obj) != kResultOk) fail("a VST3 interface is missing");
  return static_cast<I*>(obj);
}

class Vst3Target final : public StressTarget {
 public:
  // The order matters: instance, initialise, catch the CLAP plug-in, query the interfaces, hand
  // the controller its handler, then fix the bus layout and read the parameter ids.
  Vst3Target() {
    IPluginFactory* factory = get_plugin_factory(&WATCHING_ENTRY, "", CONFIG);
    void* obj = nullptr;
    if (factory == nullptr || factory->createInstance(CONFIG.class_id.bytes, iid::IComponent.bytes, &obj) != kResultOk) {
      fail("the VST3 factory made no instance");
    }
    // The factory is needed only to make the instance, so its reference is released straight away.
    factory->release();
    component_ = static_cast<IComponent*>(obj);
    if (component_->initialize(nullptr) != kResultOk) fail("the VST3 instance did not initialise");
    // Must be read right after creation, before this thread makes another instance and overwrites
    // t_last_plugin.
    plugin_ = t_last_plugin;
    processor_ = query<IAudioProcessor>(component_, iid::IAudioProcessor);
    controller_ = query<IEditController>(component_, iid::IEditController);
    // handler_ is a member and is not reference-counted, so the destructor detaches it before the
    // object goes.
    controller_->setComponentHandler(&handler_);
    SpeakerArrangement stereo = kSpeakerStereo;
    if (processor_->setBusArrangements(nullptr, 0, &stereo, 1) != kResultOk) fail("stereo output refused");
    // An index whose info cannot be read is skipped, so ids_ may be shorter than
    // getParameterCount, and param_count reports only the ids collected.
    for (int32 i = 0; i < controller_->getParameterCount(); ++i) {
      ParameterInfo info{};
      if (controller_->getParameterInfo(i, info) == kResultOk) ids_.push_back(info.id);
    }
    // The buffers are sized once here, so process never grows them inside the allocation guard.
    left_.resize(MAX_BLOCK_FRAMES);
    right_.resize(MAX_BLOCK_FRAMES);
    // Together with the cap in fill, this keeps push_back from reallocating during a block.
    events_.events.reserve(MAX_BLOCK_EVENTS);
  }
  // Teardown runs in reverse order of setup: stop processing, deactivate, detach the handler,
  // terminate, then give back the three references held.
  ~Vst3Target() override {
    if (processing_) processor_->setProcessing(0);
    if (active_) component_->setActive(0);
    controller_->setComponentHandler(nullptr);
    component_->terminate();
    processor_->release();
    controller_->release();
    component_->release();
  }

  bool activate(double sample_rate, std::uint32_t max_frames) override {
    ProcessSetup setup{kRealtime, kSample32, static_cast<int32>(max_frames), sample_rate};
    // Short-circuit evaluation means a refused setup never reaches setActive; active_ records the
    // outcome so the destructor deactivates only what actually activated.
    active_ = processor_->setupProcessing(setup) == kResultOk && component_->setActive(1) == kResultOk;
    return active_;
  }
  void deactivate() override {
    component_->setActive(0);
    active_ = false;
  }
  // A failing getState yields nullopt; otherwise the bytes written into the memory stream are
  // copied out.
  std::optional<std::vector<std::uint8_t>> save_state() override {
    testing::MemoryStream out;
    if (component_->getState(&out) != kResultOk) return std::nullopt;
    return std::vector<std::uint8_t>(out.bytes.begin(), out.bytes.end());
  }
  bool load_state(std::span<const std::uint8_t> bytes) override {
    testing::MemoryStream in;
    in.bytes.assign(bytes.begin(), bytes.end());
    if (component_->setState(&in) != kResultOk) return false;
    // The same bytes go first to the component and then, rewound to the start, to the controller,
    // as a VST3 host does; both must accept for the load to succeed.
    in.position = 0;
    return controller_->setComponentState(&in) == kResultOk;
  }
  // Only parameter events are applied and notes are ignored; an index past the list reaches the
  // controller as an id built by param_id.
  void set_params_idle(std::span<const StressEvent> changes) override {
    for (const StressEvent& e : changes) {
      if (e.kind == StressEvent::Kind::param) controller_->setParamNormalized(param_id(e.param), e.value);
    }
  }
  bool open_and_close_editor(int frames) override {
    // The window is made once, on first use, around the CLAP instance caught at construction, and
    // later opens reuse it.
    if (!window_) {
      window_ = std::make_unique<EditorHostWindow>();
      window_->prepare(plugin_);
    }
    IPlugView* view = controller_->createView("editor");
    if (view == nullptr) return false;
    // Only a view that attached is run and removed, but the view is released either way.
    const bool opened = view->attached(window_->handle(), kPlatformTypeHWND) == kResultOk;
    if (opened) {
      window_->run_frames(frames);
      view->removed();
    }
    view->release();
    return opened;
  }
  std::uint32_t param_count() const override { return static_cast<std::uint32_t>(ids_.size()); }
  std::uint32_t params_out_of_range() override {
    std::uint32_t wrong = 0;
    for (const ParamID id : ids_) {
      const ParamValue value = controller_->getParamNormalized(id);
      // The negated test also counts NaN, because every comparison with NaN is false.
      if (!(value >= 0.0 && value <= 1.0)) ++wrong;
    }
    return wrong;
  }

  // processing_ records whether start succeeded, so the destructor stops only processing that
  // actually started.
  bool start_processing() override { return processing_ = processor_->setProcessing(1) == kResultOk; }
  void stop_processing() override {
    processor_->setProcessing(0);
    processing_ = false;
  }
  void flush_while_active(std::span<const StressEvent> changes) override {
    // VST3 hosts flush parameter changes with a call of no samples and no buffers.
    fill(changes);
    // Zero-initialised, so it carries no samples and no buffers: only the events and parameter
    // changes from fill. The call's result is not checked.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = &changes_;
    data.inputEvents = &events_;
    processor_->process(data);
  }
  BlockResult process(const BlockSpec& block) override {
    fill(block.events);
    float* channels[2] = {left_.data(), right_.data()};
    float* null_channels[2] = {nullptr, nullptr};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    // The block is built as stereo first, and the switch then changes only what its layout alters;
    // no_outputs removes the bus from data itself.
    ProcessData data = testing::process_data(static_cast<int32>(block.frames), out, &events_, &changes_, nullptr, nullptr);
    switch (block.layout) {
      case OutputLayout::stereo: break;
      case OutputLayout::mono: out.numChannels = 1; break;
      case OutputLayout::null_channels: out.channelBuffers32 = null_channels; break;
      case OutputLayout::no_outputs:
        data.numOutputs = 0;
        data.outputs = nullptr;
        break;
    }
    poison(left_, right_, block.frames);
    BlockResult result;
    tresult status;
    {
      // The guard's scope covers only the process call, and its count is read before the guard
      // ends, so only allocations inside the plug-in are tallied.
      mosswork::testing::AllocationGuard guard;
      status = processor_->process(data);
      result.allocations = guard.allocations();
    }
    result.ok = status == kResultOk;
    // Output is checked only after a successful call that had an output bus and real channel
    // pointers; for mono the right channel is passed as null, so only the left channel is checked.
    if (result.ok && data.numOutputs > 0 && out.channelBuffers32 == channels) {
      check_output(result, {left_.data(), out.numChannels > 1 ? right_.data() : nullptr}, block.frames);
    }
    return result;
  }

 private:
  // With 10 ids, index 3 gives ids_[3] and index 12 gives 0x7fff0000 + 12, an id that none of the
  // listed entries need have.
  ParamID param_id(std::uint32_t index) const { return index < ids_.size() ? ids_[index] : 0x7fff0000u + index; }

  // Both containers are emptied on each call, so a block carries only its own events; parameter
  // events become change queues and all other events become note events.
  void fill(std::span<const StressEvent> events) {
    events_.events.clear();
    changes_.queues.clear();
    for (const StressEvent& e : events) {
      if (e.kind == StressEvent::Kind::param) {
        // No queue is added once the list reaches the capacity it already holds, so the list never
        // reallocates during a block.
        if (changes_.queues.size() == changes_.queues.capacity()) continue;
        // addParameterData writes the queue's slot into index, and addPoint reuses it for the
        // point's slot; the value is not read afterwards.
        int32 index = 0;
        changes_.addParameterData(param_id(e.param), index)->addPoint(static_cast<int32>(e.time), e.value, index);
        continue;
      }
      // Events past MAX_BLOCK_EVENTS are dropped, which keeps the list within the capacity
      // reserved in the constructor.
      if (events_.events.size() == MAX_BLOCK_EVENTS) continue;
      Event event{};
      event.busIndex = e.port;
      event.sampleOffset = static_cast<int32>(e.time);
      if (e.kind == StressEvent::Kind::note_on) {
        event.type = Event::kNoteOnEvent;
        // Fields run channel, pitch, tuning, velocity, length and note id, where an id of -1 marks
        // the note as having none.
        event.noteOn = NoteOnEvent{static_cast<int16>(e.channel), static_cast<int16>(e.key), 0.0f,
                                   static_cast<float>(e.value), 0, -1};
      } else {
        event.type = Event::kNoteOffEvent;
        event.noteOff = NoteOffEvent{static_cast<int16>(e.channel), static_cast<int16>(e.key),
                                     static_cast<float>(e.value), -1, 0.0f};
      }
      events_.events.push_back(event);
    }
  }

  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
  const clap_plugin_t* plugin_ = nullptr;
  CountingHandler handler_;
  testing::EventList events_;
  testing::ParamChanges changes_;
  std::vector<ParamID> ids_;
  std::vector<float> left_, right_;
  std::unique_ptr<EditorHostWindow> window_;
  bool active_ = false;
  bool processing_ = false;
};

}  // namespace

std::unique_ptr<StressTarget> make_vst3_target() { return std::make_unique<Vst3Target>(); }

}  // namespace korvo::stress
