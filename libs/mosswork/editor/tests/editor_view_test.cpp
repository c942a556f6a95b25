#include "mosswork/editor/editor_view.h"

#include <gtest/gtest.h>

#include <map>

#include "editor_fixture.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/param_bindings.h"

namespace mosswork {
namespace {

using testing::EditorRig;
using testing::make_control;

// An overlay that records what reaches it and closes on a click of its own.
struct Panel final : Overlay {
  DesignRect r;
  std::vector<std::string>* seen;
  bool keys;
  // seen must outlive the panel. accepts sets what accepts_key reports.
  Panel(DesignRect rect, std::vector<std::string>* log, bool accepts = false) : r(rect), seen(log), keys(accepts) {}
  DesignRect rect() const override { return r; }
  void paint(raster::PixmapMut, const raster::Transform&) override {}
  bool accepts_key() const override { return keys; }
  Response event(const InputEvent& input, EditorState&) override {
    seen->push_back(describe(input));
    // Repaint never changes the stack. A Panel leaves the stack only through the view, on Escape
    // or a press outside it.
    return response::Repaint{};
  }
};

struct KnobEditor : EditorRig {
  ControlId knob, tab1, panel, save;
  // The knob sits at 20,20 with size 40 x 40 and drives parameter 0. The two tabs select pages 0
  // and 1 of "main". The copy button opens panels, and save issues the save command.
  KnobEditor() {
    table[0].default_value = 0.0f;
    knob = add(make_control(ControlKindCode::knob, "cut", {20, 20, 40, 40}), std::make_unique<ParamKnob>(0));
    add(make_control(ControlKindCode::tab, "t0", {20, 170, 60, 20}, "main", 0), std::make_unique<TabButton>());
    tab1 = add(make_control(ControlKindCode::tab, "t1", {90, 170, 60, 20}, "main", 1), std::make_unique<TabButton>());
    panel = add(make_control(ControlKindCode::button, "copy", {200, 20, 40, 20}), std::make_unique<PanelButton>());
    save = add(make_control(ControlKindCode::action, "save", {260, 20, 40, 20}),
               std::make_unique<PresetCommand>(PresetAction::save));
  }
  // Presses at the knob's centre and moves there in two halves so the host sees a value per move.
  // With dy = -100 the pointer goes 50 px up, then 50 px more.
  void drag_knob(float dy) {
    move(40, 40);
    press(40, 40);
    move(40, 40 + dy / 2);
    move(40, 40 + dy);
    release(40, 40 + dy);
  }
};

TEST(EditorView, AKnobDragReachesTheHostAsOneGestureAndHostValuesAreNotEchoed) {
  KnobEditor rig;
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  rig.host_lines();
  rig.drag_knob(-100);
  // 200 px cover the range: 50 px up is a quarter.
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 0", "value 0 0.250000", "value 0 0.500000", "end 0"}));
  EXPECT_TRUE(rig.state->edits_waiting());
  EXPECT_TRUE(rig.state->preset_status().modified);

  // A value set from the host side reaches the model on the next tick and is not sent back, so
  // nothing new is recorded.
  rig.link->audio().set_host_value(0, 0.75f);
  rig.tick();
  EXPECT_EQ(rig.state->model().value(0), 0.75f);
  EXPECT_TRUE(rig.host_lines().empty());

  // Undo restores the value from before the drag as one history gesture.
  ASSERT_TRUE(rig.state->undo());
  EXPECT_EQ(rig.state->model().value(0), 0.0f);
  // Undo reaches the host as a gesture of its own, and redo does the same with the dragged value.
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 0", "value 0 0.000000", "end 0"}));
  ASSERT_TRUE(rig.state->redo());
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 0", "value 0 0.500000", "end 0"}));
}

TEST(EditorView, TabsSwitchPagesOnPressAndTheAudioSideHearsOfIt) {
  KnobEditor rig;
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  rig.host_lines();
  // The link's setting 0 follows the page of group 0, which starts at page 0.
  EXPECT_EQ(rig.link->setting(0), 0);
  // (100,180) lies in tab t1, and the press alone switches the page without waiting for release.
  rig.press(100, 180);
  EXPECT_EQ(rig.state->pages()[0], 1);
  EXPECT_EQ(rig.view->compositor().pages()[0], 1);
  // host_lines syncs the link, so the audio side's setting is read only after it.
  rig.host_lines();
  EXPECT_EQ(rig.link->setting(0), 1);
  rig.release(100, 180);
  rig.press(100, 180);  // the shown page again: nothing changes
  EXPECT_FALSE(rig.state->pages_changed());
}

TEST(EditorView, OnlyTheTopOverlayTakesInputAndAPressOutsideClosesIt) {
  KnobEditor rig;
  std::vector<std::string> seen_low, seen_top;
  ASSERT_TRUE(rig.build());
  rig.state->add_panel(rig.panel, [&](EditorState&, ControlId) {
    return std::make_unique<Panel>(DesignRect{100, 50, 200, 100}, &seen_low, true);
  });
  ASSERT_TRUE(rig.open());
  // (210,30) lies in the copy button, and its click opens the Panel registered with add_panel as
  // the first overlay.
  rig.move(210, 30);
  rig.press(210, 30);
  rig.release(210, 30);
  ASSERT_EQ(rig.view->overlay_count(), 1u);
  EXPECT_EQ(rig.view->compositor().overlay_count(), 1u);
  // Pushed directly, this smaller panel lies on top of the first and accepts keys.
  rig.view->push_overlay(std::make_unique<Panel>(DesignRect{150, 60, 50, 50}, &seen_top, true));
  rig.move(160, 70);
  rig.input(input::Wheel{{}, {10, 10}, 0, 1});  // outside the top: nothing
  // The only event the top panel saw is the pointer move to (160,70), which lies inside it. The
  // lower panel saw nothing.
  EXPECT_EQ(seen_top.size(), 1u);
  EXPECT_TRUE(seen_low.empty());
  EXPECT_TRUE(rig.view->overlay_accepts_key());
  // Escape takes the top panel off the stack and leaves the first one there.
  rig.key(key::ESCAPE);
  EXPECT_EQ(rig.view->overlay_count(), 1u);
  rig.press(20, 20);  // outside the remaining one: it closes, the knob below sees nothing
  EXPECT_EQ(rig.view->overlay_count(), 0u);
  EXPECT_EQ(rig.view->compositor().overlay_count(), 0u);
  // The closing press never reaches the knob under it, so no gesture goes to the host.
  EXPECT_TRUE(rig.host_lines().empty());
  EXPECT_FALSE(rig.view->overlay_accepts_key());
}

TEST(EditorView, OpeningAnOverlayEndsADragInProgressWithItsGesture) {
  KnobEditor rig;
  std::vector<std::string> seen;
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  rig.host_lines();
  rig.move(40, 40);
  rig.press(40, 40);
  rig.move(40, 20);
  // show_overlay takes the state and ends the drag in progress. Its gesture is closed before the
  // overlay goes up.
  rig.view->show_overlay(*rig.state, std::make_unique<Panel>(DesignRect{100, 50, 200, 100}, &seen));
  const auto lines = rig.host_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "begin 0");
  EXPECT_EQ(lines.back(), "end 0");
  EXPECT_FALSE(rig.state->model().any_gesture_open());
}

TEST(EditorView, CommandsWithoutTargetsSaySoAndTheStatusLastsItsTime) {
  KnobEditor rig;
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  rig.move(280, 30);
  rig.press(280, 30);
  rig.release(280, 30);
  EXPECT_EQ(rig.state->status(), "Saving presets isn't available in this build");
  EXPECT_EQ(rig.view->shown_status(), rig.state->status());
  const double shown_at = rig.now;
  while (rig.now + 16 < shown_at + 1500) rig.tick(16);
  EXPECT_TRUE(rig.state->status());
  rig.tick(16);
  rig.tick(16);
  EXPECT_FALSE(rig.state->status());

  int saves = 0;
  // Once a save target is installed, the same button calls it, and the target's own status text
  // replaces the earlier one.
  rig.state->targets.save = [&](EditorState& s) -> std::expected<QuickSave, std::string> {
    ++saves;
    s.set_status("Saved \u201cPad\u201d");
    return QuickSave::saved;
  };
  rig.press(280, 30);
  rig.release(280, 30);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(rig.state->status(), "Saved \u201cPad\u201d");
  // A refused save shows the store's own words.
  rig.state->targets.save = [](EditorState&) -> std::expected<QuickSave, std::string> {
    return std::unexpected("the disk is full");
  };
  rig.press(280, 30);
  rig.release(280, 30);
  EXPECT_EQ(rig.state->status(), "the disk is full");
}

// Dropped files read from a table instead of a disk; it records what it was asked for.
struct DroppedFiles final : PresetIo {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  void export_file(const std::string&, const std::string&, const std::string&) override {}
  void import_file() override {}
  std::optional<PresetIoEvent> poll() override { return std::nullopt; }
  PresetIoEvent read_dropped(const std::string& path) override {
    asked.push_back(path);
    const auto found = files.find(path);
    // A missing path answers Failed, and its message ends up as the status line.
    if (found == files.end()) return preset_io_event::Failed{"Couldn't import: no such file"};
    // The file name passed on is everything after the last slash: "/drop/Pad.PRESET" gives
    // "Pad.PRESET".
    return preset_io_event::Imported{found->second, path.substr(path.rfind('/') + 1)};
  }
};

TEST(EditorView, DroppedPresetFilesAreReadThroughThePresetIoAndOthersGoToTheControls) {
  KnobEditor rig;
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  std::vector<std::string> imported;
  rig.state->targets.import_text = [&](EditorState&, std::string text, std::string file_name) {
    imported.push_back(file_name + ": " + text);
  };
  // The rig's services have no preset_io yet, so a preset file dropped on the knob only sets a
  // status.
  rig.input(input::FilesDropped{{"/drop/Pad.PRESET"}, {40, 40}});
  EXPECT_EQ(rig.state->status(), "Preset import isn't available in this build");  // no preset I/O installed

  const auto files = std::make_shared<DroppedFiles>();
  files->files["/drop/Pad.PRESET"] = "name=Pad\n";
  rig.services->preset_io = files;
  // The first file is read and handed to import_text with its file name. The second is missing,
  // and its failure message becomes the status.
  rig.input(input::FilesDropped{{"/drop/Pad.PRESET", "/drop/gone.preset"}, {40, 40}});
  EXPECT_EQ(imported, std::vector<std::string>{"Pad.PRESET: name=Pad\n"});
  EXPECT_EQ(rig.state->status(), "Couldn't import: no such file");
  // Not a preset name: the drop goes on to the control under it, which ignores it.
  rig.input(input::FilesDropped{{"/drop/Pad.presets"}, {40, 40}});
  // The name check ignores case: ".PRESET" was read, but ".presets" was never asked for.
  EXPECT_EQ(files->asked, (std::vector<std::string>{"/drop/Pad.PRESET", "/drop/gone.preset"}));
  EXPECT_EQ(imported.size(), 1u);
}

TEST(EditorView, TheBrowserOpensInTheDialogFrameAndWithoutATargetSaysSo) {
  KnobEditor rig;
  const ControlId browse = rig.add(make_control(ControlKindCode::action, "browse", {320, 20, 40, 20}),
                                   std::make_unique<PresetCommand>(PresetAction::browse));
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  const auto click_browse = [&] {
    rig.move(330, 30);
    rig.press(330, 30);
    rig.release(330, 30);
  };
  click_browse();
  EXPECT_EQ(rig.state->status(), "The preset browser isn't available in this build");
  std::vector<std::string> seen;
  std::optional<ControlId> asked_by;
  rig.state->targets.open_browser = [&](EditorState&, ControlId control, DesignRect frame) {
    asked_by = control;
    return std::make_unique<Panel>(frame, &seen);
  };
  // With a target installed, the click asks it for an overlay, passing the clicked control and the
  // frame to fill.
  click_browse();
  EXPECT_EQ(asked_by, browse);
  ASSERT_EQ(rig.view->overlay_count(), 1u);
  auto browser = rig.view->overlays().back()->try_borrow();
  ASSERT_TRUE(browser);
  const DesignRect frame = (**browser)->rect();  // a 400 x 300 faceplate
  // The frame is the design inset by 8 on each side: 400 - 16 = 384 and 300 - 16 = 284.
  EXPECT_EQ((std::array<float, 4>{frame.x, frame.y, frame.width, frame.height}),
            (std::array<float, 4>{8, 8, 384, 284}));
}

TEST(EditorView, ACanvasWithoutAWidgetFailsTheWindowNotTheEditor) {
  EditorRig rig;
  // The build accepts a canvas with no widget, but opening the view fails with a message that
  // names set_widget.
  rig.add(make_control(ControlKindCode::canvas, "curve", {0, 0, 50, 50}), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  const auto opened = rig.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(),
            "control \"canvas.curve\" has nothing to paint it: give it a widget with EditorState::set_widget");
}

TEST(EditorView, ABrokenBindingStopsTheBuildBeforeAnythingIsSent) {
  EditorRig rig;
  // A ParamKnob bound to a fader is refused by EditorState::build itself, so no link or view ever
  // exists.
  rig.add(make_control(ControlKindCode::fader, "cutoff_l1", {0, 0, 20, 80}), std::make_unique<ParamKnob>(0));
  const auto built = rig.build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(),
            "control \"fader.cutoff_l1\" is a fader but is bound with ParamKnob, which drives knobs. Use the fader's "
            "own binding");
}

