/*
 * Exercises the confirm dialog and the Save Preset As dialog against a built editor rig. The
 * confirm tests check button geometry, which presses run the action, hover damage grouping and
 * which button is filled. The save-as tests build the dialog through `open_save_as_dialog` with a
 * save action. That action records each name and folder it gets, or returns `refusal` as an error
 * while one is set, so the tests can check both outcomes. The tests cover choosing a folder from
 * the opened list, where that list sits, refusals staying on show, and the native prompt path
 * driven through the rig's prompt host.
 */
#include "mosswork/overlays/confirm_dialog.h"
#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/widgets/dialog_paint.h"
#include "raster/testing/fixtures.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;

struct DialogTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  int actions = 0;
  void SetUp() override { ASSERT_TRUE(rig.build()); }
  ConfirmDialog confirm() {
    // A 260 × 74 dialog whose action counts its calls and closes.
    return ConfirmDialog({0, 0, 260, 74}, "Copy layer 1 to layer 2?", "Copy", [this](EditorState&) -> Response {
      ++actions;
      return response::Close{};
    });
  }
};

TEST_F(DialogTest, OnlyTheVerbButtonRunsTheAction) {
  ConfirmDialog d = confirm();
  EXPECT_EQ(dialog_button_rect(d.rect(), 0).x, 100.0f);
  EXPECT_EQ(dialog_button_rect(d.rect(), 1).x, 178.0f);
  EXPECT_EQ(dialog_button_rect(d.rect(), 1).y, 42.0f);
  // Presses in the gap between buttons and on the message repaint without closing or acting.
  EXPECT_TRUE(is<response::Repaint>(d.event(press_at(172, 50), *rig.state)));  // the gap
  EXPECT_TRUE(is<response::Repaint>(d.event(press_at(30, 20), *rig.state)));   // the message
  // A point just inside Cancel's far corner closes without running the action.
  EXPECT_TRUE(is<response::Close>(d.event(press_at(171.9f, 63.9f), *rig.state)));  // Cancel
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(is<response::Close>(d.event(press_at(178, 42), *rig.state)));
  EXPECT_EQ(actions, 1);
  // Enter runs the same action as the verb button.
  d.event(key_down(key::ENTER), *rig.state);
  EXPECT_EQ(actions, 2);
}

TEST_F(DialogTest, MovingBetweenButtonsDamagesBothInOneResponse) {
  ConfirmDialog d = confirm();
  // Entering Cancel damages it. Moving straight to the verb button then yields one response
  // holding both rects.
  EXPECT_TRUE(is<response::Damage>(d.event(move_to(110, 50), *rig.state)));
  const Response r = d.event(move_to(190, 50), *rig.state);
  ASSERT_TRUE(is<response::Damage>(r));
  EXPECT_EQ(std::get<response::Damage>(r).rects.size(), 2u);
  EXPECT_EQ(d.hovered(), 1);
  // Moves within the same button, or within empty space, are ignored.
  EXPECT_TRUE(is<response::Ignored>(d.event(move_to(191, 51), *rig.state)));
  EXPECT_TRUE(is<response::Damage>(d.event(move_to(10, 10), *rig.state)));
  EXPECT_TRUE(is<response::Ignored>(d.event(move_to(11, 10), *rig.state)));
}

TEST_F(DialogTest, TheVerbButtonIsFilledAndCancelIsNot) {
  ConfirmDialog d = confirm();
  auto pixmap = raster::testing::blank(260, 74);
  d.paint(pixmap.as_mut(), {});
  // Just inside each button's corner, away from the label and the outline.
  const auto cancel = pixmap.pixel(104, 46), verb = pixmap.pixel(182, 46), panel = pixmap.pixel(20, 50);
  EXPECT_EQ(cancel.r, panel.r);
  EXPECT_EQ(cancel.g, panel.g);
  EXPECT_GT(verb.r, 100);  // the selection red over the panel
  EXPECT_LT(verb.g, 40);
}

