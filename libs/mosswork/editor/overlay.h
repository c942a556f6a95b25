#pragma once

// Anything stacked over the faceplate (lists, menus, tables, text fields, dialogs,
// the preset browser). Only the top overlay takes input; every overlay is painted
// above the controls. An overlay answers input and ticks with a Response that the
// view applies after the overlay's own call has returned.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input.h"
#include "support/cell.h"

namespace mosswork {

class EditorState;
class Overlay;

namespace response {
struct Ignored {};
struct Repaint {};  // the overlay's rectangle before the event and its current one
struct Damage {
  std::vector<DesignRect> rects;
};
struct Close {};
struct Open {
  std::unique_ptr<Overlay> overlay;  // pushed above the current one
};
struct Replace {
  std::unique_ptr<Overlay> overlay;  // the top is popped, this one pushed
};
}  // namespace response

using Response = std::variant<response::Ignored, response::Repaint, response::Damage, response::Close,
                              response::Open, response::Replace>;

// One response for an overlay that combines the answers of its parts: a close, open
// or replace wins (the first one), damage lists join, anything with a repaint repaints.
Response merge(Response first, Response second);

// What an overlay's refresh asks to redraw.
struct Redraw {
  bool whole = false;
  std::vector<DesignRect> rects;
};

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual DesignRect rect() const = 0;
  virtual void paint(raster::PixmapMut target, const raster::Transform& transform) = 0;
  virtual CursorKind cursor_at(float, float) const { return CursorKind::arrow; }
  virtual Response event(const InputEvent& input, EditorState& state) = 0;
  // The opaque part: the rectangle inset by 3 on every side when it is larger than 6.
  virtual std::optional<DesignRect> inner_rect() const;
  // Yes when key presses are to stay in the editor instead of going back to the host.
  virtual bool accepts_key() const { return false; }
  virtual Response tick(EditorState&) { return response::Ignored{}; }
  virtual Redraw refresh(const EditorState&) { return {}; }
};

// The shared slot through which a native text prompt answers the overlay that asked
// for it, once: a text, or nothing when the user cancelled.
struct PromptReply {
  std::optional<std::string> text;
};
struct PromptSlotState {
  std::optional<PromptReply> answer;
  std::shared_ptr<void> prompt;  // the prompt's handle, kept alive until the answer is taken
};
using PromptSlot = SharedCell<PromptSlotState>;

namespace prompt {
PromptSlot new_slot(std::shared_ptr<void> prompt_handle = nullptr);
// The native prompt's answer. Dropped when the overlay has let go of the slot, when
// the slot already holds an answer, or when the slot is in use (never fatal: the user
// reaches this).
void answer(const std::weak_ptr<Cell<PromptSlotState>>& slot, std::optional<std::string> text);
// The answer, taken out (the slot waits again and releases the prompt), or nothing
// while waiting.
std::optional<PromptReply> take_answer(const PromptSlot& slot);
}  // namespace prompt

}  // namespace mosswork
