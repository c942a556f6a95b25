// The faceplate's bindings in the editor: tooltips as a musician reads them, the tuned
// cutoff fader's notes, the rocker's wheel, dimming that still edits, and the layer the
// tabs and random buttons leave for layer-wide actions.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "mosswork/editor/editor_view.h"
#include "product/editor/build_editor.h"
#include "product/editor/tests/product_editor.h"
#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"
#include "product/random/generator.h"

namespace korvo {
namespace {

namespace ev = mosswork::control_event;

// Each helper looks a control up by name; input sends the event through a GUI-origin handle, and
// tooltip gives "(none)" when the control has no tooltip.
struct Editor : ProductEditor {
  void input(std::string_view control, const mosswork::ControlEventKind& e) {
    state->binding(control_id(control)).handle_input(e, state->model().handle(mosswork::Origin::gui));
  }
  std::string tooltip(std::string_view control) {
    return mosswork::tooltip_text(*state, control_id(control)).value_or("(none)");
  }
  mosswork::DisplayState display(std::string_view control) {
    return state->binding(control_id(control)).display(state->model());
  }
};

TEST(FaceplateBindings, BuildWithoutFaultAndTooltipsInTheProductsWords) {
  Editor e;
  ASSERT_FALSE(e.state->build_fault()) << *e.state->build_fault();
  struct Case {
    std::vector<std::pair<std::uint32_t, float>> set;
    const char* control;
    const char* text;
  };
  const std::uint32_t tuned = row(0, ParamId::cutoff_tuned);
  // Glide 0.5 under stack width 3 reads 0.5 * 0.15 * 1000 = 75 ms; a tuned 1000 Hz cutoff reads C4
  // because tuned text is held to C0..C4; layer pan and mixer pan are two controls on one row, so
  // both read L35.
  const Case cases[] = {
      {{}, "cutoff_l1", "L1 Cutoff  1000.00 Hz"},
      {{{tuned, 1.0f}}, "cutoff_l1", "L1 Cutoff  C4"},
      {{{row(0, ParamId::layer_pan), -0.35f}}, "layer_pan_l1", "L1 Layer Pan  L35"},
      {{{row(0, ParamId::layer_pan), -0.35f}}, "mixer_pan_l1", "L1 Layer Pan  L35"},
      {{{row(0, ParamId::portamento_time), 0.5f}, {row(0, ParamId::stack_width), 3.0f}}, "portamento_time_l1",
       "L1 Glide Time  75 ms (stack)"},
      {{{row(0, ParamId::lfo1_rate), 5.0f}, {row(0, ParamId::lfo1_sync), 1.0f}}, "lfo1_rate_l1", "L1 LFO 1 Rate  1/8"},
      {{{row(0, ParamId::delay_time), 0.35f}, {row(0, ParamId::delay_sync), 1.0f}}, "delay_time", "Delay Time  1/2"},
      {{}, "matrix_l1", "Mod Matrix, Layer 1  3 slots active"},
      {{{arp_row(0, 4), 3.0f}}, "arp_rate_l1", "L1 Arp Rate  1/16"},
      {{{379, 60.0f}}, "split_point", "Split Point  C4"},
      {{}, "copy_layer", "Copy Layer 1 onto Layer 2"},
      {{}, "reset_layer", "Reset the layer to the factory sound"},
      {{}, "random_l2", "Random: a new sound on Layer 2; Layer 1 and FX stay"},
  };
  // Each case gets a fresh editor, so values set by an earlier case can't leak into its text.
  for (const Case& c : cases) {
    Editor fresh;
    for (const auto& [p, v] : c.set) fresh.set(p, v);
    EXPECT_EQ(fresh.tooltip(c.control), c.text);
  }
}

TEST(FaceplateBindings, TunedCutoffSnapsToNotesAndShowsItsPosition) {
  Editor e;
  const std::uint32_t cutoff = row(0, ParamId::cutoff);
  e.set(row(0, ParamId::cutoff_tuned), 1.0f);
  e.set(cutoff, 200.0f);
  // 200 Hz is note 55.35, so the position is (55.35 - 12) / 48 = 0.9031.
  EXPECT_NEAR(e.display("cutoff_l1").value, 0.9031f, 0.0001f);
  // Up one semitone, then snap: 56.35 rounds to note 56, 207.65 Hz.
  e.input("cutoff_l1", ev::Wheel{{}, 0.0f, 1.0f});
  EXPECT_NEAR(e.value(cutoff), 207.65f, 0.01f);
  e.set(cutoff, 1000.0f);  // above C4: the fader shows its top, the wheel lands on C4
  EXPECT_EQ(e.display("cutoff_l1").value, 1.0f);
  e.input("cutoff_l1", ev::Wheel{{}, 0.0f, 1.0f});
  EXPECT_NEAR(e.value(cutoff), 261.63f, 0.01f);
  // A drag moves by notes only.
  e.input("cutoff_l1", ev::DragStart{});
  // Five drags of 3 each move down from the top; the value must land on a whole note below C4.
  for (int i = 0; i < 5; ++i) e.input("cutoff_l1", ev::Drag{{}, 0.0f, 3.0f, {}});
  e.input("cutoff_l1", ev::DragEnd{});
  const float note = 12.0f * std::log2(e.value(cutoff) / 440.0f) + 69.0f;
  EXPECT_NEAR(note, std::round(note), 0.001f);
  EXPECT_LT(e.value(cutoff), 261.0f);
  // Untuned, the fader is the plain one.
  e.set(row(0, ParamId::cutoff_tuned), 0.0f);
  e.set(cutoff, 1000.0f);
  e.input("cutoff_l1", ev::Wheel{{}, 0.0f, 1.0f});
  EXPECT_GT(e.value(cutoff), 1000.0f);
}

TEST(FaceplateBindings, RockerWheelPushesOneWayAndDimmedControlsStillEdit) {
  Editor e;
  const std::uint32_t slope = row(0, ParamId::filter_slope);
  e.set(slope, 1.0f);
  // Wheel up pushes the rocker to 0, and a second notch leaves it there.
  e.input("filter_slope_l1", ev::Wheel{{}, 0.0f, 1.0f});
  EXPECT_EQ(e.value(slope), 0.0f);
  e.input("filter_slope_l1", ev::Wheel{{}, 0.0f, 1.0f});
  EXPECT_EQ(e.value(slope), 0.0f);
  e.input("filter_slope_l1", ev::Wheel{{}, 0.0f, -1.0f});
  EXPECT_EQ(e.value(slope), 1.0f);
  EXPECT_EQ(e.display("filter_slope_l1").inactive, 0);
  // Notch mode dims the slope rocker, yet the click that follows still flips it from 1 to 0.
  e.set(row(0, ParamId::filter_mode), 3.0f);  // Notch
  EXPECT_EQ(e.display("filter_slope_l1").inactive, 1);
  e.input("filter_slope_l1", ev::Click{});
  EXPECT_EQ(e.value(slope), 0.0f);
  EXPECT_EQ(e.display("mixer_level_l2").inactive, 1);  // layer 2 is off
  // layer2_on is a LayerSwitch: one click sets row 377 to 1, and the layer 2 mixer level stops
  // being dimmed.
  e.input("layer2_on", ev::Click{});
  EXPECT_EQ(e.value(377), 1.0f);
  EXPECT_EQ(e.display("mixer_level_l2").inactive, 0);
}

TEST(FaceplateBindings, LayerTabsAndRandomButtonsSetTheCurrentLayer) {
  Editor e;
  EXPECT_EQ(*e.current, 0u);
  // main_1 picks layer 2 and main_2 leaves the layer as main_1 set it; main_0 goes back to layer
  // 1.
  e.input("main_1", ev::Press{});
  e.input("main_2", ev::Press{});
  EXPECT_EQ(*e.current, 1u);
  e.input("main_0", ev::Press{});
  EXPECT_EQ(*e.current, 0u);
  // A random button addresses its own layer too.
  e.input("random_l2", ev::Press{});
  EXPECT_EQ(*e.current, 1u);
}

}  // namespace
}  // namespace korvo

