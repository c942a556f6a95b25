// The preset actions in an open editor: the faceplate's preset control steps and
// shows the preset, its commands reach the actions, the file dialogs' answers are
// acted on at the tick, and the bar draws what it shows.

#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <filesystem>
#include <fstream>

#include "../../editor/tests/editor_fixture.h"
#include "mosswork-host-native/preset_dialogs.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/param_bindings.h"
#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/preset_actions/install.h"
#include "mosswork/preset_actions/preset_bar.h"
#include "mosswork/presets/preset_text.h"
#include "mosswork/presets/testing/store_fixture.h"
#include "raster/pixmap.h"

namespace mosswork {
namespace {

using testing::EditorRig;
using testing::make_control;

struct PresetEditor : EditorRig {
  ControlId bar, init, random, knob, save;
  std::vector<std::string> texts;
  std::vector<FactoryPreset> factory;

  PresetEditor() {
    bar = add(make_control(ControlKindCode::preset, "preset", {100, 10, 200, 20}), std::make_unique<PresetButton>());
    init = add(make_control(ControlKindCode::action, "init", {20, 50, 40, 20}),
               std::make_unique<PresetCommand>(PresetAction::init));
    random = add(make_control(ControlKindCode::action, "random", {80, 50, 40, 20}),
                 std::make_unique<PresetCommand>(PresetAction::random));
    save = add(make_control(ControlKindCode::action, "save", {140, 50, 40, 20}),
               std::make_unique<PresetCommand>(PresetAction::save));
    knob = add(make_control(ControlKindCode::knob, "cut", {20, 100, 40, 40}), std::make_unique<ParamKnob>(0));
    texts = {write_preset(Preset{.name = "Sub", .params = {{0, 0.2f}, {1, 0.9f}, {2, 1.0f}}}, table),
             write_preset(Preset{.name = "Lead", .params = {{0, 0.7f}}}, table)};
    factory = {{"Bass", "Sub", texts[0]}, {"Lead", "Lead", texts[1]}};
  }
  void start(SeedClock seed_clock = wall_clock_ms) {
    ASSERT_TRUE(build());
    state->set_presets(std::make_unique<MemoryPresetStore>(), factory);
    install_preset_actions(*state);
    ASSERT_TRUE(open(std::move(seed_clock)));
    host_lines();
  }
  void click(float x, float y) {
    move(x, y);
    press(x, y);
    release(x, y);
  }
};

std::vector<float> values(const EditorState& state) {
  std::vector<float> out;
  for (std::uint32_t i = 0; i < state.model().param_count(); ++i) out.push_back(state.model().value(i));
  return out;
}

TEST(PresetEditor, TheBarsArrowsStepPresetsAsGesturesThatOneUndoTakesBack) {
  PresetEditor rig;
  rig.start();
  rig.click(295, 20);  // the right arrow zone: the first preset
  EXPECT_EQ(rig.state->preset_status().name, "Sub");
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::factory("Bass"));
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 0", "value 0 0.200000", "end 0", "begin 1",
                                                        "value 1 0.900000", "end 1", "begin 2", "value 2 1.000000",
                                                        "end 2"}));
  rig.click(295, 20);
  EXPECT_EQ(rig.state->preset_status().name, "Lead");
  rig.host_lines();
  ASSERT_TRUE(rig.state->undo());
  EXPECT_EQ(values(*rig.state), (std::vector<float>{0.2f, 0.9f, 1.0f}));
  rig.click(105, 20);  // the left arrow zone from "Lead": back to "Sub"
  EXPECT_EQ(rig.state->preset_status().name, "Sub");

  rig.click(40, 60);  // Init
  EXPECT_EQ(values(*rig.state), Model::default_values(rig.table));
  EXPECT_EQ(rig.state->preset_status().name, std::nullopt);

  rig.click(100, 60);  // Random: the framework's own patch while the product has none
  ASSERT_TRUE(rig.state->preset_status().comment);
  EXPECT_TRUE(rig.state->preset_status().comment->starts_with("Random, seed "));
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace{});
}

