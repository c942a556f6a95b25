/*
 * Drives EditorWindow over a headless shell and a RecordingView that paints one flat colour, so
 * each test can check scale, presents, ticks, input routing and teardown from the Record the view
 * writes into. The fixture's shell runs at scale 1.5 and the window opens at zoom 1.25, so the
 * view scale starts at 1.875, and physical pixels divided by it give design units. FlakyShell
 * wraps the same headless shell so that presents fail or surfaces refuse a width, and its tests
 * check that the window then stays wholly at its old zoom.
 */
#include "mosswork-host-native/editor_window.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mosswork-host-native/headless/headless_shell.h"

namespace mosswork {
namespace {

using headless::HeadlessShell;
using headless::HeadlessWindow;

// A view that paints its damage in one colour and records what the window asks of it.
struct Record {
  // Zero until the window's first set_scale call; after that, the last scale the view accepted.
  float scale = 0.0f;
  float largest_scale = 100.0f;  // the view refuses larger ones
  std::vector<double> ticks;
  std::vector<InputEvent> inputs;
  int cancels = 0;
  bool overlay_takes_keys = false;
  std::vector<PixelRect> pending;  // damage the next paint renders
  std::string label;
};

class RecordingView final : public HostedView {
 public:
  RecordingView(Record& r, float w, float h) : r_(r), w_(w), h_(h) {}
  // A refusal leaves Record::scale untouched, which lets tests check that a refused scale keeps
  // the old one; the comparison is >, so a scale equal to largest_scale is still taken.
  bool set_scale(float s) override {
    if (s > r_.largest_scale) return false;
    r_.scale = s;
    return true;
  }
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override {
    // Frame pixels are the design size times the scale, rounded and never below 1: 100 × 1.875 =
    // 187.5 gives 188, and 60 × 1.875 = 112.5 gives 113.
    return {static_cast<std::uint32_t>(std::max(1.0f, std::round(w_ * r_.scale))),
            static_cast<std::uint32_t>(std::max(1.0f, std::round(h_ * r_.scale)))};
  }
  bool has_damage() const override { return !r_.pending.empty(); }
  // Fills the whole frame but reports only the pending damage and empties it, so has_damage turns
  // false until new input or a label adds more.
  std::vector<PixelRect> paint(raster::PixmapMut frame) override {
    frame.fill(raster::Color::from_rgba8(40, 80, 120, 255));
    return std::exchange(r_.pending, {});
  }
  void tick(double now) override { r_.ticks.push_back(now); }
  void on_input(const InputEvent& input, double) override {
    r_.inputs.push_back(input);
    // Only a press makes damage, always the rect {1, 2, 3, 4}, which tests then look for in the
    // present.
    if (std::holds_alternative<input::Press>(input)) r_.pending.push_back({1, 2, 3, 4});
  }
  // Arrow until the view has seen any input, hand from then on, so a test can tell that the window
  // asked for the cursor after input.
  CursorKind cursor_at() const override { return r_.inputs.empty() ? CursorKind::arrow : CursorKind::hand; }
  bool overlay_accepts_key() const override { return r_.overlay_takes_keys; }
  void cancel_pointer() override { ++r_.cancels; }
  void set_corner_label(std::string_view text) override {
    r_.label = text;
    r_.pending.push_back({0, 0, 10, 5});
  }

 private:
  Record& r_;
  float w_, h_;
};

// Where the last pointer move the view saw was, in design units.
std::optional<DesignPoint> last_pointer(const Record& record) {
  // Walks from newest to oldest so the most recent move wins; nullopt when no move was seen.
  for (auto input = record.inputs.rbegin(); input != record.inputs.rend(); ++input)
    if (const auto* move = std::get_if<input::PointerMove>(&*input)) return move->position;
  return std::nullopt;
}

struct EditorWindowFixture : ::testing::Test {
  HeadlessShell shell{1.5};
  Record record;
  // A window of design size 100 × 60 opened at zoom 1.25; tests change the two flags before open()
  // to try other modes.
  WindowOptions options{"korvo-7b", 100.0f, 60.0f, 1.25f, false, true};