namespace korvo {
namespace {

TEST(RandomHooks, ThePatchRebuildsTheLayerLastAddressedAndTheCategoryHookAgrees) {
  Editor e;
  ASSERT_TRUE(e.state->random_generator && e.state->category_for_seed);
  const auto defaults = mosswork::Model::default_values(param_table());
  const std::vector<float> current(e.state->model().values().begin(), e.state->model().values().end());
  e.input("main_1", ev::Press{});
  e.input("main_2", ev::Press{});
  // With layer index 1 current, each seed's patch must equal random_patch for layer 1, keep rows
  // 0..74 as they were, and carry the category category_for_seed names.
  for (std::uint32_t seed : {5u, 838141u, 1234567u}) {
    std::uint64_t rng = mosswork::seed_hash(seed);
    const auto patch = e.state->random_generator(rng, current, defaults);
    // A second rng from the same seed gives random_patch the starting state the hook had.
    std::uint64_t again = mosswork::seed_hash(seed);
    EXPECT_EQ(patch.values, random_patch(1, again, current, defaults).values);
    for (std::uint32_t p = 0; p < 75; ++p) EXPECT_EQ(patch.values[p], current[p]) << p;  // layer 1 stays
    EXPECT_EQ(*patch.category, CATEGORY_NAMES[e.state->category_for_seed(seed)]);
  }
}

}  // namespace
}  // namespace korvo
