#pragma once

// The two faces of the linked-in plug-in, and the module-wide setup both need.

#include <memory>
#include <string_view>

#include "tools/stress/target.h"

namespace korvo::stress {

// Opens the plug-in's entry (and the VST3 module state) for the life of the
// object; make one on the main thread before any target and keep it past the last.
class PluginModule {
 public:
  PluginModule();
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
};

// The tool cannot go on (a broken setup, not a fault found): says why and stops.
[[noreturn]] void fail(std::string_view why);

std::unique_ptr<StressTarget> make_clap_target();
std::unique_ptr<StressTarget> make_vst3_target();

}  // namespace korvo::stress
