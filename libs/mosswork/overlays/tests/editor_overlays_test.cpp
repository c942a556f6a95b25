// The overlays inside a real editor view: what the host receives and what is drawn.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mosswork/bindings/param_bindings.h"
#include "mosswork/overlays/confirm_dialog.h"
#include "mosswork/overlays/dropdown.h"
#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/overlays/table.h"
#include "mosswork/widgets/theme.h"
#include "raster/png.h"
#include "raster/testing/fixtures.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;

// With MOSSWORK_OVERLAY_SNAPSHOTS set to a folder, frames are written there as PNG to look at.
void save_snapshot(const raster::Pixmap& frame, const std::string& name) {
  // The variable is read on every call; when it is unset nothing is encoded or written, so a
  // normal run leaves no files behind.
  const char* folder = std::getenv("MOSSWORK_OVERLAY_SNAPSHOTS");
  if (folder == nullptr) return;
  auto png = raster::encode_png(frame.as_ref());
  // ASSERT_TRUE inside a void helper records the failure and returns from the helper only, so a
  // failed encode skips the write but the calling test keeps going.
  ASSERT_TRUE(png);
  // The unnamed stream is written and closed within this one statement; each snapshot name becomes
  // a file name with ".png" added.
  std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

// Every test starts with an open view holding one knob named "cut" at (20, 20), 40 by 40, bound to
// parameter 0. The host lines produced while building and opening are drained here, so later exact
// comparisons of host_lines() see only the test's own traffic.
struct ViewTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  void SetUp() override {
    rig.add(make_control(ControlKindCode::knob, "cut", {20, 20, 40, 40}), std::make_unique<ParamKnob>(0));
    ASSERT_TRUE(rig.build());
    ASSERT_TRUE(rig.open());
    rig.host_lines();
  }
  // damage_all() comes before paint so the whole frame is drawn into the blank pixmap, not just
  // whatever damage is still pending.
  raster::Pixmap frame() {
    const auto [w, h] = rig.view->compositor().frame_size();
    auto pixmap = raster::testing::blank(w, h);
    rig.view->compositor().damage_all();
    rig.view->paint(*rig.state, pixmap.as_mut());
    return pixmap;
  }
  // Two rows: Cutoff (parameter 0) and Pan (parameter 4). The columns total 240 inside a 250-wide
  // rect at (100, 100), so the Value column spans x 180 to 340.
  std::unique_ptr<Table> table() {
    std::vector<Row> rows;
    rows.push_back({{cell::Text{"Cutoff"}, cell::Value{0}}, {}, {}, {}});
    rows.push_back({{cell::Text{"Pan"}, cell::Value{4}}, {}, {}, {}});
    return std::make_unique<Table>(DesignRect{100, 100, 250, 100},
                                   std::vector<Column>{{"Name", 80}, {"Value", 160}}, std::move(rows), *rig.state);
  }
};

// (40, 40) lies inside the knob (x and y 20 to 60). A single 100 tick does not show the tooltip,
// but thirty more default ticks do.
TEST_F(ViewTest, ATooltipAppearsAfterTheRestAndGoesWhenThePointerMoves) {
  rig.move(40, 40);
  rig.tick(100);
  EXPECT_FALSE(rig.view->compositor().has_top_overlay());
  for (int i = 0; i < 30; ++i) rig.tick();
  ASSERT_TRUE(rig.view->compositor().has_top_overlay());
  EXPECT_EQ(rig.view->tooltip(), "Cutoff  " + rig.table[0].format_value(rig.state->model().value(0)));
  const raster::Pixmap shown = frame();
  save_snapshot(shown, "tooltip");
  // The tooltip panel colour is r 24, b 27, the same panel colour the zoom test expects from every
  // overlay.
  const auto px = shown.pixel(40, 66);  // inside the box, 4 px under the knob, left of the text
  EXPECT_EQ(px.r, 24);
  EXPECT_EQ(px.b, 27);
  // A one-pixel move is enough to remove the tooltip at once, with no tick in between.
  rig.move(41, 41);
  EXPECT_FALSE(rig.view->compositor().has_top_overlay());
}

