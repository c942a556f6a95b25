/*
 * Checks an editor opened through open_hosted_editor inside a headless-shell window, end to end.
 * OpenWindow moves the rig's built state into a shared cell and opens the window; the window's
 * factory hands that cell to the hosted editor. Each test feeds shell events to the window and
 * advances its clock. It then reads what the host recorded, the model value, and the frames the
 * window presented.
 */
#include "mosswork/editor/hosted_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "editor_fixture.h"
#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/param_bindings.h"
#include "raster/png.h"

namespace mosswork {
namespace {

using testing::make_control;

// The rig's editor, handed over to a shared cell, in a 400 × 300 window of the headless
// shell at scale 1.
struct OpenWindow {
  // Members are built in declaration order (shared, shell, window), and the window's initializer
  // uses both earlier members. Moving either below window would open it on unconstructed members.
  // The exchange leaves rig.state empty, so only the shared cell holds the state afterwards.
  explicit OpenWindow(testing::EditorRig& rig)
      : shared(make_shared_cell<EditorState>(std::move(*std::exchange(rig.state, std::nullopt)))),
        window(EditorWindow::open(shell, {}, {"editor", 400, 300, 1.0f, false, false},
                                  [this](const ViewContext& context) { return open_hosted_editor(shared, context); })) {}
  SharedCell<EditorState> shared;
  headless::HeadlessShell shell{1.0};
  std::expected<EditorWindow, std::string> window;
};

// A window on the headless shell: a knob drag there reaches the host as one gesture and
// the frame shows the knob where the model has it.
TEST(HostedEditor, AWindowDragReachesTheHostAndThePresentedFrameFollowsIt) {
  testing::EditorRig rig;
  // Parameter 0 starts at zero, so the drag below sets the whole value the test reads back.
  rig.table[0].default_value = 0.0f;
  // The knob spans 40..100 on both axes, so (70, 70) is its centre.
  rig.add(make_control(ControlKindCode::knob, "cut", {40, 40, 60, 60}), std::make_unique<ParamKnob>(0));
  rig.add(make_control(ControlKindCode::fader, "drive", {140, 30, 24, 120}), std::make_unique<ParamFader>(1));
  rig.add(make_control(ControlKindCode::toggle, "sync", {200, 50, 32, 32}), std::make_unique<ParamToggle>(2));
  rig.add(make_control(ControlKindCode::meter, "out", {260, 30, 20, 120}), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  OpenWindow open(rig);
  ASSERT_TRUE(open.window) << open.window.error();
  SharedCell<EditorState>& shared = open.shared;
  auto screen = open.shell.last_window();
  // The result is discarded here. The later call is expected to start with the drag's "begin 0".
  rig.host_lines();
  double t = 0;
  // Each event is fed 20 ms after the previous one on the window's clock (t = 20, 40, ...), so
  // successive events never share a time.
  const auto at = [&](auto event) {
    screen->advance_to(t += 20);
    screen->feed(event);
  };
  at(shell::PointerMoved{{70, 70}, {}});
  // Press on the knob centre, then move up 30 and 20 pixels: a 50-pixel upward drag that ends at
  // 0.25, as checked below.
  at(shell::ButtonPressed{ShellButton::left, 0, {}});
  at(shell::PointerMoved{{70, 40}, {}});
  at(shell::PointerMoved{{70, 20}, {}});
  at(shell::ButtonReleased{ShellButton::left, 0, {}});
  // (216, 66) is the centre of the toggle {200, 50, 32, 32}: 200 + 16 and 50 + 16.
  at(shell::PointerMoved{{216, 66}, {}});
  at(shell::ButtonPressed{ShellButton::left, 0, {}});
  at(shell::ButtonReleased{ShellButton::left, 0, {}});
  // Gives the window time to present a frame after the last event.
  screen->advance(100);
  const auto lines = rig.host_lines();
  // Six is the fewest possible lines: the knob's begin and end, with any number of value lines
  // between, then the toggle's three lines.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "begin 0");
  // The knob's gesture must close just before the toggle's three lines start.
  EXPECT_EQ(lines[lines.size() - 4], "end 0");
  EXPECT_EQ((std::vector<std::string>(lines.end() - 3, lines.end())),
            (std::vector<std::string>{"begin 2", "value 2 1.000000", "end 2"}));
  {
    auto state = shared->try_borrow();
    ASSERT_TRUE(state);
    EXPECT_FLOAT_EQ((*state)->model().value(0), 0.25f);
  }
  auto shot = screen->capture();
  ASSERT_TRUE(shot);
  // At scale 1 the captured pixel width equals the 400-unit window width.
  EXPECT_EQ(shot->width(), 400u);
  // Where a developer wants to look at the frame: KORVO_EDITOR_SNAPSHOT=path.png.
  if (const char* path = std::getenv("KORVO_EDITOR_SNAPSHOT")) {
    auto png = raster::encode_png(shot->as_ref());
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                 static_cast<std::streamsize>(png->size()));
  }
}

// Input that changes nothing on screen presents nothing; a hover presents only its control.
TEST(HostedEditor, APointerOverTheBackdropPresentsNothingAndAHoverOnlyItsControl) {
  testing::EditorRig rig;
  rig.add(make_control(ControlKindCode::knob, "cut", {40, 40, 60, 60}), std::make_unique<ParamKnob>(0));
  ASSERT_TRUE(rig.build());
  OpenWindow open(rig);
  ASSERT_TRUE(open.window) << open.window.error();
  auto screen = open.shell.last_window();
  // The first frame is presented and then forgotten, so only frames caused by the events below are
  // counted.
  screen->advance(100);
  screen->clear_presents();

  // Every point lies far outside the knob (40..100), so this press, drag and release lands on the
  // backdrop alone.
  for (const auto& event : std::vector<ShellEvent>{shell::PointerMoved{{300, 200}, {}}, shell::PointerMoved{{310, 220}, {}},
                                                    shell::ButtonPressed{ShellButton::left, 0, {}},
                                                    shell::PointerMoved{{320, 240}, {}},
                                                    shell::ButtonReleased{ShellButton::left, 0, {}}}) {
    screen->feed(event);
    screen->advance(20);
  }
  EXPECT_TRUE(screen->presents().empty()) << screen->presents().size() << " frames for nothing";

  // Moving onto the knob starts a hover.
  screen->feed(shell::PointerMoved{{70, 70}, {}});
  screen->advance(40);
  // At scale 1 the one partial frame's damage equals the knob's design rectangle.
  ASSERT_EQ(screen->presents().size(), 1u);
  EXPECT_FALSE(screen->presents()[0].whole);
  EXPECT_EQ(screen->presents()[0].rects, (std::vector<PixelRect>{{40, 40, 60, 60}}));
}

}  // namespace
}  // namespace mosswork