TEST(PresetEditor, EachWindowMixesItsOpeningWallTimeIntoRandomSoSessionsDrawTheirOwnSeeds) {
  // The comment of the first Random in a fresh editor whose window reads `wall_ms` from its
  // seed clock; every session ticks at the same UI times, as windows do after a module load.
  const auto first_random = [](double wall_ms) {
    PresetEditor rig;
    rig.start([wall_ms] { return wall_ms; });
    rig.tick();
    rig.tick();  // only the first tick mixes
    EXPECT_EQ(rig.state->seed, std::bit_cast<std::uint64_t>(wall_ms));
    rig.click(100, 60);
    return rig.state->preset_status().comment.value_or("");
  };
  // A clock reading 0 leaves the random state at 0, whose first seed is 838141.
  EXPECT_EQ(first_random(0.0), "Random, seed 0SJFX");
  const double opened = 1.7e12 + 0.25;  // a wall time in 2023, in milliseconds
  EXPECT_NE(first_random(opened), first_random(opened + 16.5));
  EXPECT_NE(first_random(opened), first_random(opened + 0.001));
}

// Types a name into the open Save As dialog and presses its Save.
void save_as(PresetEditor& rig, std::string_view name) {
  ASSERT_EQ(rig.view->overlay_count(), 1u);
  const OverlayCell top = rig.view->overlays().back();
  auto overlay = top->try_borrow();
  ASSERT_TRUE(overlay);
  auto* dialog = dynamic_cast<NameFolderDialog*>(overlay->get().get());
  ASSERT_NE(dialog, nullptr);
  const DesignRect before = dialog->rect();
  dialog->name_field().set_text(name);
  Response answer = dialog->commit(*rig.state);
  overlay.reset();
  rig.view->apply_response(before, std::move(answer));
}

TEST(PresetEditor, SaveOnABuiltInPresetOpensSaveAsWhichSavesAndAsksBeforeReplacing) {
  PresetEditor rig;
  rig.start();
  rig.click(295, 20);
  rig.state->set_param_value(1, 0.5f);
  rig.click(160, 60);  // Save: a built-in preset is saved under a new name
  save_as(rig, " Mine ");
  EXPECT_EQ(rig.view->overlay_count(), 0u);
  EXPECT_EQ(rig.state->status(), "Saved “Mine”");
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::user(std::nullopt));
  const auto stored = (***rig.state->preset_store()->try_borrow()).load(PresetRef{"Mine", std::nullopt});
  ASSERT_TRUE(stored);
  EXPECT_EQ(parse_preset(*stored)->params[1].second, 0.5f);

  rig.state->preset_status().place = {};  // as after an import: Save asks again
  rig.click(160, 60);
  save_as(rig, "Mine");
  ASSERT_EQ(rig.view->overlay_count(), 1u);
  {
    auto top = rig.view->overlays().back()->try_borrow();
    EXPECT_NE(dynamic_cast<ConfirmDialog*>(top->get().get()), nullptr);
  }
}