  EditorWindow open() { return open_in(shell); }
  // Opens a window over a RecordingView in `in`.
  EditorWindow open_in(WindowShell& in) {
    // The builder reads record and options by reference, so a test's changes to them before open()
    // shape the view it gets.
    auto window = EditorWindow::open(in, {NativeHandle::Kind::headless, 1}, options, [&](const ViewContext&) {
      return std::expected<std::unique_ptr<HostedView>, std::string>(
          std::make_unique<RecordingView>(record, options.design_width, options.design_height));
    });
    EXPECT_TRUE(window.has_value());
    return std::move(*window);
  }
  // The headless window behind the most recent open, used to drive time and input and to read
  // presents.
  HeadlessWindow& screen() { return *shell.last_window(); }
};

TEST_F(EditorWindowFixture, OpensAtZoomTimesScaleAndPresentsTheWholeFrameOnce) {
  EditorWindow window = open();
  // Zoom 1.25 × shell scale 1.5 = 1.875.
  EXPECT_FLOAT_EQ(record.scale, 1.875f);
  EXPECT_EQ(screen().info().physical_width, 188u);  // 100 × 1.25 logical at scale 1.5
  ASSERT_EQ(screen().presents().size(), 1u);
  // The first present covers the whole frame, not just damage.
  EXPECT_TRUE(screen().presents()[0].whole);
  const auto shown = screen().capture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width(), 188u);
  // (187, 112) is the last pixel of the 188 × 113 frame, so the fill reached the far corner.
  EXPECT_EQ(shown->pixel(187, 112).r, 40);
}

TEST_F(EditorWindowFixture, IdleWindowTicksEvery16MsAndPresentsNothing) {
  EditorWindow window = open();
  screen().clear_presents();
  // With no damage pending, 500 ms of timer ticks present nothing.
  screen().advance(500.0);
  EXPECT_TRUE(screen().presents().empty());
  // 500 ms at 16 ms apart gives about 31 ticks.
  ASSERT_GE(record.ticks.size(), 30u);
  for (std::size_t i = 1; i < record.ticks.size(); ++i) EXPECT_NEAR(record.ticks[i] - record.ticks[i - 1], 16.0, 0.5);
}

TEST_F(EditorWindowFixture, HostTicksAndWindowTicksNeverCloserThan8Ms) {
  EditorWindow window = open();
  // Host ticks every 5 ms race the window's own 16 ms timer; over 200 ms the view's ticks, from
  // either source, must stay at least 8 ms apart.
  for (int i = 0; i < 40; ++i) {
    screen().advance(5.0);
    window.host_tick();
  }
  ASSERT_GE(record.ticks.size(), 10u);
  for (std::size_t i = 1; i < record.ticks.size(); ++i) EXPECT_GE(record.ticks[i] - record.ticks[i - 1], 8.0);
}

TEST_F(EditorWindowFixture, InputDamagePresentsOnlyTheDamageAndSetsTheCursor) {
  EditorWindow window = open();
  screen().clear_presents();
  // Positions are physical pixels; the press takes the last pointer position, so the move comes
  // first.
  screen().feed(shell::PointerMoved{{30.0, 15.0}, {}});
  screen().feed(shell::ButtonPressed{});
  screen().advance(20.0);
  // Only the press made damage, so the one present carries that rect alone.
  ASSERT_EQ(screen().presents().size(), 1u);
  EXPECT_EQ(screen().presents()[0].rects, (std::vector<PixelRect>{PixelRect{1, 2, 3, 4}}));
  EXPECT_EQ(screen().cursor(), CursorKind::hand);
  // inputs[0] is the move, inputs[1] the press.
  const auto* press = std::get_if<input::Press>(&record.inputs.at(1));
  ASSERT_NE(press, nullptr);
  EXPECT_FLOAT_EQ(press->position.x, 16.0f);  // 30 / 1.875
}

TEST_F(EditorWindowFixture, KeysGoToTheHostUnlessAnOverlayTakesThem) {
  EditorWindow window = open();
  // With no overlay wanting keys, the key is answered ignored and never reaches the view, which
  // leaves it to the host.
  EXPECT_EQ(screen().feed(shell::KeyChanged{"a", true, {}}), EventAnswer::ignored);
  EXPECT_TRUE(record.inputs.empty());
  record.overlay_takes_keys = true;
  EXPECT_EQ(screen().feed(shell::KeyChanged{"a", true, {}}), EventAnswer::captured);
  EXPECT_EQ(record.inputs.size(), 1u);
  // A drag entering the window is answered as a copy drop.
  EXPECT_EQ(screen().feed(shell::DragEntered{{1.0, 1.0}, {}}), EventAnswer::accept_drop_copy);
}

TEST_F(EditorWindowFixture, ZoomChangesRescaleFrameAndSurfaceTogether) {
  EditorWindow window = open();
  window.set_zoom(2.0f);
  screen().advance(20.0);
  // Zoom 2 × scale 1.5 = 3, and 100 × 2 × 1.5 = 300 physical pixels.
  EXPECT_FLOAT_EQ(record.scale, 3.0f);
  EXPECT_EQ(screen().info().physical_width, 300u);
  EXPECT_EQ(screen().capture()->width(), 300u);
  EXPECT_TRUE(screen().presents().back().whole);

  screen().clear_presents();
  window.set_zoom(2.0f);  // the same zoom: nothing
  screen().advance(20.0);
  EXPECT_TRUE(screen().presents().empty());

  // A size no frame can have is refused; the view keeps the old scale.
  options.zoom_keys = true;
  // Zoom 600 needs view scale 900, above largest_scale 100, so the view refuses and nothing
  // changes.
  window.set_zoom(600.0f);
  screen().advance(20.0);
  EXPECT_FLOAT_EQ(record.scale, 3.0f);
  EXPECT_EQ(screen().capture()->width(), 300u);
}

TEST_F(EditorWindowFixture, ZoomKeysPickAStepWhenEnabled) {
  options.zoom_keys = true;
  options.embedded = false;
  EditorWindow window = open();
  EXPECT_EQ(screen().feed(shell::KeyChanged{"3", false, {}}), EventAnswer::captured);  // a release: no zoom
  EXPECT_FLOAT_EQ(record.scale, 1.875f);
  screen().feed(shell::KeyChanged{"5", true, {}});
  // Key 5 gives view scale 3.0, which is zoom 2 at the shell's 1.5.
  EXPECT_FLOAT_EQ(record.scale, 3.0f);
}

TEST_F(EditorWindowFixture, CornerLabelReachesTheViewAndPaints) {
  EditorWindow window = open();
  screen().clear_presents();
  window.set_corner_label("v0.1.4 abc");
  screen().advance(20.0);
  EXPECT_EQ(record.label, "v0.1.4 abc");
  ASSERT_EQ(screen().presents().size(), 1u);
  // The label's damage rect {0, 0, 10, 5} is the whole of the present.
  EXPECT_EQ(screen().presents()[0].rects, (std::vector<PixelRect>{PixelRect{0, 0, 10, 5}}));
}

TEST_F(EditorWindowFixture, ClosingEndsTheDragAndStopsEverything) {
  std::shared_ptr<HeadlessWindow> kept;
  {
    // Scoped so that the window is destroyed at the brace; kept holds the headless window so it
    // can still be checked afterwards.
    EditorWindow window = open();
    kept = shell.last_window();
    EXPECT_EQ(record.cancels, 0);
  }
  // Closing cancelled the pointer exactly once.
  EXPECT_EQ(record.cancels, 1);
  EXPECT_FALSE(kept->is_open());
  const std::size_t ticks = record.ticks.size();
  // Time passing after the close reaches no view tick.
  kept->advance(100.0);
  EXPECT_EQ(record.ticks.size(), ticks);
}

TEST_F(EditorWindowFixture, AViewThatCannotBeBuiltFailsTheOpen) {
  auto window = EditorWindow::open(shell, {NativeHandle::Kind::headless, 1}, options, [](const ViewContext&) {
    return std::expected<std::unique_ptr<HostedView>, std::string>(std::unexpected("no faceplate"));
  });
  ASSERT_FALSE(window.has_value());
  // The builder's message is kept in the open's error.
  EXPECT_NE(window.error().find("no faceplate"), std::string::npos);
}

// A headless shell whose presenters fail while `failing` is set, the way a lost device would,
// and refuse surfaces wider than `widest` pixels.
struct FlakyShell final : WindowShell {
  // Scale 1.0, so physical sizes equal logical ones in the flaky tests.
  HeadlessShell inner{1.0};
  // Each presenter reads these through pointers, so flipping them after open takes effect at once.
  bool failing = false;
  std::uint32_t widest = 100000;

