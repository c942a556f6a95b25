// The row menus and the Move to… list: where they open, what they list, and which flow
// each item starts.

#include "mosswork/browser/browser_menus.h"

#include <algorithm>

#include "mosswork/editor_state.h"
#include "mosswork/overlays/confirm_dialog.h"
#include "mosswork/preset_actions/actions.h"
#include "mosswork/overlays/text_field.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

// Every menu placed by menu_rect_at has this width; the 152 in its x clamp is this width plus the
// 2-unit margin, so a menu's right edge stays 2 units inside the editor.
constexpr float MENU_WIDTH = 150.0f;

// The field opens holding the preset's current name, and committing calls commit_preset_rename
// with copies of the captured handle, preset and place, so nothing here depends on the menu that
// opened it.
std::unique_ptr<Overlay> preset_rename_field(const BrowserSharedCell& shared, PresetRef preset, BrowserPlace place,
                                             DesignRect field) {
  auto text = std::make_unique<TextField>(
      field, preset.name,
      [shared, preset, place](std::string typed, EditorState& state) {
        return commit_preset_rename(shared, preset, place, typed, state);
      });
  text->label = "Preset Name";
  return text;
}

// On confirm the preset is removed from the store; if it was the editor's preset in that user
// place, only the editor's place is cleared and its name is kept.
std::unique_ptr<Overlay> delete_preset_dialog(const BrowserSharedCell& shared, PresetRef preset, BrowserPlace place,
                                              DesignRect dialog) {
  std::string question = "Delete " + curly_quoted(preset.name) + "?";
  return std::make_unique<ConfirmDialog>(
      dialog, std::move(question), "Delete", [shared, preset, place](EditorState& state) -> Response {
        auto record = borrow_shared(shared);
        const StoreResult done = record->store.remove(preset);
        if (done) {
          if (is_current_preset(state.preset_status(), place, preset.name)) state.preset_status().place = {};
          record->notice = "Deleted " + curly_quoted(preset.name);
        } else {
          record->notice = done.error();
        }
        // Set on success and on failure alike, so the browser's next refresh rebuilds its lists
        // and shows whichever notice was written.
        record->dirty = true;
        return response::Close{};
      });
}

// `listed` stays empty when the folder is missing from the listing, which gives the plain "Delete
// …?" question and hands delete_folder an empty list.
std::unique_ptr<Overlay> delete_folder_dialog(const BrowserSharedCell& shared, std::string folder, DesignRect dialog) {
  // The presets the question counts are the ones that go: one saved into the folder
  // while the question is open (by another instance) stays, and so does the folder.
  std::vector<std::string> listed;
  {
    const std::vector<PresetFolder> listing = borrow_shared(shared)->store.list();
    if (const PresetFolder* found = find_listed_folder(listing, folder)) listed = found->names;
  }
  // For example, a folder "Pads" with 3 listed presets asks "Delete “Pads” and its 3 presets?".
  std::string question = delete_folder_question(folder, listed.size());
  return std::make_unique<ConfirmDialog>(
      dialog, std::move(question), "Delete", [shared, folder, listed](EditorState& state) -> Response {
        auto record = borrow_shared(shared);
        const StoreResult done = record->store.delete_folder(folder, listed);
        // The editor's preset lost its place when it went, with the folder or without it.
        if (state.preset_status().place == PresetPlace::user(folder)) {
          const std::optional<std::string>& name = state.preset_status().name;
          if (done || !name || record->store.occupant(PresetRef{*name, folder}) == Occupant::none)
            state.preset_status().place = {};
        }
        record->notice = done ? "Deleted " + curly_quoted(folder) : done.error();
        record->dirty = true;
        return response::Close{};
      });
}

}  // namespace

// Item 0 exports the current sound and posts nothing here; any other item exports all user
// presets, and only when that returns a notice is it posted and the browser marked dirty.
std::unique_ptr<Overlay> export_menu(const BrowserSharedCell& shared, DesignRect rect) {
  return std::make_unique<List>(rect, std::vector<std::string>{"This preset\u2026", "All user presets\u2026"},
                                [shared](std::size_t item, EditorState& state) -> Response {
                                  if (item == 0) {
                                    export_this_preset(state);
                                  } else if (auto notice = export_user_presets(state)) {
                                    set_notice(shared, std::move(notice));
                                    borrow_shared(shared)->dirty = true;
                                  }
                                  return response::Close{};
                                });
}

// Worked example: editor 400×300, point (380, 280), height 60 gives x = max(min(380, 248), 2) =
// 248; 280 + 60 > 298, so y = max(280 − 60, 2) = 220 and the menu opens above the point. When
// neither side fits, y is held at 2.
DesignRect menu_rect_at(DesignPoint p, float height, MenuFrame frame) {
  const float x = std::max(std::min(p.x, frame.editor_width - 152.0f), 2.0f);
  float y = p.y;
  if (y + height > frame.editor_height - 2.0f) y = std::max(p.y - height, 2.0f);
  return {x, y, MENU_WIDTH, height};
}

// The count only chooses the wording: none, one preset, or a number.
std::string delete_folder_question(const std::string& folder, std::size_t count) {
  if (count == 0) return "Delete " + curly_quoted(folder) + "?";
  if (count == 1) return "Delete " + curly_quoted(folder) + " and its preset?";
  return "Delete " + curly_quoted(folder) + " and its " + std::to_string(count) + " presets?";
}

// A linear search in which the root entry (no folder) never matches; the pointer is into `listing`
// and is valid only as long as that listing is.
const PresetFolder* find_listed_folder(std::span<const PresetFolder> listing, const std::string& name) {
  for (const PresetFolder& f : listing)
    if (f.folder && *f.folder == name) return &f;
  return nullptr;
}

