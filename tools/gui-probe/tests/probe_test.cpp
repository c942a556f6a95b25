/*
 * Opens the every-widget faceplate in an editor window on the headless shell and checks what it
 * redraws and presents, its frame size at each zoom and system scale, a fixed hash of its pixels,
 * and the error text of the description and script parsers. Each test builds a Window, which opens
 * the editor, keeps a pointer to the probe view and advances the clock past the first frame. The
 * test then drives the view or the window and advances the headless clock so a frame can run.
 * After that it reads the presents log, the view's damage log or a capture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "description.h"
#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "probe_faceplate.h"
#include "probe_run.h"
#include "probe_view.h"

namespace mosswork::probe {
namespace {

// Built on the first call and kept in a function-local static, so every Window in the test program
// shares one faceplate.
const ProbeFaceplate& every_widget() {
  static const auto faceplate = *build_faceplate(*parse_description(every_widget_description()));
  return *faceplate;
}

// The every-widget faceplate in an editor window on the headless shell.
struct Window {
  // Declared first, so it is destroyed after the editor window and the headless window that live
  // on it.
  headless::HeadlessShell shell;
  // Set by the view factory while the window opens; the editor window owns the view.
  ProbeView* view = nullptr;
  std::optional<EditorWindow> window;
  std::shared_ptr<headless::HeadlessWindow> screen;

  explicit Window(float zoom, double system_scale = 1.0) : shell(system_scale) {
    // At zoom 1 and scale 1 the frame is 1060 by 586 pixels; the size test shows both multiplied
    // by zoom and by system scale.
    auto opened = EditorWindow::open(shell, {}, {"probe", 1060, 586, zoom, false, false}, [&](const ViewContext&) {
      auto v = std::make_unique<ProbeView>(every_widget());
      view = v.get();
      return std::expected<std::unique_ptr<HostedView>, std::string>(std::move(v));
    });
    window.emplace(std::move(*opened));
    // The headless window the editor just opened, used for clock advances, captures and the
    // presents log.
    screen = shell.last_window();
    screen->advance(100);  // first frame, then the meters' first reading
  }
  raster::Pixmap capture() const { return *screen->capture(); }
};

// 64-bit FNV-1a over the bytes: each byte is XORed into the hash, which is then multiplied by the
// prime.
std::uint64_t fnv(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Presents are cleared first, so the single present counted is the one caused by the knob change.
// The pixel scan then confirms every changed pixel lies inside the knob's device rectangle at zoom
// 1.25, and that more than 100 pixels changed.
TEST(Probe, OneKnobChangePresentsExactlyItsDeviceRectangle) {
  Window w(1.25f);
  const raster::Pixmap before = w.capture();
  w.screen->clear_presents();
  ASSERT_TRUE(w.view->set_value("k_zero", 0.75f));
  // The host tick passes the new value to the view; the 40 ms advance lets a frame draw and
  // present it.
  w.window->host_tick();
  w.screen->advance(40);
  ASSERT_EQ(w.screen->presents().size(), 1u);
  const PixelRect knob = to_pixel_rect(every_widget().faceplate.controls[0].rect, 1.25f);
  EXPECT_EQ(w.screen->presents()[0].rects, (std::vector<PixelRect>{knob}));
  const raster::Pixmap after = w.capture();
  int changed = 0;
  for (std::uint32_t y = 0; y < after.height(); ++y)
    for (std::uint32_t x = 0; x < after.width(); ++x) {
      if (after.pixel(x, y) == before.pixel(x, y)) continue;
      ASSERT_TRUE(int(x) >= knob.x && int(x) < knob.x + knob.width && int(y) >= knob.y && int(y) < knob.y + knob.height);
      ++changed;
    }
  EXPECT_GT(changed, 100);
}

// Neither the view's damage log nor the presents log may grow, and no frame may be pending after a
// second of idle time.
TEST(Probe, AnIdleWindowDrawsAndPresentsNothing) {
  Window w(1.0f);
  w.screen->clear_presents();
  const std::size_t frames = w.view->damage_log().size();
  w.screen->advance(1000);  // 60 window timer ticks
  EXPECT_TRUE(w.screen->presents().empty());
  EXPECT_EQ(w.view->damage_log().size(), frames);
  EXPECT_FALSE(w.screen->frame_requested());
}

TEST(Probe, EveryZoomStepAndSystemScaleGivesTheFrameSize) {
  const struct {
    float zoom;
    double scale;
    std::uint32_t w, h;
  } cases[] = {{0.75f, 1.0, 795, 440}, {1.0f, 1.0, 1060, 586}, {1.25f, 1.0, 1325, 733},
               {1.5f, 1.0, 1590, 879}, {2.0f, 1.0, 2120, 1172}, {1.0f, 1.5, 1590, 879}, {1.0f, 2.0, 2120, 1172}};
  for (const auto& c : cases) {
    Window w(c.zoom, c.scale);
    const raster::Pixmap shot = w.capture();
    EXPECT_EQ(shot.width(), c.w) << c.zoom << " " << c.scale;
    EXPECT_EQ(shot.height(), c.h);
    // The generated backdrop covers the frame: its title bar is opaque across the top.
    EXPECT_EQ(shot.pixel(c.w / 2, 1).a, 255);
    // The bottom-right pixel is opaque too, so the backdrop reaches the far corner.
    EXPECT_EQ(shot.pixel(c.w - 1, c.h - 1).a, 255);
  }
}

TEST(Probe, ZoomFollowsTheWindowAndRescalesTheFrame) {
  Window w(1.0f);
  w.window->set_zoom(1.5f);
  w.screen->advance(40);
  // 1060 × 1.5 = 1590, the new zoom applied to the frame width.
  EXPECT_EQ(w.capture().width(), 1590u);
  EXPECT_TRUE(w.screen->presents().back().whole);
}

// The same bytes on every build: text, curves and images. A change to the rasteriser or the
// text engine that moves pixels changes this value on purpose.
TEST(Probe, TheTestFaceplateRendersTheSameBytesOnEveryBuild) {
  Window w(1.25f);
  const raster::Pixmap shot = w.capture();
  // On a mismatch the new hash is printed in hex, for replacing the constant when a pixel change
  // is intended.
  EXPECT_EQ(fnv(shot.bytes()), 0xe0eb81e56f036614u) << std::hex << fnv(shot.bytes());
}

TEST(Probe, ScriptsAndDescriptionsReportTheirMistakes) {
  EXPECT_EQ(parse_description("faceplate 0 10").error(), "line 1: a faceplate is 1 to 8192 units each way");
  EXPECT_EQ(parse_description("\nwidget x 1 2 3 4").error(), "line 2: unknown record \"widget\"");
  EXPECT_EQ(parse_description("knob a 1 2 3 4 value").error(), "line 1: unknown or incomplete option \"value\"");
  EXPECT_EQ(build_faceplate(*parse_description("knob a 1 2 3 4 page none 0")).error(), "control a: no page group none");
  EXPECT_EQ(parse_script("10 move 1 2\n5 press").error(), "line 2: a time that does not go back");
  EXPECT_EQ(parse_script("0 jump").error(), "line 1: unknown command \"jump\"");
  const auto faceplate = *build_faceplate(*parse_description("knob a 1 2 30 30"));
  EXPECT_FALSE(run_script(*faceplate, *parse_script("0 value nothing 1"), {}));
  // A NaN value and a label that is not valid UTF-8 do not fail the run; only the unknown control
  // above does.
  auto result = run_script(*faceplate, *parse_script("0 value a NaN\n0 label \"\xFF\xFE\"\n10 snapshot x"), {});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->snapshots.size(), 1u);
}

}  // namespace
}  // namespace mosswork::probe