// The dropdown opens at y 62, 2 below the knob's bottom edge at 60. The centre of option 3 is top
// + 3 inset + three 18-high rows + half a row: 62 + 3 + 54 + 9 = 128. Pressing and releasing on
// that row chooses it, which reaches the host as one begin/value/end gesture on parameter 3.
TEST_F(ViewTest, ADropdownChosenWithThePointerIsOneGesture) {
  rig.view->show_overlay(*rig.state, open_dropdown(*rig.state, 0, 3, 1.0f));
  const DesignRect r = rig.view->overlays().back()->try_borrow().value()->get()->rect();
  EXPECT_EQ(r.y, 62.0f);  // under the knob
  const float row3 = r.y + 3 + 18 * 3 + 9;
  rig.move(r.x + 20, row3);
  rig.press(r.x + 20, row3);
  rig.release(r.x + 20, row3);
  EXPECT_EQ(rig.view->overlay_count(), 0u);
  EXPECT_EQ(rig.host_lines(), (std::vector<std::string>{"begin 3", "value 3 3.000000", "end 3"}));
}

// The loop runs once with Escape and once with a press outside, each time on a fresh table. (200,
// 131) is Cutoff's value cell: x 200 falls in the Value column, and y 131 = 100 + 21 header + 10,
// the middle of row 0. The 30-pixel move starts a drag on parameter 0.
TEST_F(ViewTest, ATableDragCancelledByEscapeOrAPressElsewhereEndsItsGesture) {
  for (const bool escape : {true, false}) {
    rig.view->show_overlay(*rig.state, table());
    rig.press(200, 131);
    rig.move(230, 131);
    if (escape)
      rig.key(key::ESCAPE);
    else
      rig.press(5, 5);
    EXPECT_EQ(rig.view->overlay_count(), 0u);
    const auto lines = rig.host_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "begin 0");
    EXPECT_EQ(lines.back(), "end 0");
    EXPECT_FALSE(rig.state->model().any_gesture_open());
  }
}

// The host value changes while the drag is open, then a tick and one more move follow.
// cancel_pointer and destroying the view must still close the gesture exactly once, with "end 0"
// as the last host line.
TEST_F(ViewTest, AWindowClosingMidDragEndsTheGestureEvenAfterAHostChange) {
  rig.view->show_overlay(*rig.state, table());
  rig.press(200, 131);
  rig.move(230, 131);
  rig.state->apply_value(0, 0.9f);  // the host moves the value under the drag
  rig.tick();
  rig.move(240, 131);
  rig.view->cancel_pointer(*rig.state);
  rig.view.reset();
  const auto lines = rig.host_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "end 0");
  EXPECT_FALSE(rig.state->model().any_gesture_open());
}

// frame() is called first so the opening damage is consumed. The expected band is Pan's row 1: x
// 100 + 1, y 100 + 21 + 20 = 141, width 250 − 2, height 20, mapped to pixels at scale 1.
TEST_F(ViewTest, AHostChangeWhileATableIsOpenDamagesOnlyThatRowsBand) {
  rig.view->show_overlay(*rig.state, table());
  frame();
  rig.state->apply_value(4, 0.5f);
  rig.view->refresh(*rig.state);
  rig.view->compositor().prepare_damage();
  const std::vector<PixelRect> expected{to_pixel_rect({101, 141, 248, 20}, 1.0f)};
  EXPECT_EQ(rig.view->compositor().damage_list(), expected);
}

