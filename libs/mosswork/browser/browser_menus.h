#pragma once

// The browser's context menus, the Move to… list and the inline rename fields: overlays
// of their own that reach the browser only through its shared record.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "mosswork/browser/browser_model.h"
#include "mosswork/overlays/list.h"

namespace mosswork {

struct MenuFrame {
  float editor_width;
  float editor_height;
};

// Where a menu of `height` opens at a point: inside the faceplate, above the point when
// it does not fit below.
DesignRect menu_rect_at(DesignPoint p, float height, MenuFrame frame);

std::unique_ptr<Overlay> preset_menu(const BrowserSharedCell& shared, PresetRef preset, BrowserPlace row_place,
                                     DesignPoint at, DesignRect field, DesignRect dialog, MenuFrame frame);
std::unique_ptr<Overlay> folder_menu(const BrowserSharedCell& shared, std::string folder, bool was_selected,
                                     DesignPoint at, DesignRect field, DesignRect dialog, MenuFrame frame);
std::unique_ptr<List> move_to_choices(const BrowserSharedCell& shared, DesignPoint anchor, PresetRef preset,
                                      BrowserPlace row_place, MenuFrame frame);
const PresetFolder* find_listed_folder(std::span<const PresetFolder> listing, const std::string& name);

// The inline field that names a folder; `was_selected` keeps the renamed folder selected.
std::unique_ptr<Overlay> folder_rename_field(const BrowserSharedCell& shared, std::string folder, bool was_selected,
                                             DesignRect field);

Response commit_folder_rename(const BrowserSharedCell& shared, const std::string& old_name, bool was_selected,
                              const std::string& text, EditorState& state);
Response commit_preset_rename(const BrowserSharedCell& shared, const PresetRef& preset,
                              const BrowserPlace& row_place, const std::string& text, EditorState& state);
// Moves a user preset; when the editor shows it, the editor's place follows.
StoreResult move_preset(const BrowserSharedCell& shared, const PresetRef& preset, const BrowserPlace& row_place,
                        const std::optional<std::string>& target, EditorState& state);

// The footer's Export menu: the current sound as one file, or every user preset as a library.
std::unique_ptr<Overlay> export_menu(const BrowserSharedCell& shared, DesignRect rect);

// The question asked before a folder is deleted, by how many presets it holds.
std::string delete_folder_question(const std::string& folder, std::size_t count);

}  // namespace mosswork
