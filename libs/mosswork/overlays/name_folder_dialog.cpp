/*
 * Implements the save-as dialog: a name field, a folder box that opens a folder List, an error
 * line, and Cancel and Save buttons. The chosen folder lives in a shared cell held by both the
 * dialog and the folder List's handler, so a choice made in the opened list shows on the dialog's
 * next paint. commit passes the name, the folder and the state to on_save. It returns on_save's
 * response, or keeps its error text for painting. tick first opens the name field's prompt once,
 * then commits the prompt's answer when one arrives.
 */
#include "mosswork/overlays/name_folder_dialog.h"

#include <algorithm>

#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"

namespace mosswork {
namespace {
// The label of the folder list's row 0, and the text shown when no folder is chosen.
constexpr const char* root_folder_label = "Uncategorised";
}

NameFolderDialog::NameFolderDialog(DesignRect rect, std::string_view name, std::optional<std::string> folder,
                                   std::vector<std::string> folders, float frame_width, float frame_height,
                                   Save on_save)
    : name_field_({rect.x + 62.0f, rect.y + 10.0f, rect.width - 72.0f, 20.0f}, name,
                  [](std::string, EditorState&) -> Response { return response::Ignored{}; }),
      folders_(std::move(folders)),
      folder_(make_shared_cell<std::optional<std::string>>(std::move(folder))),
      on_save_(std::move(on_save)),
      engine_(TextHandles::for_thread()),
      rect_(rect),
      frame_width_(frame_width),
      frame_height_(frame_height) {
  name_field_.label = "Save Preset As";
}

std::unique_ptr<NameFolderDialog> open_save_as_dialog(DesignRect rect, std::string_view name,
                                                      std::optional<std::string> folder,
                                                      std::vector<std::string> folders, float frame_width,
                                                      float frame_height, NameFolderDialog::Save on_save) {
  return std::make_unique<NameFolderDialog>(rect, name, std::move(folder), std::move(folders), frame_width,
                                            frame_height, std::move(on_save));
}

std::optional<std::string> NameFolderDialog::folder() const {
  auto held = folder_->try_borrow();
  // If the cell cannot be borrowed, the folder reads as none.
  return held ? **held : std::nullopt;
}

Response NameFolderDialog::commit(EditorState& state) {
  std::expected<Response, std::string> saved = on_save_(name_field_.text(), folder(), state);
  // On success the dialog returns on_save's response unchanged.
  if (saved) return std::move(*saved);
  // On failure the dialog stays open and shows the error at the next paint.
  error_ = std::move(saved.error());
  return response::Repaint{};
}

std::unique_ptr<List> NameFolderDialog::folder_list() const {
  std::vector<std::string> items{root_folder_label};
  items.insert(items.end(), folders_.begin(), folders_.end());
  // The folder list shows up to 8 rows.
  const float rows = std::min(static_cast<float>(items.size()), 8.0f);
  const float height = 18.0f * rows + 6.0f;
  float top = rect_.y + 59.0f;
  // The list opens at y+59, just under the folder box, which ends at y+58. If it would pass the
  // frame's 2 px bottom margin, it is placed to end at y+37, just above the box, but never higher
  // than 2. The negated test also sends NaN there.
  if (!(top + height <= frame_height_ - 2.0f)) top = std::max(rect_.y + 37.0f - height, 2.0f);
  std::size_t current = 0;
  if (const std::optional<std::string> chosen = folder()) {
    const auto at = std::find(folders_.begin(), folders_.end(), *chosen);
    // Row indices are shifted by one for the root row. A folder that is not in the list keeps row
    // 0.
    if (at != folders_.end()) current = 1 + static_cast<std::size_t>(at - folders_.begin());
  }
  auto list = std::make_unique<List>(DesignRect{rect_.x + 62.0f, top, rect_.width - 72.0f, height}, std::move(items),
                                     [folders = folders_, cell = folder_](std::size_t row, EditorState&) -> Response {
                                       if (auto held = cell->try_borrow())
                                         **held = row == 0 || row > folders.size()
                                                      ? std::nullopt
                                                      : std::optional<std::string>(folders[row - 1]);
                                       return response::Close{};
                                     });
  list->select_centred(current);
  return list;
}

void NameFolderDialog::paint(raster::PixmapMut target, const raster::Transform& transform) {
  const Theme& theme = current_theme();
  const float s = horizontal_scale(transform);
  const auto [x, y, w, h] = rect_;
  fill_rounded_rect(target, rect_, theme.panel, transform);
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);
  dialog_text(target, engine_, "Name", x + 10.0f, {x + 10.0f, y + 10.0f, 52.0f, 20.0f}, theme.dim_text, transform);
  name_field_.draw(target, transform);
  dialog_text(target, engine_, "Folder", x + 10.0f, {x + 10.0f, y + 38.0f, 52.0f, 20.0f}, theme.dim_text,
              transform);
  const DesignRect box{x + 62.0f, y + 38.0f, w - 72.0f, 20.0f};
  stroke_rounded_rect(target, box, theme.outline, 1.0f / s, transform);
  const std::optional<std::string> chosen = folder();
  dialog_text(target, engine_, chosen ? *chosen : root_folder_label, x + 68.0f, box, theme.text, transform);
  stroke_chevron(target, x + w - 20.0f, y + 48.0f, 3.0f, 1.5f, 1.2f, theme.dim_text, transform);
  // The error text sits on the bottom line, left of the buttons, in a width of w-174.
  if (error_)
    dialog_text(target, engine_, *error_, x + 10.0f, {x + 10.0f, y + h - 32.0f, w - 174.0f, 22.0f}, theme.text,
                transform);
  dialog_button(target, engine_, "Cancel", dialog_button_rect(rect_, 0), hover_.hovered == 0, false, transform);
  dialog_button(target, engine_, "Save", dialog_button_rect(rect_, 1), hover_.hovered == 1, true, transform);
}

