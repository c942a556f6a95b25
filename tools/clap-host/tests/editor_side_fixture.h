#pragma once

// One plug-in instance made through the entry linked into the test, with the
// test host's records and the instance's main-thread state (its editor side) in
// reach.

#include <gtest/gtest.h>

#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "product/plugin/description.h"
#include "sound_fixture.h"

namespace mosswork::clap_host::testing {

inline const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }
inline const char* const plugin_id = korvo::product.descriptor.id;

// One instance made through the linked entry, with the test host's records.
class EditorSide : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin_entry().init(""));
    const auto* factory = static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    plugin_ = factory->create_plugin(factory, host_.clap(), plugin_id);
    ASSERT_NE(plugin_, nullptr);
    ASSERT_TRUE(plugin_->init(plugin_));
    main_ = main_thread_state(plugin_);
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    if (plugin_ != nullptr) {
      if (active_) {
        plugin_->stop_processing(plugin_);
        plugin_->deactivate(plugin_);
      }
      plugin_->destroy(plugin_);
    }
    plugin_entry().deinit();
  }
  void start() {
    ASSERT_TRUE(plugin_->activate(plugin_, RATE, 1, 4096));
    ASSERT_TRUE(plugin_->start_processing(plugin_));
    active_ = true;
  }
  template <typename Ext>
  const Ext* ext(const char* id) const {
    return static_cast<const Ext*>(plugin_->get_extension(plugin_, id));
  }

  Host host_;
  const clap_plugin_t* plugin_ = nullptr;
  MainThreadState* main_ = nullptr;
  bool active_ = false;
};

}  // namespace mosswork::clap_host::testing
