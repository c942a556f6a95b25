#pragma once

// The plug-in's editor as the editor-host tests meet it: the CLAP module loaded in this
// process with a user preset folder of the test's own, a top-level window to open the
// editor in, the host's message pump and idle work, system mouse input at design points,
// and the keys of the state the host would save.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-clap/state.h"
#include "mosswork-host-native/testing/win32_fixtures.h"
#include "tools/editor-host/plugin_hosts.h"

namespace editor_host::testing {

inline std::optional<std::string> saved_key(const std::vector<unsigned char>& state, std::string_view key) {
  auto parsed = mosswork::parse_state(state, [](std::uint32_t) { return std::optional<std::uint32_t>(); });
  if (!parsed) return std::nullopt;
  for (const mosswork::StatePair& pair : parsed->pairs)
    if (pair.key == key) return pair.value;
  return std::nullopt;
}

struct EditorHostSession : ::testing::Test {
  // A user preset folder of the test's own, left empty: the browser shows the factory presets.
  std::filesystem::path appdata = std::filesystem::temp_directory_path() /
                                  ("korvo-editor-host-" + std::to_string(GetCurrentProcessId()));
  std::vector<std::string> host_lines;
  std::unique_ptr<EditorHost> host;
  mosswork::win32::testing::TopLevelWindow parent{0, 0, 2200, 1250};

  void SetUp() override {
    std::filesystem::create_directories(appdata);
    SetEnvironmentVariableW(L"APPDATA", appdata.wstring().c_str());
    load();
  }
  void TearDown() override {
    host.reset();
    std::filesystem::remove_all(appdata);
  }
  // A fresh session: the plug-in instance (and the module, once nothing else holds it)
  // loaded anew.
  void load() {
    host.reset();
    auto loaded = load_clap(KORVO_CLAP_MODULE, [this](const std::string& l) { host_lines.push_back(l); });
    ASSERT_TRUE(loaded) << loaded.error();
    host = std::move(*loaded);
  }
  // Messages and the host's idle work, as the editor-host runs them.
  void run(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      mosswork::win32::testing::pump_for(std::chrono::milliseconds(16));
      host->idle();
    }
  }
  HWND editor() const { return GetWindow(parent.handle(), GW_CHILD); }
  POINT on_screen(float x, float y, float zoom) const {
    POINT p{static_cast<LONG>(std::floor(x * zoom)), static_cast<LONG>(std::floor(y * zoom))};
    ClientToScreen(editor(), &p);
    return p;
  }
  void click(POINT at) {
    using namespace std::chrono_literals;
    mosswork::win32::testing::send_mouse(at, 0);
    run(30ms);
    mosswork::win32::testing::send_mouse(at, MOUSEEVENTF_LEFTDOWN);
    run(30ms);
    mosswork::win32::testing::send_mouse(at, MOUSEEVENTF_LEFTUP);
    run(30ms);
  }
};

}  // namespace editor_host::testing
