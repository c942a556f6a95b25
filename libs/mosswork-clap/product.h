#pragma once

// Everything the CLAP glue knows of the plug-in it runs: the product fills one
// description with static storage and the module hands it to the entry.

#include <memory>
#include <span>

#include "clap-abi/clap/clap.h"
#include "mosswork-clap/engine.h"
#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"
#include "mosswork/faceplate.h"
#include "support/cell.h"

namespace mosswork {

// An editor window open inside a host window; closing it is destroying it.
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
};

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
  // The editor's design: faceplate size and page groups.
  Faceplate (*faceplate)();
  // Opens the editor inside the host's window, or answers null when it cannot.
  // Null when this build has no editor window.
  std::unique_ptr<EditorWindow> (*open_editor)(const clap_window_t& parent, SharedCell<EditorState> editor) =
      nullptr;
};

}  // namespace mosswork
