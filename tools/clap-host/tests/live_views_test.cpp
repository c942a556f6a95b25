// korvo-7b's live views fed by the plug-in itself: notes played through its
// CLAP entry, the telemetry read into its own editor state tick by tick as an
// open editor would, and the scope, the master meter and the gain-reduction bar
// judged as they would draw. With KORVO_LIVE_SHOTS=DIR set, each state is also
// drawn at zoom 1, 1.5 and 2 into DIR (for looking at, not compared).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor_side_fixture.h"
#include "mosswork/editor/live_widgets.h"
#include "product/live/gain_reduction_meter.h"
#include "product/live/scope_view.h"
#include "raster/draw.h"
#include "raster/png.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;

// Control ids of the views under test: SCOPE_L1 and DYN_GR pick widget factories from the editor,
// and MASTER names both the meter widget and the editor's live meter that run() and master_meter()
// read back.
constexpr ControlId SCOPE_L1 = 10, DYN_GR = 192, MASTER = 194;
// One editor tick: run() advances the clock by this much and plays the same span of audio, so
// audio time and editor time stay in step; at 48 kHz that is llround(0.016 * 48000) = 768 frames,
// three blocks of 256.
constexpr double TICK_MS = 16.0;

class LiveViews : public EditorSide {
 protected:
  // Widgets are built from the borrowed editor before start(); a failed borrow stops SetUp here,
  // so no test runs with null widgets.
  void SetUp() override {
    EditorSide::SetUp();
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor.has_value());
    // widget_factory returns a callable that builds the widget against the editor it is given; the
    // scope and the bar come from it rather than being made directly.
    scope_ = (*(*editor)->widget_factory(SCOPE_L1))(**editor);
    reduction_ = (*(*editor)->widget_factory(DYN_GR))(**editor);
    meter_ = std::make_unique<MeterWidget>(MASTER, (*editor)->live().meter_style);
    start();
  }

  // Plays `seconds` of audio in editor ticks; the score's events go out with
  // the first.
  void run(const Score& score, double seconds) {
    // Whole ticks are played: for 0.1 s the loop runs at t = 0, 0.016, ..., 0.096, that is 7 ticks
    // or 112 ms, so a run slightly overshoots `seconds`.
    const std::size_t frames = at_seconds(TICK_MS / 1000.0);
    for (double t = 0.0; t < seconds; t += TICK_MS / 1000.0) {
      play(plugin_, t == 0.0 ? score : Score{}, frames, 256);
      clock_ms_ += TICK_MS;
      auto editor = main_->editor->try_borrow();
      ASSERT_TRUE(editor.has_value());
      (*editor)->now_ms = clock_ms_;
      (*editor)->update_live(clock_ms_);
      // Only the last tick's sync result is kept, so a test sees whether the final tick changed
      // the view.
      scope_changed_ = scope_->sync(**editor);
      reduction_changed_ = reduction_->sync(**editor);
      meter_->sync(**editor);
      // The left channel's shown peak is sampled every tick so the peak-hold test can learn when
      // the highest value was reached.
      const float peak = (*editor)->live().meter(MASTER)->shown.peak[0];
      if (peak > highest_peak_) {
        highest_peak_ = peak;
        highest_peak_ms_ = clock_ms_;
      }
    }
  }
  // dynamic_cast to a reference throws std::bad_cast if the factory built another type.
  const korvo::ScopeView& scope() const { return dynamic_cast<const korvo::ScopeView&>(*scope_); }
  float reduction() const { return dynamic_cast<const korvo::GainReductionMeter&>(*reduction_).reduction(); }
  MeterValues master_meter() {
    auto editor = main_->editor->try_borrow();
    // A failed borrow gives default MeterValues rather than failing the test here.
    return editor ? (*editor)->live().meter(MASTER)->shown : MeterValues{};
  }
  float gain_word() {
    auto editor = main_->editor->try_borrow();
    // NAN on a failed borrow makes every comparison with it fail. The value is a gain in dB,
    // negative while compressing, which the third test sets against the bar's positive reduction.
    return editor ? (*editor)->live().meter_values[0] : NAN;
  }

  // The three views on a dark plate, drawn at each zoom into
  // $KORVO_LIVE_SHOTS/NAME-ZOOM.png.
  void shot(const std::string& name) {
    const char* dir = std::getenv("KORVO_LIVE_SHOTS");
    // Without the variable nothing is drawn, so the shots never affect a result.
    if (dir == nullptr) return;
    for (const float zoom : {1.0f, 1.5f, 2.0f}) {
      auto pixmap =
          raster::Pixmap::create(static_cast<std::uint32_t>(400 * zoom), static_cast<std::uint32_t>(170 * zoom));
      ASSERT_TRUE(pixmap);
      pixmap->fill(raster::Color::from_rgba8(24, 24, 27, 255));
      const auto transform = raster::Transform::from_scale(zoom, zoom);
      const auto screen = raster::Paint::solid(raster::Color::from_rgba8(12, 12, 14, 255));
      // Rectangles are given in zoom-1 units; the transform scales both the fills and the widgets'
      // painting.
      raster::fill_rect(pixmap->as_mut(), {10, 10, 320, 50}, screen, transform);
      scope_->paint(pixmap->as_mut(), {10, 10, 320, 50}, transform);
      raster::fill_rect(pixmap->as_mut(), {350, 10, 12, 136}, screen, transform);
      reduction_->paint(pixmap->as_mut(), {350, 10, 12, 136}, transform);
      meter_->paint(pixmap->as_mut(), {372, 10, 18, 136}, transform);
      const auto png = raster::encode_png(pixmap->as_ref());
      ASSERT_TRUE(png);
      // std::to_string(1.5f) is "1.500000", so substr(0, 3) keeps "1.5" and the file is
      // NAME-1.5.png.
      std::ofstream(std::filesystem::path(dir) / (name + "-" + std::to_string(zoom).substr(0, 3) + ".png"),
                    std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
  }

  std::unique_ptr<LiveWidget> scope_, reduction_, meter_;
  double clock_ms_ = 0.0;
  // Starting at minus infinity, so the first tick's peak always replaces it.
  float highest_peak_ = -INFINITY;  // of the master meter, and when it was reached
  double highest_peak_ms_ = 0.0;
  bool scope_changed_ = false, reduction_changed_ = false;
};

TEST_F(LiveViews, SilenceDrawsTheFlatLineAndASteadyToneAStableTraceFromARisingCrossing) {
  Score patch;
  plain_sine(patch);
  run(patch, 0.1);
  // With no rising crossing the scope shows a fixed 288 samples, here all zero.
  ASSERT_EQ(scope().shown().size(), 288u) << "no rising crossing in silence";
  EXPECT_TRUE(std::all_of(scope().shown().begin(), scope().shown().end(), [](float v) { return v == 0.0f; }));
  shot("silence");

  Score note;
  note.note_on(0, 57);  // 220 Hz
  run(note, 0.3);
  const std::vector<float> first = scope().shown();
  // A triggered trace is longer than the 288-sample untriggered one.
  ASSERT_GT(first.size(), 288u) << "the trace starts at a crossing in the oldest quarter";
  EXPECT_GT(first[0], 0.0f);
  EXPECT_GT(first[1], first[0]) << "rising";
  shot("tone");
  // Another tick shows the same picture: the trigger holds the phase within one
  // decimated step of a 218-sample period.
  run(Score{}, 0.016);
  // One run of 0.016 s is exactly one tick, so this flag reports that tick alone.
  EXPECT_TRUE(scope_changed_) << "new audio, new samples";
  const std::vector<float>& second = scope().shown();
  const float height = *std::max_element(first.begin(), first.end());
  ASSERT_GT(height, 0.1f);
  // The first 250 samples may differ by at most 20% of the first trace's height, the phase slip
  // one decimated step allows.
  for (std::size_t i = 0; i < 250; ++i) ASSERT_NEAR(first[i], second[i], 0.2f * height) << i;
}

TEST_F(LiveViews, AFullScaleChordLightsTheMasterMeterThenTheLevelFallsAndThePeakHolds) {
  Score chord;
  plain_sine(chord);
  for (const std::int16_t key : {48, 55, 60, 64}) chord.note_on(0, key);
  run(chord, 0.4);
  const MeterValues loud = master_meter();
  ASSERT_EQ(loud.channels, 2u);
  // Four notes at full velocity push the left level into the meter's top 2 dB.
  EXPECT_GT(loud.level[0], -2.0f) << "the top segment (-2 to 0 dB) is lit, so all 30 are";
  shot("loud");

  Score off;
  for (const std::int16_t key : {48, 55, 60, 64}) off.note_off(0, key);
  run(off, 0.5);
  const MeterValues falling = master_meter();
  // About 0.5 s after release at 20 dB per second the level is some 10 dB lower; the 1 dB
  // tolerance absorbs the tick overshoot.
  EXPECT_NEAR(falling.level[0], loud.level[0] - 20.0f * 0.5f, 1.0f) << "20 dB a second";
  // The peak must still be inside its one-second hold for the exact equality below.
  ASSERT_LT(clock_ms_ - highest_peak_ms_, 1000.0);
  EXPECT_EQ(falling.peak[0], highest_peak_) << "held for a second from when it was reached";
  shot("released");
  run(Score{}, 0.75);
  // Time the peak has been falling: what has passed since it was reached, less the one-second
  // hold.
  const double falling_s = (clock_ms_ - highest_peak_ms_ - 1000.0) / 1000.0;
  ASSERT_GT(falling_s, 0.1);
  EXPECT_NEAR(master_meter().peak[0], highest_peak_ - 40.0f * falling_s, 1.0f) << "then 40 dB a second";
}

// A -40 dB threshold on a full-velocity sine gives a reduction well over 6 dB, which must agree
// with the gain word negated.
TEST_F(LiveViews, CompressingHangsTheGainReductionBarWhichIsGoneAfterTheRelease) {
  Score patch;
  plain_sine(patch);
  patch.param(0, row(ParamId::dynamics_on), 1.0);
  patch.param(0, row(ParamId::dynamics_threshold), -40.0);
  patch.note_on(0, 60);
  run(patch, 0.4);
  const float reduced = reduction();
  EXPECT_GT(reduced, 6.0f);
  EXPECT_NEAR(reduced, -gain_word(), 1.0f);
  shot("compressing");

  Score off;
  off.note_off(0, 60);
  run(off, 1.5);
  // After 1.5 s the gain and the bar must be exactly zero, and the last tick must not have
  // reported a change.
  EXPECT_EQ(gain_word(), 0.0f) << "the unit has let go";
  EXPECT_EQ(reduction(), 0.0f);
  EXPECT_FALSE(reduction_changed_) << "an idle bar asks for no repaint";
  shot("compressor-released");
}

}  // namespace
}  // namespace mosswork::clap_host::testing
