// Save As in the plug-in's own editor, opened through the CLAP module and driven by
// system input, onto a name that a file already holds, one an older tool wrote in
// Latin-1: the editor asks before replacing it, and the file stays as it was until
// the user agrees.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/editor-host/tests/editor_host_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_host::testing::changed_area;
using editor_host::testing::grab;
using editor_host::testing::saved_key;
using mosswork::win32::testing::send_key;
using mosswork::win32::testing::send_mouse;
using mosswork::win32::testing::type_text;

constexpr float ZOOM = 1.0f;

struct EditorHostSaveAs : editor_host::testing::EditorHostSession {
  std::filesystem::path bass = presets_root() / "Bass.preset";

  std::string bass_text() const {
    std::ifstream in(bass, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  POINT rest() const { return on_screen(4.0f, 4.0f, ZOOM); }
  // Clicks Save As and answers the native name prompt with "Bass"; false when no prompt came.
  bool save_as_bass() {
    click(control_centre("save_as", ZOOM));
    send_mouse(rest(), 0);
    bool prompted = false;
    for (int i = 0; i < 60 && !prompted; ++i) {
      run(30ms);
      const HWND front = GetForegroundWindow();
      prompted = front != parent.handle() && GetWindow(front, GW_OWNER) == parent.handle();
    }
    if (!prompted) return false;
    type_text(L"Bass");  // replaces the proposed name, which the prompt selects
    send_key(VK_RETURN);
    run(200ms);
    return true;
  }
  // A button of the 260 × 74 question, centred in the 520 × 320 frame of the 1060 × 586 faceplate.
  POINT question_button(int index) const {
    const float x = 400.0f + 260.0f - (index == 0 ? 160.0f : 82.0f), y = 256.0f + 74.0f - 32.0f;
    return on_screen(x + 36.0f, y + 11.0f, ZOOM);
  }
};

TEST_F(EditorHostSaveAs, AFileThatIsNoPresetIsOnlyReplacedOnceTheUserAgrees) {
  const std::string latin1 = "# mosswork preset\nformat = 1\nname = Andr\xE9 Bass\n";
  std::filesystem::create_directories(presets_root());
  std::ofstream(bass, std::ios::binary) << latin1;

  ASSERT_TRUE(host->open(parent.handle(), ZOOM, 0.0));
  run(150ms);
  const RECT client = client_on_screen();
  send_mouse(rest(), 0);
  run(60ms);
  const auto before = grab(client);

  ASSERT_TRUE(save_as_bass());
  // The question is up where it belongs, and nothing was written.
  const RECT asked = changed_area(before, grab(client), client.right - client.left);
  EXPECT_EQ(asked.left, 400);
  EXPECT_EQ(asked.top, 256);
  EXPECT_EQ(asked.right, 660);
  EXPECT_EQ(asked.bottom, 330);
  EXPECT_EQ(bass_text(), latin1);

  click(question_button(0));  // Cancel
  send_mouse(rest(), 0);
  run(100ms);
  EXPECT_EQ(bass_text(), latin1);
  EXPECT_EQ(saved_key(host->save_state(), "preset.name"), std::nullopt);

  ASSERT_TRUE(save_as_bass());
  EXPECT_EQ(bass_text(), latin1);
  click(question_button(1));  // Replace
  run(100ms);
  EXPECT_TRUE(bass_text().starts_with("# mosswork preset\nformat = 1\nproduct = korvo-7b\nversion = 0.1.4\nname = Bass\n"))
      << bass_text().substr(0, 120);
  const std::vector<unsigned char> state = host->save_state();
  EXPECT_EQ(saved_key(state, "preset.name"), "Bass");
  EXPECT_EQ(saved_key(state, "preset.place"), "user:");
  host->close();
}

}  // namespace
