/*
 * Implements the two-button confirm dialog and ButtonHover, the hover helper the dialogs share.
 * button_at hit-tests the two rects that dialog_button_rect gives. track keeps the hovered index
 * and returns damage only when that index changes. paint draws the panel, the message and both
 * buttons, highlighting from that hover state. event maps a press on button 0 to Close, and a
 * press on button 1 or an Enter press to the action's own response.
 */
#include "mosswork/overlays/confirm_dialog.h"

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {

std::optional<int> ButtonHover::button_at(const DesignRect& dialog, float px, float py) {
  for (int i = 0; i < 2; ++i)
    if (on_button(dialog_button_rect(dialog, i), px, py)) return i;
  return std::nullopt;
}

Response ButtonHover::track(const DesignRect& dialog, float px, float py) {
  const std::optional<int> now = button_at(dialog, px, py);
  // The pointer stayed on the same button, or off both, so nothing needs repainting.
  if (now == hovered) return response::Ignored{};
  response::Damage damage;
  // Both the old and the new button are damaged, so the old highlight is erased and the new one
  // drawn. For example, moving from button 0 to button 1 pushes two rects.
  if (hovered) damage.rects.push_back(dialog_button_rect(dialog, *hovered));
  if (now) damage.rects.push_back(dialog_button_rect(dialog, *now));
  hovered = now;
  return damage;
}

ConfirmDialog::ConfirmDialog(DesignRect rect, std::string message, std::string verb, Action action)
    : message_(std::move(message)),
      verb_(std::move(verb)),
      action_(std::move(action)),
      engine_(TextHandles::for_thread()),
      rect_(rect) {}

void ConfirmDialog::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  fill_rounded_rect(target, rect_, theme.panel, transform);
  // A width of 1/s design pixels makes the outline one device pixel wide at any horizontal scale.
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);
  // The message gets a single 18 px line inset 10 px on each side, so a long message is held to
  // that one line.
  dialog_text(target, engine_, message_, rect_.x + 10.0f, {rect_.x + 10.0f, rect_.y + 10.0f, rect_.width - 20.0f, 18.0f},
              theme.text, transform);
  dialog_button(target, engine_, "Cancel", dialog_button_rect(rect_, 0), hover_.hovered == 0, false, transform);
  dialog_button(target, engine_, verb_, dialog_button_rect(rect_, 1), hover_.hovered == 1, true, transform);
}

CursorKind ConfirmDialog::cursor_at(float x, float y) const {
  return ButtonHover::button_at(rect_, x, y) ? CursorKind::hand : CursorKind::arrow;
}

Response ConfirmDialog::event(const InputEvent& input, EditorState& state) {
  if (const auto* press = std::get_if<input::Press>(&input)) {
    const std::optional<int> button = ButtonHover::button_at(rect_, press->position.x, press->position.y);
    if (button == 0) return response::Close{};
    if (button == 1) return action_(state);
    // A press off both buttons returns Repaint, not Close, so clicking elsewhere does not dismiss
    // the dialog.
    return response::Repaint{};
  }
  if (const auto* move = std::get_if<input::PointerMove>(&input))
    return hover_.track(rect_, move->position.x, move->position.y);
  // Only a key press runs the action. A release of Enter falls through to Ignored.
  if (const auto* key = std::get_if<input::Key>(&input); key && key->pressed && key->code == key::ENTER)
    return action_(state);
  return response::Ignored{};
}

}  // namespace mosswork