TEST(EditorView, TurningAKnobRepaintsOnlyTheControlsOfItsParameter) {
  KnobEditor rig;
  const ControlId twin =
      rig.add(make_control(ControlKindCode::knob, "twin", {300, 100, 40, 40}), std::make_unique<ParamKnob>(0));
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  raster::Pixmap frame = *raster::Pixmap::create(400, 300);
  // A first full paint clears the damage, so only what follows is measured.
  rig.view->paint(*rig.state, frame.as_mut());
  rig.state->set_param_value(0, 0.5f);
  rig.view->refresh(*rig.state);
  rig.view->compositor().prepare_damage();
  // Setting parameter 0 marks every control bound to it, the knob and its twin, and leaves the
  // copy button alone.
  EXPECT_TRUE(rig.view->compositor().needs_paint(rig.knob));
  EXPECT_TRUE(rig.view->compositor().needs_paint(twin));
  EXPECT_FALSE(rig.view->compositor().needs_paint(rig.panel));
  rig.view->paint(*rig.state, frame.as_mut());
  // display_states is indexed by ControlId, and painting brings the twin's shown value up to 0.5.
  EXPECT_FLOAT_EQ(rig.view->display_states()[twin].value, 0.5f);
}

TEST(EditorView, AKnobDragDamagesNothingOfAHiddenPageAndItsTwinShowsTheValueWithItsPage) {
  KnobEditor rig;
  Control twin_control = make_control(ControlKindCode::knob, "twin_p1", {300, 220, 40, 40});
  // Placement{0, 1} puts the twin on page 1 of group 0, hidden while page 0 shows.
  twin_control.placement = Placement{0, 1};
  const ControlId twin = rig.add(std::move(twin_control), std::make_unique<ParamKnob>(0));
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.open());
  raster::Pixmap frame = *raster::Pixmap::create(400, 300);
  rig.view->paint(*rig.state, frame.as_mut());
  // The twin's rectangle at scale 1 is the area the drag's damage must never meet.
  const PixelRect hidden = to_pixel_rect(rig.state->faceplate().controls[twin].rect, 1.0f);
  const auto damages_hidden_page = [&] {
    const auto& damage = rig.view->compositor().damage_list();
    return std::any_of(damage.begin(), damage.end(), [&](const PixelRect& d) { return rects_meet(d, hidden); });
  };
  rig.move(40, 40);
  rig.press(40, 40);
  for (float y : {30.0f, 20.0f, 10.0f}) {
    rig.move(40, y);
    EXPECT_FALSE(damages_hidden_page()) << y;
    rig.view->paint(*rig.state, frame.as_mut());
  }
  rig.release(40, 10);
  const float dragged = rig.state->model().value(0);
  ASSERT_GT(dragged, 0.0f);

  // Switching to the twin's page, then one tick, repaints it with the value the drag left.
  ASSERT_TRUE(rig.state->set_page(0, 1));
  rig.tick();
  rig.view->paint(*rig.state, frame.as_mut());
  EXPECT_FLOAT_EQ(rig.view->display_states()[twin].value, dragged);
}