struct SaveAsTest : DialogTest {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  std::optional<std::string> refusal;
  // Makes `folders` names "Folder 0", "Folder 1" and so on, and opens the dialog in a 400 × 300
  // frame with the name "Init".
  std::unique_ptr<NameFolderDialog> dialog(DesignRect r = {0, 0, 280, 130}, std::size_t folders = 3,
                                           std::optional<std::string> folder = std::nullopt) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < folders; ++i) names.push_back("Folder " + std::to_string(i));
    return open_save_as_dialog(
        r, "Init", std::move(folder), names, 400, 300,
        [this](std::string name, std::optional<std::string> f, EditorState&) -> std::expected<Response, std::string> {
          std::expected<Response, std::string> out(std::in_place, response::Close{});
          if (refusal) out = std::unexpected(*refusal);
          else saved.emplace_back(std::move(name), std::move(f));
          return out;
        });
  }
};

TEST_F(SaveAsTest, TheFolderListChoosesTheFolderAndRefusalsStayShown) {
  // With 12 folders the list holds 13 items: "Uncategorised" then the folders. The chosen "Folder
  // 6" therefore sits at index 7.
  auto d = dialog({0, 0, 280, 130}, 12, std::string("Folder 6"));
  Response opened = d->event(press_at(100, 45), *rig.state);
  ASSERT_TRUE(is<response::Open>(opened));
  auto* list = dynamic_cast<List*>(std::get<response::Open>(opened).overlay.get());
  ASSERT_NE(list, nullptr);
  // 150 px is 8 rows of 18 px plus 6 px of padding, fewer than the 13 items, hence the scroll bar.
  EXPECT_EQ(list->rect().height, 150.0f);
  EXPECT_EQ(list->rect().y, 59.0f);
  EXPECT_EQ(list->selected, 7u);
  EXPECT_TRUE(list->has_bar());
  EXPECT_EQ(list->items[0], "Uncategorised");
  // Choosing "Uncategorised" sets the root.
  list->scroll = 0;
  // y = 59 + 3 + 5 lands on the first row after the 3 px top padding, once the scroll is reset to
  // 0.
  list->event(press_at(100, 59 + 3 + 5), *rig.state);
  EXPECT_TRUE(is<response::Close>(list->event(release_at(100, 59 + 3 + 5), *rig.state)));
  EXPECT_EQ(d->folder(), std::nullopt);

  refusal = "a preset needs a name";
  // Control-A then Delete empties the name before Enter submits it to a refusing save.
  d->event(key_down(U'a', ctrl()), *rig.state);
  d->event(key_down(key::DEL), *rig.state);
  EXPECT_TRUE(is<response::Repaint>(d->event(key_down(key::ENTER), *rig.state)));
  EXPECT_EQ(d->error(), "a preset needs a name");
  refusal.reset();
  d->event(key_down(U'P'), *rig.state);
  // After the refusal is cleared, typing P and pressing Save sends "P".
  EXPECT_TRUE(is<response::Close>(d->event(press_at(200, 100), *rig.state)));  // Save
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].first, "P");
}

TEST_F(SaveAsTest, NearTheBottomTheFolderListOpensAbove) {
  auto d = dialog({0, 200, 280, 98}, 3);
  Response opened = d->event(press_at(100, 245), *rig.state);
  ASSERT_TRUE(is<response::Open>(opened));
  const DesignRect r = std::get<response::Open>(opened).overlay->rect();
  // The list's bottom edge sits at y = 237, above the folder box.
  EXPECT_EQ(r.y + r.height, 237.0f);
}

TEST_F(SaveAsTest, TheNativePromptAsksForTheNameAtOnceAndItsAnswerSaves) {
  PromptSlot slot;
  int prompts = 0;
  rig.services->prompt_host = [&](std::string_view caption, std::string_view text) {
    EXPECT_EQ(caption, "Save Preset As");
    EXPECT_EQ(text, "Init");
    ++prompts;
    return slot = prompt::new_slot();
  };
  auto d = dialog();
  // Keys are accepted until the first tick opens the prompt.
  EXPECT_TRUE(d->accepts_key());
  d->tick(*rig.state);
  EXPECT_FALSE(d->accepts_key());
  prompt::answer(slot, std::nullopt);
  EXPECT_TRUE(is<response::Ignored>(d->tick(*rig.state)));  // cancelled: the dialog stays
  // A further tick after the cancel opens no new prompt, so the count stays at 1.
  d->tick(*rig.state);
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(is<response::Repaint>(d->event(press_at(100, 20), *rig.state)));  // the name field reopens it
  EXPECT_EQ(prompts, 2);
  prompt::answer(slot, std::string("Warm Pad"));
  EXPECT_TRUE(is<response::Close>(d->tick(*rig.state)));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].first, "Warm Pad");
}

}  // namespace
}  // namespace mosswork
