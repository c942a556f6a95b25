// The preset browser of the plug-in's own editor, opened through the CLAP module as a host
// opens it and driven by system input: where it is drawn at zoom 1 and 2, what a search
// followed by Arrow Down and Enter hands to the host and to the saved state, and that the
// list stays under the pointer that clicks a preset in a long folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include "tools/editor-host/tests/editor_host_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_host::testing::changed_area;
using editor_host::testing::grab;
using editor_host::testing::saved_key;
using mosswork::win32::testing::pump_until;
using mosswork::win32::testing::send_key;
using mosswork::win32::testing::send_mouse;

// The user preset folder is empty unless a test fills it: the browser opens on the factory presets.
struct EditorHostBrowser : editor_host::testing::EditorHostSession {
  // Opens the editor at `zoom`, clicks the browse button and answers where the screen changed
  // (device pixels in the editor's client area); the pointer then rests on the backdrop.
  RECT open_browser(float zoom) {
    if (!host->open(parent.handle(), zoom, 0.0)) return {};
    run(150ms);
    const RECT client = client_on_screen();
    const POINT rest = on_screen(4.0f, 4.0f, zoom);
    send_mouse(rest, 0);
    run(60ms);
    const auto before = grab(client);
    click(control_centre("browse", zoom));
    send_mouse(rest, 0);
    run(100ms);
    return changed_area(before, grab(client), client.right - client.left);
  }
};

TEST_F(EditorHostBrowser, OpensInItsFrameAndASearchLoadsOnEnterOnly) {
  // The frame of a 1060 × 586 faceplate: 520 × 320 design pixels, centred.
  for (const float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    const RECT drawn = open_browser(zoom);
    const auto at = [zoom](float design) { return static_cast<LONG>(std::lround(design * zoom)); };
    EXPECT_EQ(drawn.left, at(270));
    EXPECT_EQ(drawn.top, at(133));
    EXPECT_EQ(drawn.right, at(790));
    EXPECT_EQ(drawn.bottom, at(453));
    if (zoom == 1.0f) host->close();
  }
  ASSERT_TRUE(pump_until([&] { return GetFocus() == editor(); }));
  const auto values_seen = [&] {
    return std::count_if(host_lines.begin(), host_lines.end(),
                         [](const std::string& l) { return l.starts_with("param value "); });
  };
  // Typed key by key: the editor names a key from its virtual key, as a keyboard sends it.
  for (const char key : std::string_view("LADDER")) send_key(static_cast<WORD>(key));
  run(60ms);
  send_key(VK_DOWN);
  run(100ms);
  EXPECT_EQ(values_seen(), 0);
  EXPECT_EQ(saved_key(host->save_state(), "preset.name"), std::nullopt);
  // Only one factory preset's name holds "ladder": Enter loads it.
  send_key(VK_RETURN);
  run(150ms);
  EXPECT_GT(values_seen(), 0);
  const std::vector<unsigned char> state = host->save_state();
  EXPECT_EQ(saved_key(state, "preset.name"), "Ladder Bass");
  EXPECT_EQ(saved_key(state, "preset.place"), "factory:Bass");
  host->close();
}

TEST_F(EditorHostBrowser, TwoClicksOnOneRowOfASixtyPresetFolderLoadTheSamePreset) {
  const std::filesystem::path folder = presets_root() / "Many";
  std::filesystem::create_directories(folder);
  for (int i = 1; i <= 60; ++i) {
    const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
    std::ofstream(folder / (name + ".preset"), std::ios::binary)
        << "# mosswork preset\nformat = 1\nname = " << name << "\np19 = " << 100 + 10 * i << "\n";
  }
  open_browser(1.0f);
  // The browser's frame is (270, 133, 520, 320); both lists' rows start at y 163, 18 px
  // apart. The sidebar reads FACTORY, six categories, USER, Uncategorised, Many.
  const auto row_centre = [](int row) { return 163.0f + 18.0f * static_cast<float>(row) + 9.0f; };
  click(on_screen(294.0f, row_centre(9), 1.0f));
  run(100ms);
  // The 14th row on show, clicked twice: the list does not move under the pointer.
  for (int twice = 0; twice < 2; ++twice) {
    SCOPED_TRACE(twice);
    click(on_screen(470.0f, row_centre(13), 1.0f));
    run(150ms);
    const std::vector<unsigned char> state = host->save_state();
    EXPECT_EQ(saved_key(state, "preset.name"), "P14");
    EXPECT_EQ(saved_key(state, "preset.place"), "user:Many");
  }
  host->close();
}

}  // namespace