std::unique_ptr<Overlay> preset_menu(const BrowserSharedCell& shared, PresetRef preset, BrowserPlace row_place,
                                     DesignPoint at, DesignRect field, DesignRect dialog, MenuFrame frame) {
  // Three rows at 18 each plus 6 of padding, the same rule move_to_choices uses; folder_menu's 42
  // is two rows, 2 × 18 + 6.
  const DesignRect r = menu_rect_at(at, 60.0f, frame);
  return std::make_unique<List>(
      r, std::vector<std::string>{"Rename", "Move to\u2026", "Delete"},
      [=](std::size_t item, EditorState&) -> Response {
        if (item == 0) return response::Replace{preset_rename_field(shared, preset, row_place, field)};
        // The Move to list opens at this menu's top-left corner, not at the click point.
        if (item == 1) return response::Replace{move_to_choices(shared, {r.x, r.y}, preset, row_place, frame)};
        // Any item other than 0 and 1 falls through to Delete.
        return response::Replace{delete_preset_dialog(shared, preset, row_place, dialog)};
      });
}

std::unique_ptr<Overlay> folder_menu(const BrowserSharedCell& shared, std::string folder, bool was_selected,
                                     DesignPoint at, DesignRect field, DesignRect dialog, MenuFrame frame) {
  return std::make_unique<List>(menu_rect_at(at, 42.0f, frame), std::vector<std::string>{"Rename", "Delete"},
                                [=](std::size_t item, EditorState&) -> Response {
                                  if (item == 0)
                                    return response::Replace{folder_rename_field(shared, folder, was_selected, field)};
                                  // Any item other than 0 opens the delete question.
                                  return response::Replace{delete_folder_dialog(shared, folder, dialog)};
                                });
}

std::unique_ptr<List> move_to_choices(const BrowserSharedCell& shared, DesignPoint anchor, PresetRef preset,
                                      BrowserPlace row_place, MenuFrame frame) {
  std::vector<std::optional<std::string>> choices;
  for (const PresetFolder& f : borrow_shared(shared)->store.list())
    if (BrowserPlace::user(f.folder) != row_place) choices.push_back(f.folder);
  std::vector<std::string> labels;
  for (const auto& c : choices) labels.push_back(c ? *c : std::string(ROOT_FOLDER_NAME));
  // At least one row is sized, so four choices give 4 × 18 + 6 = 78 and none gives 24.
  const float height = static_cast<float>(std::max<std::size_t>(choices.size(), 1)) * 18.0f + 6.0f;
  return std::make_unique<List>(
      menu_rect_at(anchor, height, frame), std::move(labels),
      [=](std::size_t item, EditorState& state) -> Response {
        // With no choices the list can still report a click, which simply closes it.
        if (item >= choices.size()) return response::Close{};
        const StoreResult moved = move_preset(shared, preset, row_place, choices[item], state);
        auto record = borrow_shared(shared);
        if (moved) {
          record->notice.reset();
          // Asks the browser to select the destination at its next refresh, so the moved preset
          // stays in view.
          record->place_request = BrowserPlace::user(choices[item]);
        } else {
          record->notice = moved.error();
        }
        record->dirty = true;
        return response::Close{};
      });
}

StoreResult move_preset(const BrowserSharedCell& shared, const PresetRef& preset, const BrowserPlace& row_place,
                        const std::optional<std::string>& target, EditorState& state) {
  const StoreResult moved = borrow_shared(shared)->store.move_to(preset, target);
  // `row_place` is the preset's place before the move; the name is unchanged, so the check still
  // finds the editor's preset.
  if (moved && is_current_preset(state.preset_status(), row_place, preset.name))
    state.preset_status().place = PresetPlace::user(target);
  return moved;
}

std::unique_ptr<Overlay> folder_rename_field(const BrowserSharedCell& shared, std::string folder, bool was_selected,
                                             DesignRect field) {
  auto text = std::make_unique<TextField>(field, folder, [shared, folder, was_selected](std::string typed, EditorState& state) {
    return commit_folder_rename(shared, folder, was_selected, typed, state);
  });
  text->label = "Folder Name";
  return text;
}

// dirty is set before the store call, so a failed rename still repaints its notice; the Repaint
// response keeps the field open for another try.
Response commit_folder_rename(const BrowserSharedCell& shared, const std::string& old_name, bool was_selected,
                              const std::string& text, EditorState& state) {
  auto record = borrow_shared(shared);
  record->dirty = true;
  const StoreResult done = record->store.rename_folder(old_name, text);
  if (!done) {
    record->notice = done.error();
    return response::Repaint{};
  }
  // The editor's place and the selection request use the typed text with its surrounding white
  // space trimmed, so "  Keys " becomes "Keys".
  const std::string name(unicode::trim_white_space(text));
  if (state.preset_status().place == PresetPlace::user(old_name)) state.preset_status().place = PresetPlace::user(name);
  // Only a folder that was selected when its menu opened is reselected under its new name.
  if (was_selected) record->place_request = BrowserPlace::user(name);
  record->notice.reset();
  return response::Close{};
}

// Follows the same steps as commit_folder_rename, but only the editor's name changes; its place
// stays as it was.
Response commit_preset_rename(const BrowserSharedCell& shared, const PresetRef& preset,
                              const BrowserPlace& row_place, const std::string& text, EditorState& state) {
  auto record = borrow_shared(shared);
  record->dirty = true;
  const StoreResult done = record->store.rename(preset, text);
  if (!done) {
    record->notice = done.error();
    return response::Repaint{};
  }
  if (is_current_preset(state.preset_status(), row_place, preset.name))
    state.preset_status().name = std::string(unicode::trim_white_space(text));
  record->notice.reset();
  return response::Close{};
}

}  // namespace mosswork
