/*
 * Sets up the linked-in plug-in for the stress tool. PluginModule starts the plug-in entry and
 * then the VST3 module, aborting through fail if either refuses, and shuts them down in reverse
 * order.
 */
#include "tools/stress/faces.h"

#include <cstdio>
#include <cstdlib>

#include "clap-vst3/factory.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"

namespace korvo::stress {

PluginModule::PluginModule() {
  if (!mosswork::ProductEntry<product>::entry.init("")) fail("the plug-in entry did not initialise");
  if (!mosswork::vst3::init_dll()) fail("the VST3 module did not initialise");
}

PluginModule::~PluginModule() {
  mosswork::vst3::exit_dll();
  mosswork::ProductEntry<product>::entry.deinit();
}

void fail(std::string_view why) {
  std::fprintf(stderr, "korvo-stress: %.*s\n", static_cast<int>(why.size()), why.data());
  std::fflush(stderr);
  std::abort();
}

std::unique_ptr<StressTarget> make_target(Face face) {
  // Any face other than clap gets the VST3 target.
  return face == Face::clap ? make_clap_target() : make_vst3_target();
}

std::string face_name(Face face) { return face == Face::clap ? "clap" : "vst3"; }

}  // namespace korvo::stress