TEST(EditorView, LiveWidgetsOnAHiddenPageDamageNothingUntilTheirPageShows) {
  KnobEditor rig;
  Control hidden_meter = make_control(ControlKindCode::meter, "meter_p1", {20, 220, 12, 60});
  hidden_meter.placement = Placement{0, 1};
  const ControlId hidden = rig.add(std::move(hidden_meter), std::make_unique<Unbound>());
  const ControlId shown =
      rig.add(make_control(ControlKindCode::meter, "meter", {320, 20, 12, 60}), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  // Both meters read the same peak pair 0, so any peak reaches both records.
  ASSERT_TRUE(rig.state->bind_meter(hidden, MeterSource::pair(0)));
  ASSERT_TRUE(rig.state->bind_meter(shown, MeterSource::pair(0)));
  ASSERT_TRUE(rig.open());
  raster::Pixmap frame = *raster::Pixmap::create(400, 300);
  rig.tick();
  rig.view->paint(*rig.state, frame.as_mut());
  // After the first tick and paint, nothing is left to repaint.
  ASSERT_FALSE(rig.view->compositor().has_damage());

  rig.link->audio().telemetry().max_peak_pair(0, 0.5f, 0.5f);
  rig.tick();
  const auto& damage = rig.view->compositor().damage_list();
  // Both records take the peak, but only the shown meter's rectangle is damaged.
  EXPECT_EQ(damage, (std::vector<PixelRect>{to_pixel_rect(rig.state->faceplate().controls[shown].rect, 1.0f)}));
  rig.view->paint(*rig.state, frame.as_mut());

  // Showing the page repaints its region with the meter as it stands now.
  ASSERT_TRUE(rig.state->set_page(0, 1));
  rig.tick();
  rig.view->compositor().prepare_damage();
  // Showing page 1 puts the hidden meter on the damage list at last.
  EXPECT_TRUE(rig.view->compositor().needs_paint(hidden));
}

TEST(EditorView, PeaksGatheredWhileNoWindowWasOpenAreDroppedWhenOneOpens) {
  KnobEditor rig;
  const DesignRect meter_rect{320, 60, 12, 60};
  const ControlId meter = rig.add(make_control(ControlKindCode::meter, "meter", meter_rect), std::make_unique<Unbound>());
  ASSERT_TRUE(rig.build());
  ASSERT_TRUE(rig.state->bind_meter(meter, MeterSource::pair(0)));
  raster::Pixmap frame = *raster::Pixmap::create(400, 300);
  const auto meter_pixels = [&] {
    std::vector<raster::PremultipliedColorU8> pixels;
    const PixelRect r = to_pixel_rect(meter_rect, 1.0f);
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
      for (std::int32_t x = r.x; x < r.x + r.width; ++x)
        pixels.push_back(frame.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    return pixels;
  };
  ASSERT_TRUE(rig.open());
  rig.view->paint(*rig.state, frame.as_mut());
  const auto silent = meter_pixels();
  TelemetryWriter& audio = rig.link->audio().telemetry();
  audio.max_peak_pair(0, 0.5f, 0.5f);
  rig.tick();
  rig.view->paint(*rig.state, frame.as_mut());
  ASSERT_NE(meter_pixels(), silent);

  rig.view.reset();  // the window closes while the meter shows -6 dB...
  audio.max_peak_pair(0, 1.0f, 1.0f);  // ...and the sound peaks while none is open
  rig.now += 60000.0;
  ASSERT_TRUE(rig.open());
  rig.view->paint(*rig.state, frame.as_mut());  // the first frame comes before the first tick
  // Opening a view dropped the peak of 1.0 sent while none was open, so the first frame still
  // paints the meter as silent.
  EXPECT_EQ(meter_pixels(), silent);
  rig.tick();
  rig.view->paint(*rig.state, frame.as_mut());
  // The first tick also shows no trace of that peak.
  EXPECT_EQ(meter_pixels(), silent);
  // The shown peak is back at -INFINITY, not the dropped 1.0.
  EXPECT_EQ(rig.state->live().meter(meter)->shown.peak[0], -INFINITY);

  audio.max_peak_pair(0, 0.5f, 0.5f);  // what comes after the opening shows as ever
  rig.tick();
  // A linear peak of 0.5 shows as 20 * log10(0.5), about -6.02 dB.
  EXPECT_NEAR(rig.state->live().meter(meter)->shown.level[0], 20.0f * std::log10(0.5f), 1e-4f);
}

}  // namespace
}  // namespace mosswork
