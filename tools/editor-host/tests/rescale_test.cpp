// A new host scale in the plug-in's own editor, opened through the CLAP module as a host
// opens it: a scale the editor cannot draw at is refused and leaves the open editor as it
// was, its size and where a drag lands included; a scale it can take opens it again.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "tools/editor-host/tests/editor_host_fixture.h"

namespace {

using namespace std::chrono_literals;
using mosswork::win32::testing::send_mouse;

constexpr const char* detune_gesture = "param begin 41";  // the layer 1 detune knob's parameter

struct EditorHostRescale : editor_host::testing::EditorHostSession {
  // Drags the detune knob up at `zoom` window pixels per design unit; true when the host
  // saw the knob's gesture begin.
  bool drag_detune(float zoom) {
    host_lines.clear();
    const POINT at = control_centre("layer_detune_l1", zoom);
    send_mouse(at, 0);
    run(30ms);
    send_mouse(at, MOUSEEVENTF_LEFTDOWN);
    run(30ms);
    send_mouse({at.x, at.y - 30}, 0);
    run(30ms);
    send_mouse({at.x, at.y - 30}, MOUSEEVENTF_LEFTUP);
    run(60ms);
    return std::ranges::find(host_lines, std::string(detune_gesture)) != host_lines.end();
  }
  std::pair<LONG, LONG> client_size() const {
    const RECT client = client_on_screen();
    return {client.right - client.left, client.bottom - client.top};
  }
};

TEST_F(EditorHostRescale, AScaleTheEditorCannotTakeLeavesItAsItWas) {
  ASSERT_TRUE(host->open(parent.handle(), 1.0f, 1.0));
  run(150ms);
  // Forty times the faceplate is a frame the editor cannot draw.
  EXPECT_FALSE(host->set_scale(40.0));
  run(100ms);
  EXPECT_EQ(host->size(), (std::pair<int, int>{1060, 586}));
  EXPECT_EQ(client_size(), (std::pair<LONG, LONG>{1060, 586}));
  EXPECT_TRUE(drag_detune(1.0f)) << "the drag did not reach the detune knob";

  ASSERT_TRUE(host->set_scale(1.5));
  run(150ms);
  EXPECT_EQ(host->size(), (std::pair<int, int>{1590, 879}));
  EXPECT_EQ(client_size(), (std::pair<LONG, LONG>{1590, 879}));
  EXPECT_TRUE(drag_detune(1.5f)) << "the drag at the new scale did not reach the detune knob";
  host->close();
}

}  // namespace
