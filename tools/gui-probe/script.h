#pragma once

// A timed input script for the probe, one step per line: TIME COMMAND [ARGS].
//
//   move X Y              pointer to physical window pixels
//   press [BUTTON]        left (default), right, middle, back, forward
//   release [BUTTON]
//   wheel DX DY [pixels]  lines unless marked as pixels
//   key NAME [up]         a W3C key name or one character; modifiers as shift+, ctrl+, alt+
//   leave | focus-lost
//   drop X Y PATH...      files dropped at physical pixels
//   value CONTROL V       sets a control's value as the editor would
//   meter CONTROL P0 P1   the meter's linear input peaks from now on
//   zoom Z | scale S      editor zoom; system scale (DPI / 96)
//   label TEXT            the corner label
//   snapshot NAME         writes NAME.png of what the window shows
//
// Times are milliseconds on the window's clock and never go back.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mosswork::probe {

struct Step {
  double time_ms = 0.0;
  std::string command;
  std::vector<std::string> args;
};

std::expected<std::vector<Step>, std::string> parse_script(std::string_view text);

}  // namespace mosswork::probe
