#pragma once

// Everything the CLAP glue knows of the plug-in it runs: the product fills one
// description with static storage and the module hands it to the entry.

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "clap-abi/clap/clap.h"
#include "mosswork-clap/engine.h"
#include "mosswork-host-native/hosted_view.h"
#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"
#include "mosswork/faceplate.h"
#include "support/cell.h"

namespace mosswork {

// Puts one of the framework's editor services (the preset actions, the preset browser,
// the dropdown list, ...) behind the editor's commands. The glue runs each once per
// instance, after the editor has its presets and product name.
using EditorService = void (*)(EditorState& editor);

struct ProductDescription {
  // Id, name, vendor, version and features; its texts have static storage.
  // The vendor and name also name the user preset folder.
  clap_plugin_descriptor_t descriptor;
  // The parameter table, in host order (static storage).
  std::span<const ParamSpec> (*params)();
  // The engine for a sample rate inside [min_sample_rate, max_sample_rate];
  // takes all its memory here. May throw std::bad_alloc.
  std::unique_ptr<AudioEngine> (*build_engine)(float sample_rate);
  double min_sample_rate;
  double max_sample_rate;
  // The product editor of one instance over the GUI end of its bridge: the editor
  // state over the product's faceplate and parameter table. Runs once, on the UI
  // thread, when the instance is initialised. May throw std::bad_alloc.
  EditorState (*build_editor)(std::unique_ptr<GuiBridge> bridge);
  // Builds the editor's view for an editor window opening over the editor state
  // (the window drives it). Null when this build has no editor.
  std::expected<std::unique_ptr<HostedView>, std::string> (*make_editor_view)(SharedCell<EditorState> editor,
                                                                              const ViewContext& context) = nullptr;
  // The built-in presets (static storage), handed to every instance's editor
  // state. Null when the product has none.
  std::span<const FactoryPreset> (*factory_presets)() = nullptr;
  // The editor services every instance's editor installs, in this order (static storage).
  std::span<const EditorService> editor_services = {};
};

}  // namespace mosswork
