#pragma once

// The plug-in's own editor as the editor-host tests meet it: the CLAP module loaded in this
// process as a host loads it, with a user preset folder of the test's own, a top-level window
// to open the editor in, the host's message pump and idle work, and system input at design
// points; plus what tests read back: pixels from the screen and keys of the saved state.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-host-native/testing/win32_fixtures.h"
#include "tools/editor-host/plugin_hosts.h"

namespace editor_host::testing {

// The screen's pixels inside `area`, colour only, row by row from the top.
std::vector<std::uint32_t> grab(const RECT& area);
// The smallest rectangle holding every pixel that differs between two grabs of one area.
RECT changed_area(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, LONG width);
// A key of a saved plug-in state.
std::optional<std::string> saved_key(const std::vector<unsigned char>& state, std::string_view key);

struct EditorHostSession : ::testing::Test {
  // APPDATA of the test's own: the user presets live in `presets_root()`.
  std::filesystem::path appdata = std::filesystem::temp_directory_path() /
                                  ("korvo-editor-host-" + std::to_string(GetCurrentProcessId()));
  std::vector<std::string> host_lines;
  std::unique_ptr<EditorHost> host;
  mosswork::win32::testing::TopLevelWindow parent{0, 0, 2200, 1250};

  void SetUp() override;
  void TearDown() override;
  // A fresh session: the plug-in instance (and the module, once nothing else holds it) loaded anew.
  void load();
  std::filesystem::path presets_root() const { return appdata / "Tarvik Labs" / "korvo-7b" / "Presets"; }
  // Messages and the host's idle work, as the editor-host runs them.
  void run(std::chrono::milliseconds span);
  HWND editor() const { return GetWindow(parent.handle(), GW_CHILD); }
  POINT on_screen(float x, float y, float zoom) const;
  void click(POINT at);
  // The editor's client area on the screen.
  RECT client_on_screen() const;
  // The centre of a faceplate control, on the screen.
  POINT control_centre(std::string_view id, float zoom) const;
};

}  // namespace editor_host::testing
