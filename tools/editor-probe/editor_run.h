#pragma once

// Plays a timed script against a probe editor in a window on the headless shell and
// records what the editor did: the edit messages the audio side received, the status
// text as each tick leaves it, the overlay stack, the tooltip, the presented
// rectangles, saved keys, and PNG snapshots on request. Script steps, one per line
// (TIME COMMAND [ARGS]), positions in window pixels:
//
//   move X Y | press [right|middle] | release [right|middle] | wheel DX DY | leave
//   key NAME [up]           a W3C key name or one character
//   drop X Y PATH...        files dropped on the window
//   host PARAM VALUE        the host sets a parameter on the audio side
//   pair K A B | meter-word SLOT V | scope PERIOD   telemetry from the audio side
//   note KEY [VELOCITY] | off KEY                   notes, for an editor with an engine
//   undo | redo
//   save-keys | restore-keys KEY=VALUE...
//   zoom Z | snapshot NAME
//
// The window's own 16 ms timer ticks the editor between steps.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "editor_setup.h"
#include "raster/pixmap.h"
#include "script.h"

namespace mosswork::probe {

struct EditorRunResult {
  std::vector<std::string> trace;  // "TIME what: details"
  std::vector<std::pair<std::string, raster::Pixmap>> snapshots;
};

// The steps of a script, or "line N: what is wrong"; commands are checked as they run.
std::expected<std::vector<Step>, std::string> parse_editor_script(std::string_view text);

std::expected<EditorRunResult, std::string> run_editor_script(ProbeEditor& editor, const std::vector<Step>& steps,
                                                              float zoom);

}  // namespace mosswork::probe
