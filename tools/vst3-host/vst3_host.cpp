/*
 * Hosts a VST3 module the way a DAW would. Module opens the shared library, requires InitDll,
 * ExitDll and GetPluginFactory, calls InitDll and keeps an IPluginFactory3 until destruction, when
 * ExitDll runs. Instance creates a component by class index and queries processor and controller
 * from that same object, routing controller callbacks to its recording handler. Its lifecycle is
 * setup then activate, tracked by started_, which stop undoes; the destructor stops, detaches,
 * releases and terminates. Blocks render into fresh stereo buffers, and state moves through memory
 * streams.
 */
#include "tools/vst3-host/vst3_host.h"

#include <algorithm>
#include <cmath>

namespace mosswork::vst3::host {

namespace {

// Unlike the test's helper, this keeps the caller's reference and returns null when the interface
// is missing.
template <typename I>
I* query(FUnknown* object, const Uid& id) {
  void* obj = nullptr;
  if (object->queryInterface(id.bytes, &obj) != kResultOk) return nullptr;
  return static_cast<I*>(obj);
}

}  // namespace

std::string bundle_binary(const std::string& bundle_path) {
  std::string name = bundle_path;
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
#if defined(_WIN32)
  return name + "/Contents/x86_64-win/" + file;
#else
  // The last five characters are cut without checking what they are. For example, "/p/Synth.vst3"
  // becomes "/p/Synth.vst3/Contents/x86_64-linux/Synth.so"; a name of five characters or fewer is
  // kept whole.
  const std::string stem = file.size() > 5 ? file.substr(0, file.size() - 5) : file;
  return name + "/Contents/x86_64-linux/" + stem + ".so";
#endif
}

std::expected<std::unique_ptr<Module>, std::string> Module::load(const std::string& path) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<Module> module(new Module());
  auto library = SharedLibrary::open(path);
  if (!library) return std::unexpected(library.error());
  module->library_ = std::move(*library);
  using InitFn = bool (*)();
  using FactoryFn = IPluginFactory* (*)();
  const auto init = reinterpret_cast<InitFn>(module->library_->symbol("InitDll"));
  module->exit_dll_ = reinterpret_cast<InitFn>(module->library_->symbol("ExitDll"));
  const auto get_factory = reinterpret_cast<FactoryFn>(module->library_->symbol("GetPluginFactory"));
  if (init == nullptr || module->exit_dll_ == nullptr || get_factory == nullptr) {
    // Cleared so the destructor does not call ExitDll when InitDll was never called or failed.
    module->exit_dll_ = nullptr;
    return std::unexpected("the module lacks InitDll, ExitDll or GetPluginFactory");
  }
  if (!init()) {
    module->exit_dll_ = nullptr;  // nothing to undo
    return std::unexpected("InitDll failed");
  }
  IPluginFactory* factory = get_factory();
  // InitDll has succeeded by now and exit_dll_ is set, so returning here lets the destructor call
  // ExitDll.
  if (factory == nullptr) return std::unexpected("GetPluginFactory answered null");
  module->factory_ = query<IPluginFactory3>(factory, iid::IPluginFactory3);
  // query added its own reference, so the one returned by GetPluginFactory is released.
  factory->release();
  if (module->factory_ == nullptr) return std::unexpected("the factory is not an IPluginFactory3");
  return module;
}

Module::~Module() {
  // The factory is released and ExitDll called in the destructor body; library_, a member, is
  // destroyed only afterwards, so unloading comes last.
  if (factory_ != nullptr) factory_->release();
  if (exit_dll_ != nullptr) exit_dll_();
}

