#pragma once

// A minimal VST3 host for tests and tools: loads a module, lists its classes,
// creates an instance, sets it up, plays blocks and saves and restores its
// state. Enough to check a module the way a host would use it.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clap-vst3/testing/host_objects.h"
#include "clap-vst3/vst3/controller.h"
#include "clap-vst3/vst3/factory.h"
#include "clap-vst3/vst3/processor.h"
#include "tools/shared-library/shared_library.h"

namespace mosswork::vst3::host {

// The module binary inside a bundle folder (…/Contents/x86_64-win/<name>).
std::string bundle_binary(const std::string& bundle_path);

// A loaded module: InitDll on load, ExitDll and unload when destroyed.
class Module {
 public:
  static std::expected<std::unique_ptr<Module>, std::string> load(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  IPluginFactory3* factory() const { return factory_; }

 private:
  Module() = default;
  std::optional<SharedLibrary> library_;
  bool (*exit_dll_)() = nullptr;
  IPluginFactory3* factory_ = nullptr;
};

// One stereo block of output and process()'s answer.
struct Block {
  std::vector<float> left;
  std::vector<float> right;
  tresult result = kResultFalse;
};

// What a host sees at one sample rate: setupProcessing's answer, then
// setActive(true)'s (at this rate when the setup was accepted, otherwise at the
// previous setup's) and that of one block with a note, which must be finite.
struct RateCheck {
  double rate = 0.0;
  tresult setup = kResultFalse;
  tresult activate = kResultFalse;
  tresult process = kResultFalse;
  bool finite = false;
};

// One instance of a module's class, with the host objects it talks to.
class Instance {
 public:
  static std::expected<std::unique_ptr<Instance>, std::string> create(const Module& module, int32 class_index = 0);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Stereo output and setupProcessing's answer.
  tresult setup(double sample_rate, int32 max_block);
  // setup, setActive(true), setProcessing(true).
  bool start(double sample_rate, int32 max_block);
  void stop();
  // Stops, sets up at `sample_rate`, activates and plays one block, then stops again.
  RateCheck check_rate(double sample_rate, int32 max_block);

  // Runs one block; events and changes may be null.
  Block process(int32 frames, IEventList* events, IParameterChanges* changes, ProcessContext* context = nullptr);

  std::vector<unsigned char> save_state();
  bool load_state(const std::vector<unsigned char>& bytes);

  IComponent* component() const { return component_; }
  IAudioProcessor* processor() const { return processor_; }
  IEditController* controller() const { return controller_; }
  testing::RecordingHandler& handler() { return handler_; }
  testing::ParamChanges& output_changes() { return output_changes_; }

 private:
  Instance() = default;
  // setActive(true), then setProcessing(true) when it was accepted; setActive's answer.
  tresult activate();

  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
  testing::RecordingHandler handler_;
  testing::ParamChanges output_changes_;
  bool started_ = false;
};

// UTF-16 text from the VST3 records as UTF-8.
using testing::narrow;

}  // namespace mosswork::vst3::host
