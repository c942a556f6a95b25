/*
 * Checks tooltip layout and wrapping, dialog placement, the option mapping and opaque hover face
 * of the dropdown, and that ThemeScope restores the Theme. Expected numbers come from the 2 px
 * frame margin, the 4 px gap to the anchor and the 6/3 px text padding.
 */
#include <gtest/gtest.h>

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/dropdown_widget.h"
#include "mosswork/widgets/theme.h"
#include "mosswork/widgets/tooltip.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {

TEST(Tooltip, SitsBelowOrAboveItsControlAndStaysInsideTheFrame) {
  const LineMetrics m = TextHandles::for_thread().metrics();
  const float h = m.ascent - m.descent + 6.0f;
  // Below the anchor: y = 50 + 20 + 4 = 74; centre x = 100 + 40 / 2 = 120.
  const Tooltip below("Cutoff  1000 Hz", {100, 50, 40, 20}, 400, 300, 1.0f);
  EXPECT_FLOAT_EQ(below.rect().y, 74.0f);
  EXPECT_FLOAT_EQ(below.rect().height, h);
  EXPECT_FLOAT_EQ(below.rect().x + below.rect().width / 2, 120.0f);  // centred
  EXPECT_FLOAT_EQ(below.origin().y, 74.0f + 3.0f + m.ascent);
  // Below would start at 270 + 28 + 4 = 302, past the frame, so the box goes above: its bottom is
  // 270 − 4 = 266.
  const Tooltip at_bottom("x", {100, 270, 40, 28}, 400, 300, 1.0f);
  EXPECT_FLOAT_EQ(at_bottom.rect().y + at_bottom.rect().height, 266.0f);  // 4 px clear above
  // Neither below nor above fits, so the above position is clamped to the 2 px margin.
  const Tooltip squeezed("x", {100, 2, 40, 290}, 400, 300, 1.0f);
  EXPECT_FLOAT_EQ(squeezed.rect().y, 2.0f);
  // The box is pushed left so its right edge sits at 400 − 2.
  const Tooltip right("a long tooltip text", {390, 50, 10, 10}, 400, 300, 1.0f);
  EXPECT_FLOAT_EQ(right.rect().x + right.rect().width, 398.0f);
  const Tooltip left("a long tooltip text", {0, 50, 10, 10}, 400, 300, 1.0f);
  EXPECT_FLOAT_EQ(left.rect().x, 2.0f);
}

TEST(Tooltip, ALongCommentWrapsInsideTheFrameAndIsCutWithAnEllipsisAfterAFewLines) {
  const LineMetrics m = TextHandles::for_thread().metrics();
  // The text repeats until it reaches 64 KiB.
  std::string comment;  // a preset comment of 64 KiB, as an imported file may carry
  while (comment.size() < 64 * 1024) comment += "a warm pad with slow strings and a bright top ";
  const std::string word(5000, 'W');  // one word wider than the frame: broken inside it
  const std::string* const texts[] = {&comment, &word};
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    for (const std::string* text : texts) {
      SCOPED_TRACE(::testing::Message() << scale << " " << text->substr(0, 8));
      const Tooltip tip(*text, {300, 50, 40, 20}, 400, 300, scale);
      EXPECT_GE(tip.rect().x, 2.0f);
      EXPECT_LE(tip.rect().x + tip.rect().width, 398.0f);
      // A cut text always fills all MAX_LINES lines.
      EXPECT_FLOAT_EQ(tip.rect().height, Tooltip::MAX_LINES * (m.ascent - m.descent) + 6.0f);
      ASSERT_EQ(tip.lines().size(), Tooltip::MAX_LINES);
      EXPECT_TRUE(tip.lines().back().ends_with("\u2026")) << tip.lines().back();
      for (const std::string& line : tip.lines()) {
        // The wrap width is 400 − 2 × (2 + 6) = 384.
        EXPECT_LE(TextHandles::for_thread().width(line, scale), 384.0f) << line;
        EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << line;
      }
    }
    const Tooltip first(comment, {300, 50, 40, 20}, 400, 300, scale);
    // The first two lines joined by one space must begin the text, so the break fell at a space.
    EXPECT_TRUE(comment.starts_with(first.lines()[0] + " " + first.lines()[1]));  // broken at spaces
  }
  // A text that fits keeps its one line and the box its one-line height.
  const Tooltip short_one("Cutoff  1000 Hz", {100, 50, 40, 20}, 400, 300, 1.0f);
  EXPECT_EQ(short_one.lines(), (std::vector<std::string>{"Cutoff  1000 Hz"}));
}

TEST(DialogPlace, CentresOnTheAnchorAndKeepsTwoPixelsInside) {
  // Centring gives x = 100 − 150 = −50, which is kept at the 2 px margin; y = 50 − 25 = 25.
  const DesignRect placed = dialog_place({0, 0, 200, 100}, 300, 50, 200, 100);
  EXPECT_EQ(placed.x, 2.0f);
  EXPECT_EQ(placed.y, 25.0f);
  // x = 200 − 140 = 60, y = 150 − 65 = 85.
  const DesignRect centred = dialog_place({0, 0, 400, 300}, 280, 130, 400, 300);
  EXPECT_EQ(centred.x, 60.0f);
  EXPECT_EQ(centred.y, 85.0f);
}

TEST(DropdownWidget, OptionsFollowTheParameterKindAndTheHoverFaceIsOpaque) {
  ParamSpec toggle;
  toggle.kind = ParamKind::toggle;
  EXPECT_EQ(option_labels(toggle), (std::vector<std::string>{"Off", "On"}));
  EXPECT_TRUE(option_labels(ParamSpec{}).empty());
  // round(0.5 × (5 − 1)) = 2.
  EXPECT_EQ(DropdownWidget::option_index({.value = 0.5f, .steps = 5}), 2u);

  auto pixmap = raster::testing::blank(60, 20);
  DropdownWidget face({"Saw"});
  DisplayState hovered;
  hovered.hovered = 1;
  face.paint(pixmap.as_mut(), {0, 0, 60, 20}, {}, hovered);
  // The label starts at x = 6, so x = 2 shows only the box fill, which must have full alpha.
  const auto px = pixmap.pixel(2, 10);  // inside the box, left of the label
  EXPECT_EQ(px.r, 40);
  EXPECT_EQ(px.g, 40);
  EXPECT_EQ(px.b, 43);
  EXPECT_EQ(px.a, 255);
}

TEST(ThemeScope, InstallsForItsLifeAndRestores) {
  Theme red;
  red.panel = 0xff0000ff;
  {
    const ThemeScope scope(red);
    EXPECT_EQ(current_theme().panel, 0xff0000ffu);
  }
  // Leaving the scope puts back the default-constructed Theme.
  EXPECT_EQ(current_theme(), Theme{});
}

}  // namespace
}  // namespace mosswork