  struct FlakyPresenter final : Presenter {
    std::unique_ptr<Presenter> inner;
    const bool* failing;
    const std::uint32_t* widest;
    // Refusing before the inner presenter resizes models a surface that cannot grow to that width.
    std::expected<void, std::string> resize(std::uint32_t w, std::uint32_t h) override {
      if (w > *widest) return std::unexpected(std::string("no surface of that size"));
      return inner->resize(w, h);
    }
    std::expected<void, std::string> present(raster::PixmapRef f, std::span<const PixelRect> r, bool whole,
                                             bool exposed) override {
      if (*failing) return std::unexpected(std::string("device lost"));
      return inner->present(f, r, whole, exposed);
    }
  };
  // Forwards every call to the headless window except make_presenter, which wraps the presenter in
  // a FlakyPresenter that shares the shell's flags.
  struct FlakyWindow final : ShellWindow {
    std::shared_ptr<ShellWindow> w;
    const bool* failing;
    const std::uint32_t* widest;
    NativeHandle handle() const override { return w->handle(); }
    WindowInfo info() const override { return w->info(); }
    double now_ms() const override { return w->now_ms(); }
    void request_frame() override { w->request_frame(); }
    std::expected<TimerId, std::string> start_timer(std::chrono::nanoseconds i) override { return w->start_timer(i); }
    void stop_timer(TimerId id) override { w->stop_timer(id); }
    void set_cursor(CursorKind c) override { w->set_cursor(c); }
    std::expected<void, std::string> resize_logical(float a, float b) override { return w->resize_logical(a, b); }
    void show() override { w->show(); }
    void hide() override { w->hide(); }
    void close() override { w->close(); }
    std::expected<std::unique_ptr<Presenter>, std::string> make_presenter() override {
      auto p = w->make_presenter();
      if (!p) return p;
      auto flaky = std::make_unique<FlakyPresenter>();
      flaky->inner = std::move(*p);
      flaky->failing = failing;
      flaky->widest = widest;
      return flaky;
    }
    std::optional<std::string> read_clipboard_text() override { return w->read_clipboard_text(); }
    std::unique_ptr<PromptHandle> open_prompt(std::string_view c, std::string_view i, PromptAnswer a) override {
      return w->open_prompt(c, i, std::move(a));
    }
    std::shared_ptr<FileDialogFacility> file_dialogs() override { return w->file_dialogs(); }
    std::optional<raster::Pixmap> capture() const override { return w->capture(); }
  };

