// Opening the row menus, and dragging a user preset onto another folder.

#include <algorithm>
#include <cmath>

#include "mosswork/browser/browser_menus.h"
#include "mosswork/browser/preset_browser.h"
#include "mosswork/editor_state.h"
#include "mosswork/widgets/dialog_paint.h"

namespace mosswork {

// Places the browser's pop-ups, opens the right-click menus for rows and folders, and moves a user
// preset when it is dragged onto another user folder in the sidebar. A row opens a preset menu
// only for user presets and a sidebar entry opens a folder menu only for user folders; anything
// else just repaints. A drag begins as drag_candidate_ from a left press, becomes dragging_ on its
// first on_drag_move, and end_drag clears both, checks the drop with drop_target, moves the preset
// and rebuilds both lists.
DesignRect PresetBrowser::dialog_rect() const { return dialog_place(rect_, 260.0f, 74.0f, editor_width_, editor_height_); }

DesignRect PresetBrowser::export_menu_rect() const {
  DesignPoint at{rect_.x + 1.0f, rect_.y + rect_.height - 29.0f};
  for (const FooterButton& b : footer_buttons())
    if (b.label == "Export") at = {b.rect.x, b.rect.y};
  // The 150-wide menu keeps 2 px from both edges: with an editor 600 wide, x is at most 448.
  const float x = std::max(std::min(at.x, editor_width_ - 152.0f), 2.0f);
  float y = at.y - 42.0f;
  // The menu sits 42 px above the Export button, and moves up a further 42 only when the button is
  // within 2 px of the bottom edge.
  if (y + 42.0f > editor_height_ - 2.0f) y = std::max(y - 42.0f, 2.0f);
  return {x, y, 150.0f, 42.0f};
}

Response PresetBrowser::open_context_menu(DesignPoint p) {
  const MenuFrame frame{editor_width_, editor_height_};
  if (auto row = row_under(rows_, p.x, p.y)) {
    const BrowserEntry& entry = visible_[*row];
    if (!entry.place.is_user()) return response::Repaint{};
    const DesignRect r = row_rect(rows_, *row);
    const float s = sidebar_width();
    const DesignRect field{rect_.x + s + 9.0f, r.y, rect_.width - s - 14.0f, List::ROW_HEIGHT};
    return response::Open{preset_menu(shared_, PresetRef{entry.name, entry.place.folder()}, entry.place, p, field,
                                      dialog_rect(), frame)};
  }
  if (auto place = row_under(sidebar_, p.x, p.y); place && places_[*place].kind == BrowserPlace::Kind::user_folder) {
    const DesignRect r = row_rect(sidebar_, *place);
    const DesignRect field{rect_.x + 5.0f, r.y, sidebar_width() - 2.0f, List::ROW_HEIGHT};
    return response::Open{folder_menu(shared_, places_[*place].text, places_[*place] == selected_, p, field,
                                      dialog_rect(), frame)};
  }
  return response::Repaint{};
}

std::optional<std::pair<std::size_t, BrowserPlace>> PresetBrowser::drop_target(std::size_t row, DesignPoint p) const {
  if (row >= visible_.size()) return std::nullopt;
  const auto index = row_under(sidebar_, p.x, p.y);
  // A drop counts only on a user folder that differs from the preset's own place.
  if (!index || !places_[*index].is_user() || places_[*index] == visible_[row].place) return std::nullopt;
  return std::pair{*index, places_[*index]};
}

Response PresetBrowser::on_drag_move(DesignPoint p) {
  response::Damage damage;
  if (!dragging_) {
    for (const auto& r : hover_damage(sidebar_, hover_place_)) damage.rects.push_back(r);
    for (const auto& r : hover_damage(rows_, hover_row_)) damage.rects.push_back(r);
    // The first move of a drag damages the current hover highlights of both lists before any drag
    // drawing.
    dragging_ = Drag{drag_candidate_->row, p};
  } else {
    // The drawing at the previous point is damaged, then the drawing at the new point below, so
    // the old image is cleared.
    for (const auto& r : drag_damage(dragging_->row, dragging_->point)) damage.rects.push_back(r);
  }
  dragging_->point = p;
  for (const auto& r : drag_damage(dragging_->row, p)) damage.rects.push_back(r);
  return damage.rects.empty() ? Response(response::Ignored{}) : Response(std::move(damage));
}

Response PresetBrowser::end_drag(EditorState& state) {
  // The exchange clears dragging_ before the move runs.
  const Drag drag = *std::exchange(dragging_, std::nullopt);
  drag_candidate_.reset();
  const auto target = drop_target(drag.row, drag.point);
  if (!target) return response::Repaint{};
  // The entry is copied because both lists are rebuilt below.
  const BrowserEntry entry = visible_[drag.row];
  const StoreResult moved =
      move_preset(shared_, PresetRef{entry.name, entry.place.folder()}, entry.place, target->second.folder(), state);
  if (!moved) {
    set_notice(shared_, moved.error());
  } else {
    selected_ = target->second;
    set_notice(shared_, std::nullopt);
  }
  // The target was under the pointer; the rows show its presets once the move went through.
  rebuild_sidebar(View::keep);
  // After a move the rows are centred on the target folder now selected; after a failure the view
  // stays.
  rebuild_rows(state, moved ? View::centre : View::keep);
  return response::Repaint{};
}

}  // namespace mosswork
