#pragma once

// The editor the probe runs: a parameter table, a faceplate in the GUI probe's
// description format, and one binding per control, all from one text file:
//
//   param NAME continuous MIN MAX DEFAULT [bipolar]
//   param NAME stepped LABEL,LABEL,... DEFAULT
//   param NAME toggle DEFAULT
//   bind CONTROL knob|fader|toggle|radio PARAM      (parameters by their row, from 0)
//   bind CONTROL tab [PARAM] | panel | preset | unbound
//   bind CONTROL command save|save-as|init|random|previous|next|browse
//   source METER output | source METER pair K      (what a meter control shows)
//   presets FOLDER          user presets in that absolute folder (else in memory)
//   factory-presets         the product's factory presets in the browser
// Either preset line also puts the preset actions and the browser behind the commands.
//   ... every other line describes the faceplate (faceplate, group, controls)
//
// A control without a bind line is Unbound, which only display controls accept.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-bridge/link.h"
#include "mosswork-clap/engine.h"
#include "mosswork/editor_state.h"
#include "probe_faceplate.h"

namespace mosswork::probe {

struct ProbeEditor {
  std::unique_ptr<ProbeFaceplate> faceplate;  // the skins and images controls point into
  std::vector<ParamSpec> table;
  SharedCell<EditorState> state;
  std::unique_ptr<Link> link;  // the audio side's end
  // When present the audio side plays: edits reach it, time passing renders audio
  // and publishes its telemetry, and scripts can play notes.
  std::unique_ptr<AudioEngine> engine;
};

// The editor, or why it cannot be built: "line N: ..." for the file, or the editor's
// own bind-time message.
std::expected<std::unique_ptr<ProbeEditor>, std::string> build_probe_editor(std::string_view text);

}  // namespace mosswork::probe