struct ScriptedFiles final : PresetIo {
  std::deque<PresetIoEvent> answers;
  void export_file(const std::string&, const std::string&, const std::string&) override {}
  void import_file() override {}
  std::optional<PresetIoEvent> poll() override {
    if (answers.empty()) return std::nullopt;
    PresetIoEvent next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

TEST(PresetEditor, TheTickActsOnEveryAnswerTheFileDialogsHaveReady) {
  PresetEditor rig;
  rig.start();
  auto files = std::make_shared<ScriptedFiles>();
  rig.services->preset_io = files;
  files->answers.push_back(preset_io_event::Imported{write_preset(Preset{.name = "Gift", .params = {{1, 0.4f}}}, rig.table)});
  files->answers.push_back(preset_io_event::Failed{"Couldn't export: disk full"});
  rig.tick();
  EXPECT_TRUE(files->answers.empty());
  EXPECT_EQ(rig.state->preset_status().name, "Gift");  // both answers in the one tick
  EXPECT_EQ(rig.state->model().value(1), 0.4f);
  EXPECT_EQ(rig.state->status(), "Couldn't export: disk full");
  files->answers.push_back(preset_io_event::Exported{"Gift.preset", ""});
  rig.tick();
  EXPECT_EQ(rig.state->status(), "Exported “Gift.preset”");
  // What the export asked to add follows the file's name.
  files->answers.push_back(preset_io_event::Exported{"All.presetbank", "2 presets; 1 couldn't be read: “Pads/Andre”"});
  rig.tick();
  EXPECT_EQ(rig.state->status(), "Exported “All.presetbank” (2 presets; 1 couldn't be read: “Pads/Andre”)");
}

TEST(PresetEditor, AnImportedPresetWithoutANameIsNamedAfterItsFile) {
  PresetEditor rig;
  rig.start();
  const std::string nameless = write_preset(Preset{.name = "", .params = {{1, 0.4f}}}, rig.table);
  ASSERT_NE(nameless.find("\nname = \n"), std::string::npos);
  PresetBar bar(TextEngine::for_thread());
  const auto shown_name = [&] {  // what the bar shows once the status has gone
    rig.state->clear_status();
    bar.sync(*rig.state);
    return bar.shown_text();
  };
  const auto saved_name = [&]() -> std::optional<std::string> {
    for (const EditorKey& key : rig.state->save_state_keys())
      if (key.first == "preset.name") return key.second;
    return std::nullopt;
  };
  // From the import dialog: the file's name comes with its text.
  auto files = std::make_shared<ScriptedFiles>();
  rig.services->preset_io = files;
  files->answers.push_back(preset_io_event::Imported{nameless, "Night Drive.preset"});
  rig.tick();
  EXPECT_EQ(rig.state->status(), "Imported “Night Drive”");
  EXPECT_EQ(shown_name(), "Night Drive");
  EXPECT_EQ(saved_name(), "Night Drive");
  EXPECT_EQ(rig.state->model().value(1), 0.4f);

  // Dropped (read by the window layer's preset I/O): the last part of its path.
  rig.services->preset_io = std::make_shared<NativePresetIo>(std::weak_ptr<ShellWindow>(), nullptr);
  const testing::PrivateAppData scratch;  // a folder of this test's own, removed at its end
  const std::filesystem::path& folder = scratch.dir();
  std::ofstream(folder / "Low Hum.preset", std::ios::binary) << nameless;
  rig.input(input::FilesDropped{{(folder / "Low Hum.preset").string()}, {150, 120}});
  EXPECT_EQ(shown_name(), "Low Hum");
  // A preset with a name of its own keeps it, whatever its file is called.
  std::ofstream(folder / "Low Hum.preset", std::ios::binary | std::ios::trunc)
      << write_preset(Preset{.name = "Gift"}, rig.table);
  rig.input(input::FilesDropped{{(folder / "Low Hum.preset").string()}, {150, 120}});
  EXPECT_EQ(shown_name(), "Gift");
}

TEST(PresetBar, ShowsTheNameWithAnAsteriskOnceChangedAndTheStatusInstead) {
  PresetEditor rig;
  rig.start();
  PresetBar bar(TextEngine::for_thread());
  EXPECT_FALSE(bar.sync(*rig.state));  // a new bar already shows the init sound
  EXPECT_EQ(bar.shown_text(), "Init");
  EXPECT_FALSE(bar.shows_asterisk());
  rig.state->set_param_value(0, 0.3f);
  EXPECT_TRUE(bar.sync(*rig.state));
  EXPECT_EQ(bar.shown_text(), "Init");
  EXPECT_TRUE(bar.shows_asterisk());
  rig.state->set_status("Saved “Init”");
  EXPECT_TRUE(bar.sync(*rig.state));
  EXPECT_EQ(bar.shown_text(), "Saved “Init”");
  EXPECT_FALSE(bar.shows_asterisk());
  EXPECT_EQ(PresetButton::arrow_zone(40.0f), 10.0f);
  EXPECT_EQ(PresetButton::arrow_zone(200.0f), 16.0f);
}

TEST(PresetBar, ALongNameIsCutAtTheArrowAndHoverLightensTheBackground) {
  PresetEditor rig;
  rig.start();
  const DesignRect r{0, 0, 120, 20};
  const auto draw = [&](std::string name, bool hovered) {
    rig.state->preset_status().name = std::move(name);
    PresetBar bar(TextEngine::for_thread());
    bar.sync(*rig.state);
    auto pixmap = raster::Pixmap::create(120, 20);
    DisplayState display;
    display.hovered = hovered;
    bar.paint_in_state(pixmap->as_mut(), r, raster::Transform::identity(), display);
    return std::move(*pixmap);
  };
  const raster::Pixmap long_name = draw("A name far too long to fit in this bar at all", false);
  const raster::Pixmap short_name = draw("I", false);
  for (std::uint32_t x = 120 - 16; x < 120; ++x) {
    for (std::uint32_t y = 0; y < 20; ++y) ASSERT_EQ(long_name.pixel(x, y), short_name.pixel(x, y)) << x << "," << y;
  }
  bool text_drawn = false;
  for (std::uint32_t x = 20; x < 100; ++x) text_drawn |= long_name.pixel(x, 10) != short_name.pixel(x, 10);
  EXPECT_TRUE(text_drawn);

  const raster::Pixmap hovered = draw("I", true);
  const auto plain_fill = short_name.pixel(60, 4), hovered_fill = hovered.pixel(60, 4);
  EXPECT_GT(hovered_fill.r, plain_fill.r);
}

}  // namespace
}  // namespace mosswork
