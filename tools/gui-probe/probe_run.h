#pragma once

// Opens the probe's faceplate in an editor window on the headless shell and plays a script.

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "probe_faceplate.h"
#include "raster/pixmap.h"
#include "script.h"

namespace mosswork::probe {

struct RunOptions {
  float zoom = 1.0f;
  double system_scale = 1.0;
};

struct RunResult {
  std::vector<std::pair<std::string, raster::Pixmap>> snapshots;  // in script order
  std::vector<std::string> transcript;                             // control events
  std::vector<std::string> damage;                                 // one line per rendered frame
};

std::expected<RunResult, std::string> run_script(const ProbeFaceplate& faceplate, const std::vector<Step>& steps,
                                                 const RunOptions& options);

// Writes NAME.png per snapshot, events.txt and damage.txt into the folder.
std::expected<void, std::string> write_result(const RunResult& result, const std::filesystem::path& folder);

}  // namespace mosswork::probe
