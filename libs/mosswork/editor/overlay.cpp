/*
 * Implements response merging, the default opaque rectangle of an overlay and the prompt slot
 * exchange. The native prompt writes at most one answer through a weak reference to the slot, and
 * the overlay later takes that answer out, which also releases the prompt's handle.
 */
#include "mosswork/editor/overlay.h"

namespace mosswork {
namespace {

bool changes_stack(const Response& r) {
  return std::holds_alternative<response::Close>(r) || std::holds_alternative<response::Open>(r) ||
         std::holds_alternative<response::Replace>(r);
}

}  // namespace

Response merge(Response first, Response second) {
  // A stack change in first wins even over one in second, so the second is then dropped.
  if (changes_stack(first)) return first;
  if (std::holds_alternative<response::Ignored>(first) || changes_stack(second)) return second;
  if (std::holds_alternative<response::Ignored>(second)) return first;
  auto* a = std::get_if<response::Damage>(&first);
  auto* b = std::get_if<response::Damage>(&second);
  if (a != nullptr && b != nullptr) {
    a->rects.insert(a->rects.end(), b->rects.begin(), b->rects.end());
    return first;
  }
  // Any other mix, such as Repaint with Damage, widens to a full repaint.
  return response::Repaint{};
}

std::optional<DesignRect> Overlay::inner_rect() const {
  const DesignRect r = rect();
  if (!(r.width > 6.0f && r.height > 6.0f)) return std::nullopt;
  return DesignRect{r.x + 3.0f, r.y + 3.0f, r.width - 6.0f, r.height - 6.0f};
}

namespace prompt {

PromptSlot new_slot(std::shared_ptr<void> prompt_handle) {
  return make_shared_cell<PromptSlotState>(PromptSlotState{std::nullopt, std::move(prompt_handle)});
}

void answer(const std::weak_ptr<Cell<PromptSlotState>>& slot, std::optional<std::string> text) {
  const PromptSlot held = slot.lock();
  if (!held) return;
  auto state = held->try_borrow();
  // A second answer arriving before the first is taken is dropped.
  if (!state || (*state)->answer) return;
  (*state)->answer = PromptReply{std::move(text)};
}

std::optional<PromptReply> take_answer(const PromptSlot& slot) {
  auto state = slot->try_borrow();
  if (!state || !(*state)->answer) return std::nullopt;
  std::optional<PromptReply> taken = std::exchange((*state)->answer, std::nullopt);
  (*state)->prompt.reset();
  return taken;
}

}  // namespace prompt
}  // namespace mosswork
