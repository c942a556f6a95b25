// Copy layer, reset layer and clear slot change exactly their rows, each undone by one
// undo; the dialogs sit where they should and the reset dialog keeps the layer it opened
// for; the matrix table opens over its layer's slots and its source choice switches an
// idle slot on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <optional>

#include "mosswork/overlays/table.h"
#include "product/editor/build_editor.h"
#include "product/editor/curve_pictures.h"
#include "product/editor/layer_actions.h"
#include "product/editor/matrix_view.h"
#include "product/editor/tests/product_editor.h"
#include "product/faceplate/control_table.h"
#include "product/params/param_table.h"

namespace korvo {
namespace {

using mosswork::Origin;

struct Editor : ProductEditor {
  // values snapshots every row, so a whole state can be compared after undo.
  std::vector<float> values() { return {model().values().begin(), model().values().end()}; }
  // Runs a panel's action as Enter would.
  void confirm(mosswork::ControlId control) {
    // The control's factory builds the panel, and an Enter key event runs its action.
    auto dialog = (*state->panel_factory(control))(*state, control);
    dialog->event(mosswork::input::Key{mosswork::key::ENTER, {}, true}, *state);
  }
};

TEST(LayerActions, CopyCarriesLayerOneKeepsLevelMutePanAndUndoesInOneStep) {
  Editor e;
  // Index i of the two lists pairs a layer-1 row with its layer-2 counterpart, which the
  // comparison below relies on.
  const auto l1 = layer_params(0), l2 = layer_params(1);
  e.set(row(0, ParamId::cutoff), 321.0f);
  e.set(matrix_row(0, 9, 0), 1.0f);
  e.set(arp_row(0, 6), 0.4f);
  e.set(row(0, ParamId::layer_detune), -20.0f);
  e.set(row(0, ParamId::layer_pan), -0.5f);
  e.set(row(1, ParamId::layer_level), 0.3f);
  const auto before = e.values();
  // Control 4's panel is the copy confirmation; its top-left corner sits at (400, 256).
  auto dialog = (*e.state->panel_factory(4))(*e.state, 4);
  EXPECT_EQ(dialog->rect().x, 400.0f);
  EXPECT_EQ(dialog->rect().y, 256.0f);
  e.confirm(4);
  // Layer 2's level, mute and pan survive the copy and detune is checked apart, so the loop
  // compares every other row with layer 1.
  const std::uint32_t kept[] = {row(1, ParamId::layer_level), row(1, ParamId::layer_mute), row(1, ParamId::layer_pan)};
  for (std::size_t i = 0; i < l1.size(); ++i) {
    if (l2[i] == row(1, ParamId::layer_detune) || std::find(std::begin(kept), std::end(kept), l2[i]) != std::end(kept))
      continue;
    EXPECT_EQ(e.value(l2[i]), e.value(l1[i])) << l2[i];
  }
  // Level keeps the 0.3 set before the copy, pan its earlier value, and detune becomes 6, not
  // layer 1's -20.
  EXPECT_EQ(e.value(row(1, ParamId::layer_level)), 0.3f);
  EXPECT_EQ(e.value(row(1, ParamId::layer_pan)), before[row(1, ParamId::layer_pan)]);
  EXPECT_EQ(e.value(row(1, ParamId::layer_detune)), 6.0f);
  // Row 377, the one the layer2_on switch toggles, is 1 after the copy.
  EXPECT_EQ(e.value(377), 1.0f);
  for (std::uint32_t p = 0; p < 75; ++p) EXPECT_EQ(e.value(p), before[p]);  // layer 1 untouched
  // One undo reverts the whole copy.
  ASSERT_TRUE(e.state->undo());
  EXPECT_EQ(e.values(), before);
}

TEST(LayerActions, ResetFromTheMixerPageResetsTheLayerLastAddressed) {
  Editor e;
  const auto defaults = mosswork::Model::default_values(param_table());
  const std::uint32_t main_1 = control_id("main_1");
  // Pressing main_1 makes layer 2 current; the page change after it must not move that choice.
  e.state->binding(main_1).handle_input(mosswork::control_event::Press{}, e.gui());
  EXPECT_EQ(*e.current, 1u);
  ASSERT_TRUE(e.state->set_page(0, 2));
  // Rows of both layers, the split point at 379 and a reverb row go to their maxima, so a reset
  // touching the wrong rows shows.
  for (std::uint32_t p : {row(0, ParamId::cutoff), row(1, ParamId::cutoff), matrix_row(1, 0, 0), arp_row(1, 0), 379u,
                          row(0, ParamId::reverb_mix)})
    e.set(p, e.model().table()[p].max);
  // Slots 3..15 of layer 2 are switched on, against defaults where only slots 0..2 are.
  for (std::uint32_t s = 3; s < 16; ++s) e.set(matrix_row(1, s, 0), 1.0f);
  const auto before = e.values();
  // Control 5 is the reset; it acts on layer 2 though another page is showing.
  e.confirm(5);
  for (std::uint32_t p : layer_params(1)) EXPECT_EQ(e.value(p), defaults[p]) << p;
  // Slot switches return to their defaults: on for 0..2, off for the rest.
  for (std::uint32_t s = 0; s < 16; ++s) EXPECT_EQ(e.value(matrix_row(1, s, 0)), s < 3 ? 1.0f : 0.0f);
  for (std::uint32_t p : {row(0, ParamId::cutoff), 379u, row(0, ParamId::reverb_mix), 377u})
    EXPECT_EQ(e.value(p), before[p]) << p;
  ASSERT_TRUE(e.state->undo());
  EXPECT_EQ(e.values(), before);
}

TEST(LayerActions, ClearingASlotZeroesItsFieldsAndDepthInOneUndoStep) {
  Editor e;
  const std::uint32_t depth = row(1, ParamId::matrix_slot3_depth);
  // Rows 299..304 are the fields clear_matrix_slot(1, 3) must zero; each gets 2.0 so the clear
  // shows.
  for (std::uint32_t f = 0; f < 6; ++f) e.set(299 + f, 2.0f);
  e.set(depth, -0.7f);
  const auto before = e.values();
  clear_matrix_slot(e.gui(), 1, 3);
  for (std::uint32_t p = 299; p <= 304; ++p) EXPECT_EQ(e.value(p), 0.0f);
  EXPECT_EQ(e.value(depth), 0.0f);
  // Exactly seven rows change, the six fields and the depth, so nothing else is touched.
  auto changed = 0;
  for (std::size_t p = 0; p < before.size(); ++p) changed += before[p] != e.value(static_cast<std::uint32_t>(p));
  EXPECT_EQ(changed, 7);
  ASSERT_TRUE(e.state->undo());
  EXPECT_EQ(e.values(), before);
}

TEST(MatrixView, OpensOverItsLayersSlotsAtItsPlace) {
  Editor e;
  auto table = open_matrix(1, *e.state);
  const auto r = table->rect();
  // The table opens at (158, 161), 744 wide and 342 high.
  EXPECT_EQ((std::array{r.x, r.y, r.width, r.height}), (std::array{158.0f, 161.0f, 744.0f, 342.0f}));
  ASSERT_EQ(table->rows().size(), 16u);
  std::set<std::uint32_t> shown;
  for (const auto& row : table->rows())
    for (const auto& cell : row.cells)
      if (auto p = mosswork::cell_param(cell)) shown.insert(*p);
  // Rows 281..376 are 16 slots of 6 fields each; with 16 depth rows the table shows 96 + 16 = 112
  // params.
  for (std::uint32_t p = 281; p <= 376; ++p) EXPECT_TRUE(shown.contains(p)) << p;
  EXPECT_TRUE(shown.contains(row(1, ParamId::matrix_slot0_depth)));
  EXPECT_EQ(shown.size(), 96u + 16u);
  // A short page area shows fewer rows, at least one.
  EXPECT_EQ(matrix_rows_that_fit({10, 88, 1040, 200}), 8u);
  EXPECT_EQ(matrix_rows_that_fit({10, 88, 1040, 10}), 1u);
}

TEST(MatrixView, AFirstSourceSwitchesAnIdleSlotOnAsOneUndoStep) {
  Editor e;
  const std::uint32_t on = matrix_row(1, 3, 0), source = on + 1, dest = on + 2;
  EXPECT_TRUE(matrix_row_inactive(1, 3, e.model()));
  const auto before = e.values();
  // The source assignment runs as one edit and switches the slot on, yet the slot stays inactive
  // until it has a destination.
  e.state->edit_param(source, 1.0f, [](mosswork::ModelHandle m, float c) { assign_matrix_source(m, 1, 3, c); });
  EXPECT_EQ(e.value(source), 1.0f);
  EXPECT_EQ(e.value(on), 1.0f);
  EXPECT_TRUE(matrix_row_inactive(1, 3, e.model()));  // still no destination
  e.set(dest, 4.0f);
  EXPECT_FALSE(matrix_row_inactive(1, 3, e.model()));
  // Two undos: one for the destination, one for source and switch together.
  ASSERT_TRUE(e.state->undo());
  ASSERT_TRUE(e.state->undo());
  EXPECT_EQ(e.values(), before);
  // A slot with a source keeps its switch, whatever the new source.
  e.set(source, 2.0f);
  assign_matrix_source(e.gui(), 1, 3, 5.0f);
  EXPECT_EQ(e.value(on), 0.0f);
  e.set(on, 1.0f);
  assign_matrix_source(e.gui(), 1, 3, 0.0f);
  EXPECT_EQ(e.value(on), 1.0f);
}

TEST(CurvePictures, ShapesBandsAndText) {
  // Polyline text starts at the bottom-left corner with one decimal per coordinate.
  EXPECT_TRUE(curve_polyline(0).starts_with("0.0,100.0 1.0,99.0 2.1,97.9 "));
  const auto pictures = curve_polylines();
  ASSERT_EQ(pictures.size(), 12u);
  auto at = [&](std::size_t c, std::size_t i) { return pictures[c].points[i]; };
  // Each of the 12 pictures has 97 points ending at x = 100; pictures 3..5 start at x = 50, the
  // rest at 0.
  for (std::size_t c = 0; c < 12; ++c) {
    ASSERT_EQ(pictures[c].points.size(), 97u);
    EXPECT_EQ(at(c, 0).first, c / 3 == 1 ? 50.0f : 0.0f);
    EXPECT_EQ(at(c, 96).first, 100.0f);
  }
  // Picture 0 is a straight diagonal through (50, 50) to (100, 0), y growing downward.
  EXPECT_EQ(at(0, 48), (CurvePoint{50.0f, 50.0f}));
  EXPECT_EQ(at(0, 96), (CurvePoint{100.0f, 0.0f}));
  EXPECT_EQ(at(6, 0), (CurvePoint{0.0f, 0.0f}));  // Abs: a V with its tip at the centre
  EXPECT_EQ(at(6, 48), (CurvePoint{50.0f, 50.0f}));
  EXPECT_EQ(at(3, 0), (CurvePoint{50.0f, 100.0f}));  // Bipolar: the right half only
  EXPECT_EQ(pictures[3].x_min, 50.0f);
  EXPECT_EQ(pictures[3].x_w, 50.0f);
  EXPECT_EQ(at(9, 0), (CurvePoint{0.0f, 50.0f}));  // Unipolar
  EXPECT_EQ(at(9, 48), (CurvePoint{50.0f, 25.0f}));
  // Log rises steeply through the centre, Exp is flat there.
  EXPECT_LT(at(2, 50).second, at(0, 50).second - 5.0f);
  EXPECT_GT(at(1, 50).second, at(0, 50).second);
  // The parser keeps the well-formed pairs and skips the token x.
  EXPECT_EQ(parse_curve_points("1.5,2 x 3,4.5"), (std::vector<CurvePoint>{{1.5f, 2.0f}, {3.0f, 4.5f}}));

  auto made = mosswork::raster::Pixmap::create(40, 30);
  ASSERT_TRUE(made);
  auto& pixmap = *made;
  const auto transform = mosswork::raster::Transform::identity();
  // Index 12 is past the 12 pictures, so nothing is drawn and every pixel stays transparent.
  draw_curve_cell(pixmap.as_mut(), {2, 2, 21, 14}, 12, 0xffffffff, transform, pictures);
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 40; ++x) ASSERT_EQ(pixmap.pixel(x, y).a, 0);
  // Picture 0 draws its diagonal inside the 21 by 14 box at (2, 2).
  draw_curve_cell(pixmap.as_mut(), {2, 2, 21, 14}, 0, 0xffffffff, transform, pictures);
  EXPECT_GT(pixmap.pixel(12, 9).a, 100);  // on the diagonal
  EXPECT_EQ(pixmap.pixel(30, 20).a, 0);   // outside the box
}

}  // namespace
}  // namespace korvo
