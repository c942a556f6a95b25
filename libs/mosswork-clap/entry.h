#pragma once

// The plug-in's CLAP entry: init and deinit counted under one process-wide
// mutex (the only lock in the plug-in) and get_factory answering only the
// plug-in factory. The module exports a record built from these.

#include <cstdint>

#include "clap-abi/clap/clap.h"

namespace mosswork {

bool entry_init(const char* plugin_path);
void entry_deinit();
const void* entry_get_factory(const char* factory_id);

// The entry record over the three functions above.
const clap_plugin_entry_t& plugin_entry();

// How many inits the entry counts now (0 when the factory is not built).
std::uint64_t entry_init_count();

}  // namespace mosswork
