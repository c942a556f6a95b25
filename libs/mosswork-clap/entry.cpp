#include "mosswork-clap/entry.h"

#include <cstring>
#include <mutex>

#include "mosswork-clap/plugin.h"

namespace mosswork {
namespace {

// The descriptor and the factory live in static storage so that nothing a host
// still holds can dangle; "built" says whether the entry currently offers them.
struct EntryState {
  std::mutex mutex;
  std::uint64_t count = 0;
  bool built = false;
};

EntryState& entry_state() {
  static EntryState state;
  return state;
}

bool built() {
  EntryState& state = entry_state();
  const std::lock_guard lock(state.mutex);
  return state.built;
}

// A factory the entry has dropped answers like an empty one.
const clap_plugin_factory_t factory{
    [](const clap_plugin_factory_t*) -> std::uint32_t { return built() ? 1 : 0; },
    [](const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t* {
      return index == 0 && built() ? &plugin_descriptor() : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
      return built() ? create_plugin(host, id) : nullptr;
    },
};

const clap_plugin_entry_t entry{CLAP_VERSION_INIT, &entry_init, &entry_deinit, &entry_get_factory};

}  // namespace

bool entry_init(const char*) {
  EntryState& state = entry_state();
  const std::lock_guard lock(state.mutex);
  if (!state.built) {
    state.built = true;
    state.count = 1;
  } else {
    ++state.count;
  }
  return true;
}

void entry_deinit() {
  EntryState& state = entry_state();
  const std::lock_guard lock(state.mutex);
  if (!state.built) return;
  if (state.count < 2) {
    state.built = false;
    state.count = 0;
  } else {
    --state.count;
  }
}

const void* entry_get_factory(const char* factory_id) {
  EntryState& state = entry_state();
  const std::lock_guard lock(state.mutex);
  if (!state.built) {
    state.built = true;
    state.count = 1;
  }
  if (factory_id == nullptr || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  return &factory;
}

const clap_plugin_entry_t& plugin_entry() { return entry; }

std::uint64_t entry_init_count() {
  EntryState& state = entry_state();
  const std::lock_guard lock(state.mutex);
  return state.built ? state.count : 0;
}

}  // namespace mosswork
