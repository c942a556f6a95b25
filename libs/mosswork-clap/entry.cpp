/*
 * Counts the module's users under one mutex. init, and a get_factory that arrives before any init,
 * mark the entry built. deinit lowers the count, and at the last user it clears the entry and
 * releases the GUI module state.
 */
#include "mosswork-clap/entry.h"


#include <cstring>

#include "mosswork-host-native/module_state.h"

namespace mosswork {

bool EntryState::init() noexcept {
  const std::lock_guard lock(mutex_);
  if (!built_) {
    built_ = true;
    count_ = 1;
  } else {
    ++count_;
  }
  return true;
}

void EntryState::deinit() noexcept {
  const std::lock_guard lock(mutex_);
  if (!built_) return;
  // A count below 2 means this deinit is the last; a deinit with no entry built returned above.
  if (count_ < 2) {
    built_ = false;
    count_ = 0;
    // The module's last user is leaving: nothing of the GUI may outlive the unload.
    release_gui_module_state();
  } else {
    --count_;
  }
}

const void* EntryState::get_factory(const char* factory_id, const clap_plugin_factory_t& factory) noexcept {
  const std::lock_guard lock(mutex_);
  if (!built_) {
    built_ = true;
    count_ = 1;
  }
  if (factory_id == nullptr || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  return &factory;
}

bool EntryState::built() noexcept {
  const std::lock_guard lock(mutex_);
  return built_;
}

}  // namespace mosswork