  std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent, const OpenOptions& options,
                                                                     const WindowBuilder& builder) override {
    // Hands the builder the FlakyWindow instead of the headless one, so the editor makes its
    // presenters through the wrapper.
    return inner.open_child(parent, options, [&](std::shared_ptr<ShellWindow> window) {
      auto flaky = std::make_shared<FlakyWindow>();
      flaky->w = std::move(window);
      flaky->failing = &failing;
      flaky->widest = &widest;
      return builder(flaky);
    });
  }
};

struct FlakyWindowFixture : EditorWindowFixture {
  FlakyShell flaky;
  // Hides the base open() so that tests open through FlakyShell; the base fixture's shell stays
  // unused.
  EditorWindow open() { return open_in(flaky); }
};

TEST_F(FlakyWindowFixture, AFailedPresentKeepsTheWindowAndTheNextFrameIsWhole) {
  std::optional<EditorWindow> opened = open();
  HeadlessWindow& window = *flaky.inner.last_window();
  window.clear_presents();
  flaky.failing = true;
  record.pending.push_back({1, 2, 3, 4});
  // The host tick with damage pending leads to a frame whose present fails.
  opened->host_tick();
  window.advance(20.0);
  // A failed present does not close the window.
  EXPECT_TRUE(window.is_open());
  EXPECT_TRUE(window.presents().empty());

  flaky.failing = false;
  window.advance(40.0);
  EXPECT_TRUE(window.is_open());
  ASSERT_FALSE(window.presents().empty());
  // After a failure the first successful present is whole, covering whatever the lost one missed.
  EXPECT_TRUE(window.presents().front().whole);
}

TEST_F(FlakyWindowFixture, AZoomTheSurfaceRefusesLeavesTheWindowWhollyAtTheOldZoom) {
  EditorWindow opened = open();  // zoom 1.25 at scale 1: 125 x 75
  HeadlessWindow& window = *flaky.inner.last_window();
  flaky.widest = 200;
  opened.set_zoom(2.0f);  // 200 x 120 fits
  opened.set_zoom(3.0f);  // 300 x 180 is refused
  // The view ends at scale 2 (zoom 2 × shell scale 1) and the logical width at 200 (100 × 2).
  EXPECT_EQ(record.scale, 2.0f);
  EXPECT_EQ(window.info().logical_width, 200.0f);

  // A later rescale, and the pointer, still go by zoom 2.
  flaky.widest = 100000;
  // Rescaling the window to 1.5 gives view scale 3 = zoom 2 × 1.5, so the refused zoom 3 left no
  // trace.
  ASSERT_TRUE(window.set_scale(1.5).has_value());
  EXPECT_EQ(record.scale, 3.0f);
  window.feed(shell::PointerMoved{{150.0, 90.0}, {}});
  // 150 / 3 = 50 and 90 / 3 = 30 design units.
  EXPECT_EQ(last_pointer(record), (DesignPoint{50.0f, 30.0f}));
}

TEST_F(EditorWindowFixture, AScaleTheViewRefusesLeavesTheWindowWhollyAtTheOldScale) {
  EditorWindow opened = open();  // zoom 1.25 at scale 1.5
  record.largest_scale = 3.0f;
  // Scale 4 would need view scale 1.25 × 4 = 5, above the view's limit of 3, so set_scale returns
  // an error.
  EXPECT_FALSE(screen().set_scale(4.0).has_value());
  EXPECT_EQ(screen().info().scale, 1.5);
  EXPECT_EQ(record.scale, 1.875f);
  screen().feed(shell::PointerMoved{{75.0, 37.5}, {}});
  // 75 / 1.875 = 40 and 37.5 / 1.875 = 20: the pointer still maps at the old scale.
  EXPECT_EQ(last_pointer(record), (DesignPoint{40.0f, 20.0f}));
}

}  // namespace
}  // namespace mosswork
