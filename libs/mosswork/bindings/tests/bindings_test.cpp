/*
 * Tests the parameter and command bindings through a Rig that puts controls on a faceplate, pairs
 * each control with one binding by index, binds them all against a five-row parameter table and
 * sends events to one binding at a time through a GUI-origin model handle. The checks cover the
 * exact refusal text of bind_all, the drag and wheel arithmetic of knobs and faders, reset by
 * double click, radio and toggle clicks, and the commands queued by preset, tab, action and panel
 * bindings. Model effects are read back through values, undo counts, the event log and the queued
 * commands.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mosswork/bindings/command_bindings.h"
#include "mosswork/bindings/control_names.h"
#include "mosswork/bindings/param_bindings.h"
#include "mosswork/bindings/testing/controls.h"

namespace mosswork {
namespace {

// Rows: 0 continuous 0..1, 1 stepped with five labels, 2 toggle, 3 bipolar -1..1,
// 4 stepped with three labels.
std::vector<ParamSpec> table() {
  // The rows are default-constructed, so any field not set below keeps the ParamSpec default.
  std::vector<ParamSpec> rows(5);
  rows[0].name = "Cutoff";
  rows[1].kind = ParamKind::stepped;
  rows[1].labels = {"a", "b", "c", "d", "e"};
  // A max of 4 gives positions 0 to 4, one per label; the stepped knob test expects 5 steps from
  // this row.
  rows[1].max = 4.0f;
  rows[1].name = "Wave";
  rows[2].kind = ParamKind::toggle;
  rows[2].name = "Sync";
  rows[3].taper = Taper::bipolar_linear;
  rows[3].min = -1.0f;
  rows[3].name = "Pan";
  rows[4].kind = ParamKind::stepped;
  rows[4].labels = {"LP", "HP", "BP"};
  rows[4].max = 2.0f;
  rows[4].name = "Mode";
  // Each id equals its row index, which is the number a binding's param refers to.
  for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i].id = i;
  return rows;
}

using testing::make_control;

// rows is declared before model on purpose: members are initialised in declaration order, and
// model{rows} reads rows.
struct Rig {
  std::vector<ParamSpec> rows = table();
  Faceplate faceplate;
  Bindings bindings;
  Model model{rows};

  void add(Control c, std::unique_ptr<Binding> b) {
    // A control's id is its index in both faceplate.controls and bindings, so send(id) reaches
    // that control's binding; add keeps the two vectors in step.
    c.id = static_cast<ControlId>(faceplate.controls.size());
    faceplate.controls.push_back(std::move(c));
    bindings.push_back(std::move(b));
  }
  std::expected<void, std::string> bind() { return bind_all(bindings, rows, faceplate); }
  // Every send makes a fresh handle with Origin::gui.
  void send(ControlId id, const ControlEventKind& e) { bindings[id]->handle_input(e, model.handle(Origin::gui)); }
  std::vector<ModelEvent> log() {
    // The cursor starts at 0 each call, so log returns every event since the model was made, and
    // two calls in a row return the same events.
    LogCursor c = 0;
    const EventRuns runs = model.events_since(c);
    std::vector<ModelEvent> out;
    for (std::size_t i = 0; i < runs.size(); ++i) out.push_back(runs[i]);
    return out;
  }
};

// Radio labels are kind.group.position; other kinds are kind.identifier.
TEST(ControlNames, LabelsKindNamesAndCursors) {
  EXPECT_EQ(control_label(make_control(ControlKindCode::radio, "filter_mode_l1_2", {}, "filter_mode_l1", 2)),
            "radio.filter_mode_l1.2");
  EXPECT_EQ(control_label(make_control(ControlKindCode::fader, "cutoff_l1")), "fader.cutoff_l1");
  EXPECT_EQ(control_label(make_control(ControlKindCode::action, "save_as")), "action.save_as");
  EXPECT_EQ(default_cursor(ControlKindCode::selector), CursorKind::resize_vertical);
  EXPECT_EQ(default_cursor(ControlKindCode::tab), CursorKind::hand);
  EXPECT_EQ(default_cursor(ControlKindCode::canvas), CursorKind::arrow);
}

// binding is a factory, so each case builds a fresh binding for its own Rig.
struct BindCase {
  const char* what;
  ControlKindCode kind;
  std::function<std::unique_ptr<Binding>()> binding;
  const char* message;  // after 'control "{label}" '
};

TEST(BindAll, EveryRefusalNamesTheControlAndTheBindingInItsOwnWords) {
  const std::vector<BindCase> cases{
      {"knob on a fader", ControlKindCode::fader, [] { return std::make_unique<ParamKnob>(0); },
       "is a fader but is bound with ParamKnob, which drives knobs. Use the fader's own binding"},
      {"param out of range", ControlKindCode::knob, [] { return std::make_unique<ParamKnob>(5); },
       "is bound to param 5 but the param table has only 5 entries"},
      {"knob on a toggle param", ControlKindCode::knob, [] { return std::make_unique<ParamKnob>(2); },
       "uses ParamKnob on param \"Sync\", which is discrete (a toggle). ParamKnob needs a continuous param; use a "
       "selector, toggle or radio control for discrete ones"},
      {"fader on a toggle param", ControlKindCode::fader, [] { return std::make_unique<ParamFader>(2); },
       "uses ParamFader on param \"Sync\", which is discrete (a toggle). ParamFader needs a continuous param; use a "
       "selector, toggle or radio control for discrete ones"},
      {"unbound knob", ControlKindCode::knob, [] { return std::make_unique<Unbound>(); },
       "is a knob but is bound with Unbound, which binds only display controls (scope, meter, canvas). Use the "
       "knob's own binding"},
      {"tab binding on a button", ControlKindCode::button, [] { return std::make_unique<TabButton>(); },
       "is a button but is bound with TabButton, which drives tabs. Use the button's own binding"},
      {"radio binding on a toggle", ControlKindCode::toggle, [] { return std::make_unique<ParamRadio>(4); },
       "is a toggle but is bound with ParamRadio, which drives radio buttons (radio.<group>.<position>). Use the "
       "toggle's own binding"},
      {"panel on a knob", ControlKindCode::knob, [] { return std::make_unique<PanelButton>(); },
       "is a knob but is bound with PanelButton, which opens a panel from a button or action. Make it "
       "button.<name> or action.<name>"},
      {"toggle binding on a knob", ControlKindCode::knob, [] { return std::make_unique<ParamToggle>(2); },
       "is a knob but is bound with ParamToggle, which drives toggles and buttons. Use the knob's own binding"},
      {"toggle binding on a stepped param", ControlKindCode::toggle, [] { return std::make_unique<ParamToggle>(1); },
       "uses ParamToggle on param \"Wave\", which is not a toggle. Make it ParamSpec::toggle(..)"},
      {"preset button on an action", ControlKindCode::action, [] { return std::make_unique<PresetButton>(); },
       "is a action but is bound with PresetButton, which drives presets. Use the action's own binding"},
      {"preset command on a button", ControlKindCode::button,
       [] { return std::make_unique<PresetCommand>(PresetAction::save); },
       "is a button but is bound with PresetCommand, which drives actions. Use the button's own binding"},
  };
  for (const BindCase& c : cases) {
    Rig rig;
    // A valid knob sits at index 0 first, so the refusal must name the second control, "x", not
    // the first.
    rig.add(make_control(ControlKindCode::knob, "fine"), std::make_unique<ParamKnob>(0));
    rig.add(make_control(c.kind, "x"), c.binding());
    const auto bound = rig.bind();
    ASSERT_FALSE(bound) << c.what;
    // The whole message is the control's label in quotes followed by the case's own wording.
    EXPECT_EQ(bound.error(), "control \"" + std::string(kind_name(c.kind)) + ".x\" " + c.message) << c.what;
  }
}

TEST(BindAll, RadioGroupsSkinsAndCountsAreChecked) {
  Rig radios;
  radios.add(make_control(ControlKindCode::radio, "m0", {}, "mode", 0), std::make_unique<ParamRadio>(0));
  // Param 0 is continuous, so a radio bound to it is refused before any group size check.
  EXPECT_EQ(radios.bind().error(),
            "control \"radio.mode.0\" uses ParamRadio on param \"Cutoff\", which is not stepped. Make it "
            "ParamSpec::stepped(..) with one label per button of group \"mode\"");

  Rig two;
  two.add(make_control(ControlKindCode::radio, "m0", {}, "mode", 0), std::make_unique<ParamRadio>(4));
  two.add(make_control(ControlKindCode::radio, "m1", {}, "mode", 1), std::make_unique<ParamRadio>(4));
  // Two buttons in group "mode" against the three labels of row 4 is refused, naming the first
  // button of the group.
  EXPECT_EQ(two.bind().error(),
            "control \"radio.mode.0\" is in radio group \"mode\", which has 2 buttons, but param \"Mode\" has 3 "
            "positions. Give the param one label per button");

  // Three frames on the skin mark a three-way switch, which ParamToggle refuses even though param
  // 2 is a toggle.
  Skin three{"switch3", std::vector<SkinFrame>(3), 270.0f, 0.0f};
  Rig skinned;
  Control sw = make_control(ControlKindCode::toggle, "sync");
  sw.skin = &three;
  skinned.add(sw, std::make_unique<ParamToggle>(2));
  EXPECT_EQ(skinned.bind().error(),
            "control \"toggle.sync\" has skin \"switch3\" of 3 frames, a 3-way switch, but is bound with ParamToggle, "
            "which flips between two. Bind it with ParamSelector to a stepped param");

  Rig short_list;
  short_list.add(make_control(ControlKindCode::knob, "a"), std::make_unique<ParamKnob>(0));
  short_list.add(make_control(ControlKindCode::knob, "b"), std::make_unique<ParamKnob>(0));
  // Dropping the last binding leaves two controls and one binding, so the count check fails before
  // any control is looked at.
  short_list.bindings.pop_back();
  EXPECT_EQ(short_list.bind().error(), "one binding per control is required");

  Rig last_row;  // one below the count is a parameter
  last_row.add(make_control(ControlKindCode::knob, "a"), std::make_unique<ParamKnob>(4));
  EXPECT_TRUE(last_row.bind());
}

// Four drags of -50 px make 200 px upward, which takes the value from 0 to 1 in one gesture and
// one undo step. With Shift, 1000 px down times 0.1 is 100 px, half the range, so 1 becomes 0.5.
TEST(ParamKnob, DragCoversTheRangeInTwoHundredPixelsAndShiftIsTenTimesFiner) {
  Rig rig;
  rig.rows[0].default_value = 0.0f;
  rig.add(make_control(ControlKindCode::knob, "cut"), std::make_unique<ParamKnob>(0));
  ASSERT_TRUE(rig.bind());
  rig.send(0, control_event::DragStart{});
  for (int i = 0; i < 4; ++i) rig.send(0, control_event::Drag{{}, 0.0f, -50.0f, {}});
  rig.send(0, control_event::DragEnd{});
  EXPECT_FLOAT_EQ(rig.model.value(0), 1.0f);
  EXPECT_EQ(rig.log().front().kind, ModelEventKind::gesture_begin);
  EXPECT_EQ(rig.log().back().kind, ModelEventKind::gesture_end);
  EXPECT_EQ(rig.model.undo_count(), 1u);

  rig.send(0, control_event::DragStart{});
  Modifiers shift;
  shift.shift = true;
  rig.send(0, control_event::Drag{shift, 0.0f, 1000.0f, {}});
  rig.send(0, control_event::DragEnd{});
  EXPECT_NEAR(rig.model.value(0), 0.5f, 1e-6f);

  // A click count of 2 resets to the default of 0 set above.
  rig.send(0, control_event::Click{{}, 2});  // double click: back to the default
  EXPECT_EQ(rig.model.value(0), 0.0f);
}

// The stepped knob starts at 0; a wheel of 0 lines records nothing, and 0.25 lines still moves one
// whole position. The drag then adds 30 px to the unrounded value: 0.25 + 30/200 = 0.4 of the
// range, 1.6 positions, which lands on 2.
TEST(ParamKnob, SteppedWheelMovesOnePositionAndSmallDragsAddUp) {
  Rig rig;
  rig.add(make_control(ControlKindCode::knob, "wave"), std::make_unique<ParamKnob>(1));
  ASSERT_TRUE(rig.bind());
  EXPECT_EQ(rig.bindings[0]->display(rig.model).steps, 5);
  rig.send(0, control_event::Wheel{{}, 0.0f, 0.0f});
  EXPECT_TRUE(rig.log().empty());
  rig.send(0, control_event::Wheel{{}, 0.0f, 0.25f});
  EXPECT_EQ(rig.model.value(1), 1.0f);
  rig.send(0, control_event::DragStart{});
  for (int i = 0; i < 30; ++i) rig.send(0, control_event::Drag{{}, 0.0f, -1.0f, {}});  // 30 px of 50 per step
  rig.send(0, control_event::DragEnd{});
  EXPECT_EQ(rig.model.value(1), 2.0f);
}

TEST(ParamKnob, OnlyTheBipolarLinearTaperDrawsFromTheMiddle) {
  Rig rig;
  rig.add(make_control(ControlKindCode::knob, "pan"), std::make_unique<ParamKnob>(3));
  rig.add(make_control(ControlKindCode::knob, "cut"), std::make_unique<ParamKnob>(0));
  ASSERT_TRUE(rig.bind());
  // The bipolar row draws from 0.5; the plain 0..1 row draws from 0.
  EXPECT_EQ(rig.bindings[0]->display(rig.model).origin, 0.5f);
  EXPECT_EQ(rig.bindings[1]->display(rig.model).origin, 0.0f);
}

TEST(ParamFader, PressOnTheCapKeepsTheValueAndAPressBesideItJumpsOnClick) {
  Rig rig;
  rig.rows[0].default_value = 0.0f;
  rig.add(make_control(ControlKindCode::fader, "lvl", {0, 0, 18, 82}), std::make_unique<ParamFader>(0));
  ASSERT_TRUE(rig.bind());
  // Cap 10.8 long, travel 71.2; at value 0 the cap spans y 71.2 to 82.
  rig.send(0, control_event::Press{{}, {9, 75}, {}});
  rig.send(0, control_event::Click{{}, 1});
  EXPECT_TRUE(rig.log().empty());
  // The cap is 5.4 either side of its centre, so a press at 5.4 + 71.2 * 0.25 puts the centre a
  // quarter of the travel from the top, which is value 0.75.
  rig.send(0, control_event::Press{{}, {9, 5.4f + 71.2f * 0.25f}, {}});
  rig.send(0, control_event::Click{{}, 1});
  EXPECT_NEAR(rig.model.value(0), 0.75f, 1e-5f);
  EXPECT_EQ(rig.log().size(), 3u);  // one gesture: begin, value, end
  // A drag of the cap by half its travel moves the value by half the range.
  rig.send(0, control_event::Press{{}, {9, 30}, {}});
  rig.send(0, control_event::DragStart{});
  rig.send(0, control_event::Drag{{}, 0.0f, 35.6f, {}});
  rig.send(0, control_event::DragEnd{});
  EXPECT_NEAR(rig.model.value(0), 0.25f, 1e-5f);
}

// Three radio buttons share row 4 and a toggle is bound to row 2.
TEST(ParamRadioAndToggle, TheLitButtonRecordsNothingAndAToggleFlipsPerClick) {
  Rig rig;
  for (std::uint16_t i = 0; i < 3; ++i)
    rig.add(make_control(ControlKindCode::radio, "m" + std::to_string(i), {}, "mode", i), std::make_unique<ParamRadio>(4));
  rig.add(make_control(ControlKindCode::toggle, "sync"), std::make_unique<ParamToggle>(2));
  ASSERT_TRUE(rig.bind());
  // Clicking the lit button leaves the log empty.
  rig.send(0, control_event::Click{{}, 1});  // already 0
  EXPECT_TRUE(rig.log().empty());
  rig.send(2, control_event::Click{{}, 1});
  EXPECT_EQ(rig.model.value(4), 2.0f);
  // The lit button displays 1 and the others 0.
  EXPECT_EQ(rig.bindings[2]->display(rig.model).value, 1.0f);
  EXPECT_EQ(rig.bindings[0]->display(rig.model).value, 0.0f);
  rig.send(3, control_event::Click{{}, 1});
  // A toggle flips on a double click too, so two clicks return it to 0; the three undo steps are
  // the radio choice and the two flips.
  rig.send(3, control_event::Click{{}, 2});
  EXPECT_EQ(rig.model.value(2), 0.0f);
  EXPECT_EQ(rig.model.undo_count(), 3u);
}

TEST(CommandBindings, QueueTheirCommandsWithUnusedFieldsZero) {
  Rig rig;
  // The preset button is 200 wide from x 10; the three clicks below land near its left end, in its
  // middle and near its right end.
  rig.add(make_control(ControlKindCode::preset, "program", {10, 0, 200, 24}), std::make_unique<PresetButton>());
  rig.add(make_control(ControlKindCode::tab, "t1", {}, "main", 1), std::make_unique<TabButton>());
  rig.add(make_control(ControlKindCode::action, "save"), std::make_unique<PresetCommand>(PresetAction::save_as));
  rig.add(make_control(ControlKindCode::button, "copy"), std::make_unique<PanelButton>());
  ASSERT_TRUE(rig.bind());
  const auto click_at = [&](float x) {
    rig.send(0, control_event::Press{{}, {x, 10}, {}});
    rig.send(0, control_event::Click{{}, 1});
  };
  click_at(10 + 15.9f);
  click_at(10 + 100);
  click_at(10 + 200 - 16);
  // The tab binding is sent only a press, and still queues its command.
  rig.send(1, control_event::Press{{}, {}, {}});
  rig.send(2, control_event::Click{{}, 1});
  rig.send(3, control_event::Click{{}, 1});
  // The six commands are expected in the order of the six interactions above.
  const std::vector<EditorEvent> expected{{4, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0},
                                          {3, 0, 1, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {2, 0, 3, 0, 0, 0}};
  EXPECT_EQ(rig.model.take_commands(), expected);
  EXPECT_EQ(PresetButton::zone_at({0, 0, 40, 24}, 9.9f), PresetButton::Zone::previous);
  EXPECT_EQ(PresetButton::zone_at({0, 0, 40, 24}, 30.0f), PresetButton::Zone::next);
  // The save-as tooltip ends in an ellipsis character.
  EXPECT_EQ(rig.bindings[2]->tooltip(rig.model), "Save preset as\u2026");
}

}  // namespace
}  // namespace mosswork
