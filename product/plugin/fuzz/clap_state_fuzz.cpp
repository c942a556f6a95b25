// libFuzzer target: any bytes offered to the plug-in as its saved state through
// the CLAP state extension. A refused state leaves the instance as it was; an
// accepted one saves to a state that loads back to itself; either way the next
// block plays finite samples.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "product/plugin/fuzz/fuzz_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static korvo::fuzzing::FuzzPlugin instance;
  // Some inputs arrive three bytes per read, as from a host that streams in small pieces.
  const std::size_t chunk = size % 3 == 0 ? 3 : SIZE_MAX;
  const auto before = instance.save();
  if (instance.load(std::span(data, size), chunk)) {
    const auto saved = instance.save();
    if (!instance.load(saved) || instance.save() != saved) std::abort();
  } else if (instance.save() != before) {
    std::abort();
  }
  instance.render_finite();
  return 0;
}