// Each overlay at zoom 1, 1.5 and 2: the panel is where the overlay says.
TEST_F(ViewTest, OverlaysDrawTheirPanelAtEveryZoom) {
  // The overlays are factories because show_overlay takes ownership, so each of the three zooms
  // needs a freshly made overlay.
  std::vector<std::pair<std::string, std::function<std::unique_ptr<Overlay>()>>> overlays;
  overlays.emplace_back("confirm", [] {
    return std::make_unique<ConfirmDialog>(DesignRect{70, 110, 260, 74}, "Copy layer 1 over layer 2?", "Copy",
                                           [](EditorState&) -> Response { return response::Close{}; });
  });
  overlays.emplace_back("save_as", [] {
    auto d = open_save_as_dialog({60, 85, 280, 130}, "Warm Pad", std::string("Pads"), {"Bass", "Pads"}, 400, 300,
                                 [](std::string, std::optional<std::string>, EditorState&) {
                                   // This save callback always refuses. Pressing Enter below
                                   // triggers it, so the refusal message is part of the painted
                                   // frame.
                                   return std::expected<Response, std::string>(std::unexpected("a preset needs a name"));
                                 });
    return d;
  });
  overlays.emplace_back("dropdown", [this] { return open_dropdown(*rig.state, 0, 3, 1.0f); });
  // These values are set once, before any overlay is made, so every overlay draws non-default
  // values. The table in particular shows Cutoff 0.7, Pan −0.4, Sync on and Shape 4.
  rig.state->apply_value(0, 0.7f);
  rig.state->apply_value(4, -0.4f);
  rig.state->apply_value(2, 1.0f);
  rig.state->apply_value(3, 4.0f);
  overlays.emplace_back("table", [this] {
    std::vector<Row> rows;
    rows.push_back({{cell::Text{"Cutoff"}, cell::Value{0}, cell::Choice{3}, cell::Toggle{2}, cell::RowNote{}}, {}, {}, {}});
    // The Pan and Drive rows fill the second and fourth row fields with callbacks, so rows that
    // carry them are painted too.
    rows.push_back({{cell::Text{"Pan"}, cell::Value{4}, cell::Choice{3}, cell::Toggle{1}, cell::RowNote{}},
                    [](const Model&) { return true; }, {}, {}});
    rows.push_back({{cell::Text{"Drive"}, cell::Value{1}, cell::Button{"Clear", {}}, cell::Toggle{2}, cell::RowNote{}},
                    {}, {}, [](const Model&) { return std::optional<std::string>("clash"); }});
    // Nine rows at 20 each need more than the 109 units left under the 21-unit header of a
    // 130-high rect.
    for (int i = 0; i < 6; ++i)
      rows.push_back({{cell::Text{"Slot " + std::to_string(i)}, cell::Value{0}, cell::Choice{3}, cell::Toggle{2},
                       cell::RowNote{}}, {}, {}, {}});
    // The five column widths sum to 70 + 120 + 90 + 30 + 40 = 350, inside a 360-wide rect.
    auto t = std::make_unique<Table>(DesignRect{20, 100, 360, 130},
                                     std::vector<Column>{{"Name", 70}, {"Amount", 120}, {"Shape", 90}, {"On", 30},
                                                         {"", 40}},
                                     std::move(rows), *rig.state);
    t->show_close = true;
    return t;
  });
  for (auto& [name, make] : overlays) {
    for (const float zoom : {1.0f, 1.5f, 2.0f}) {
      rig.view->set_scale(zoom);
      rig.view->show_overlay(*rig.state, make());
      if (name == "save_as") rig.key(key::ENTER);  // shows the refusal
      const DesignRect r = rig.view->overlays().back()->try_borrow().value()->get()->rect();
      const raster::Pixmap shot = frame();
      // The sample point is 4 design units in from the left edge and 4 up from the bottom, scaled
      // to device pixels. For example, the confirm dialog at zoom 1.5 is sampled at (74 × 1.5, 180
      // × 1.5) = (111, 270).
      const auto px = shot.pixel(static_cast<std::uint32_t>((r.x + 4) * zoom), static_cast<std::uint32_t>((r.y + r.height - 4) * zoom));
      EXPECT_EQ(px.r, 24) << name << " at " << zoom;
      EXPECT_EQ(px.b, 27) << name << " at " << zoom;
      // std::to_string(1.5f) gives "1.500000", so substr(0, 3) leaves "1.5"; zoom 1 becomes "1.0".
      save_snapshot(shot, name + "_" + std::to_string(zoom).substr(0, 3));
      rig.key(key::ESCAPE);
    }
  }
}

}  // namespace
}  // namespace mosswork
