#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../clap_host.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mosswork::clap_host::testing {

// The module under test, as built next to the tests.
inline std::string module_path() {
  std::string path = KORVO_CLAP_PATH;
#if defined(_WIN32)
  if (!path.empty() && path.front() == '/') path = "Z:" + path;  // wine maps the Unix root to Z:
#endif
  return path;
}

inline std::unique_ptr<Module> load_module() {
  auto module = Module::load(module_path());
  if (!module) {
    ADD_FAILURE() << module.error();
    return nullptr;
  }
  return std::move(*module);
}

// Sets or clears an environment variable for the life of the process (wide API on Windows).
inline void set_env(const char* name, const char* value) {
#if defined(_WIN32)
  const std::wstring wname(name, name + std::char_traits<char>::length(name));
  if (value == nullptr) {
    SetEnvironmentVariableW(wname.c_str(), nullptr);
  } else {
    const std::wstring wvalue(value, value + std::char_traits<char>::length(value));
    SetEnvironmentVariableW(wname.c_str(), wvalue.c_str());
  }
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

// A loaded module with an initialised entry and one initialised instance.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = load_module();
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(module_->init());
    instance_ = Instance::create(*module_, host_);
    ASSERT_NE(instance_, nullptr);
    ASSERT_TRUE(instance_->init());
  }
  void TearDown() override {
    instance_.reset();
    if (module_) module_->deinit();
  }

  Instance& plugin() { return *instance_; }

  Host host_;
  std::unique_ptr<Module> module_;
  std::unique_ptr<Instance> instance_;
};

}  // namespace mosswork::clap_host::testing