CursorKind NameFolderDialog::cursor_at(float x, float y) const {
  return ButtonHover::button_at(rect_, x, y) ? CursorKind::hand : CursorKind::arrow;
}

Response NameFolderDialog::event(const InputEvent& input, EditorState& state) {
  const auto [x, y, w, h] = rect_;
  if (const auto* press = std::get_if<input::Press>(&input)) {
    const float px = press->position.x, py = press->position.y;
    // The columns run from the end of the label column to a 10 px right margin.
    const bool in_columns = px >= x + 62.0f && px < x + w - 10.0f;
    if (in_columns && py >= y + 10.0f && py < y + 30.0f) {
      // When the field uses a prompt, a press on it reopens the prompt instead of editing in
      // place.
      if (name_field_.prompt_used()) {
        name_field_.open_prompt(state);
        return response::Repaint{};
      }
      return name_field_.event(input, state);
    }
    // A press on the folder box opens the folder List as a new overlay.
    if (in_columns && py >= y + 38.0f && py < y + 58.0f) return response::Open{folder_list()};
    const std::optional<int> button = ButtonHover::button_at(rect_, px, py);
    if (button == 0) return response::Close{};
    if (button == 1) return commit(state);
    // A press anywhere else returns Repaint, so it does not close the dialog.
    return response::Repaint{};
  }
  if (std::holds_alternative<input::Release>(input)) return name_field_.event(input, state);
  if (const auto* move = std::get_if<input::PointerMove>(&input))
    return merge(name_field_.event(input, state), hover_.track(rect_, move->position.x, move->position.y));
  if (const auto* key = std::get_if<input::Key>(&input)) {
    // Enter commits from anywhere in the dialog. Every other key goes to the name field.
    if (key->pressed && key->code == key::ENTER) return commit(state);
    return name_field_.event(input, state);
  }
  return response::Ignored{};
}

Response NameFolderDialog::tick(EditorState& state) {
  // Opening the prompt is retried on each tick until it succeeds once, and never after.
  if (!prompt_tried_) {
    if (!name_field_.open_prompt(state)) return response::Ignored{};
    prompt_tried_ = true;
  }
  if (!name_field_.prompt_pending()) return response::Ignored{};
  std::optional<PromptReply> answer = name_field_.take_prompt_answer();
  if (!answer || !answer->text) return response::Ignored{};  // waiting, or cancelled: the pointer still works
  // The answer is put into the field before commit, so commit saves the name from the prompt.
  name_field_.set_text(*answer->text);
  return commit(state);
}

}  // namespace mosswork