std::expected<std::unique_ptr<Instance>, std::string> Instance::create(const Module& module, int32 class_index) {
  PClassInfo info{};
  if (module.factory()->getClassInfo(class_index, &info) != kResultOk) return std::unexpected("no such class");
  std::unique_ptr<Instance> instance(new Instance());
  void* obj = nullptr;
  if (module.factory()->createInstance(info.cid, iid::IComponent.bytes, &obj) != kResultOk || obj == nullptr) {
    return std::unexpected("createInstance failed");
  }
  instance->component_ = static_cast<IComponent*>(obj);
  // On any failure from here on, the partly built instance is destroyed, which still calls
  // terminate and release on the component.
  if (instance->component_->initialize(nullptr) != kResultOk) return std::unexpected("initialize failed");
  instance->processor_ = query<IAudioProcessor>(instance->component_, iid::IAudioProcessor);
  instance->controller_ = query<IEditController>(instance->component_, iid::IEditController);
  if (instance->processor_ == nullptr || instance->controller_ == nullptr) {
    return std::unexpected("the component is not also processor and controller");
  }
  // handler_ is a member, so the pointer stays valid until the destructor clears it.
  instance->controller_->setComponentHandler(&instance->handler_);
  return instance;
}

Instance::~Instance() {
  // Processing and activation end before the controller is detached and the component terminated.
  stop();
  if (controller_ != nullptr) {
    controller_->setComponentHandler(nullptr);
    controller_->release();
  }
  if (processor_ != nullptr) processor_->release();
  if (component_ != nullptr) {
    component_->terminate();
    component_->release();
  }
}

tresult Instance::setup(double sample_rate, int32 max_block) {
  SpeakerArrangement stereo = kSpeakerStereo;
  // No input buses and one stereo output.
  if (processor_->setBusArrangements(nullptr, 0, &stereo, 1) != kResultOk) return kResultFalse;
  ProcessSetup setup{kRealtime, kSample32, max_block, sample_rate};
  return processor_->setupProcessing(setup);
}

tresult Instance::activate() {
  const tresult activated = component_->setActive(1);
  if (activated != kResultOk) return activated;
  // setProcessing's answer is ignored; started_ is set whenever setActive was accepted.
  processor_->setProcessing(1);
  started_ = true;
  return kResultOk;
}

bool Instance::start(double sample_rate, int32 max_block) {
  // Activation is skipped when setup fails.
  return setup(sample_rate, max_block) == kResultOk && activate() == kResultOk;
}

RateCheck Instance::check_rate(double sample_rate, int32 max_block) {
  // Stopping first makes setup run on an inactive component. Activation is still tried even if
  // setup was refused.
  stop();
  RateCheck check;
  check.rate = sample_rate;
  check.setup = setup(sample_rate, max_block);
  check.activate = activate();
  // On failure, process and finite keep their defaults, and nothing needs stopping because
  // started_ stays false.
  if (check.activate != kResultOk) return check;
  testing::EventList notes;
  notes.note(true, 0, 60, 0.8f);
  const Block block = process(max_block, &notes, nullptr);
  check.process = block.result;
  const auto finite = [](const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
  };
  // A single NaN or infinity in either channel makes the check fail.
  check.finite = finite(block.left) && finite(block.right);
  // The instance is left stopped even if it was started before the check.
  stop();
  return check;
}

void Instance::stop() {
  // Safe to call repeatedly; only a started instance is deactivated.
  if (!started_) return;
  processor_->setProcessing(0);
  component_->setActive(0);
  started_ = false;
}

Block Instance::process(int32 frames, IEventList* events, IParameterChanges* changes, ProcessContext* context) {
  Block block{std::vector<float>(static_cast<std::size_t>(frames)), std::vector<float>(static_cast<std::size_t>(frames))};
  float* channels[2] = {block.left.data(), block.right.data()};
  AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = channels;
  // Cleared each block, so output_changes() shows only the latest block's outputs.
  output_changes_.queues.clear();
  ProcessData data = testing::process_data(frames, out, events, changes, &output_changes_, context);
  block.result = processor_->process(data);
  return block;
}

std::vector<unsigned char> Instance::save_state() {
  testing::MemoryStream stream;
  // A failed save returns an empty vector, just as an empty state would.
  if (component_->getState(&stream) != kResultOk) return {};
  return stream.bytes;
}

bool Instance::load_state(const std::vector<unsigned char>& bytes) {
  testing::MemoryStream stream;
  stream.bytes = bytes;
  return component_->setState(&stream) == kResultOk;
}

}  // namespace mosswork::vst3::host
