/*
 * Checks how overlay responses combine, how an overlay's opaque inner rectangle is inset, and that
 * a prompt slot keeps only its first answer. Box is a minimal overlay with a fixed rectangle. It
 * paints nothing and ignores every event.
 */
#include "mosswork/editor/overlay.h"

#include <gtest/gtest.h>

namespace mosswork {
namespace {

struct Box final : Overlay {
  DesignRect r;
  explicit Box(DesignRect rect) : r(rect) {}
  DesignRect rect() const override { return r; }
  void paint(raster::PixmapMut, const raster::Transform&) override {}
  Response event(const InputEvent&, EditorState&) override { return response::Ignored{}; }
};

TEST(Response, MergeKeepsStackChangesJoinsDamageAndOtherwiseRepaints) {
  // Builds a one-rectangle Damage response, with x telling the rectangles apart.
  const auto damage = [](float x) { return Response{response::Damage{{DesignRect{x, 0, 1, 1}}}}; };
  EXPECT_TRUE(std::holds_alternative<response::Repaint>(merge(response::Repaint{}, damage(1))));
  const Response joined = merge(damage(1), damage(2));
  ASSERT_TRUE(std::holds_alternative<response::Damage>(joined));
  EXPECT_EQ(std::get<response::Damage>(joined).rects.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<response::Close>(merge(response::Close{}, response::Repaint{})));
  EXPECT_TRUE(std::holds_alternative<response::Close>(merge(response::Repaint{}, response::Close{})));
  EXPECT_TRUE(std::holds_alternative<response::Damage>(merge(response::Ignored{}, damage(1))));
  EXPECT_TRUE(std::holds_alternative<response::Damage>(merge(damage(1), response::Ignored{})));
  // Open outranks Close in either merge position tested here, so a pending overlay survives a
  // close.
  const Response opened = merge(response::Open{std::make_unique<Box>(DesignRect{})}, response::Close{});
  EXPECT_TRUE(std::holds_alternative<response::Open>(opened));
}

TEST(Overlay, TheOpaquePartIsInsetByThreeWhenThereIsRoom) {
  // An inset of 3 on each side: x 10 + 3 = 13, and height 50 − 2 × 3 = 44.
  EXPECT_EQ(Box({10, 10, 100, 50}).inner_rect()->x, 13.0f);
  EXPECT_EQ(Box({10, 10, 100, 50}).inner_rect()->height, 44.0f);
  // A width of 6 is used up by the two 3-unit insets, so there is no inner rectangle.
  EXPECT_FALSE(Box({10, 10, 6, 50}).inner_rect());
}

TEST(Prompt, AnswersOnceAndNotAfterTheOverlayLetGo) {
  PromptSlot slot = prompt::new_slot(std::make_shared<int>(1));
  EXPECT_FALSE(prompt::take_answer(slot));
  // The second answer is dropped because the slot already holds one.
  prompt::answer(slot, "first");
  prompt::answer(slot, "second");
  const auto taken = prompt::take_answer(slot);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text, "first");
  EXPECT_FALSE(prompt::take_answer(slot));
  // A weak reference to the slot's cell, which lets the test answer after the last owner is gone.
  std::weak_ptr<Cell<PromptSlotState>> gone = slot;
  slot.reset();
  prompt::answer(gone, std::nullopt);  // nobody waits any more: dropped quietly
  EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace mosswork
