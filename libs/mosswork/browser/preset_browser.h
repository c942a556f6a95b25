#pragma once

// The preset browser: an overlay with a search field, a sidebar of places (factory
// categories, the user root and folders) and the presets of the selected place, or of
// every place while a search is typed. A click or Enter loads a preset; user presets and
// folders are renamed, moved and deleted through menus, dialogs and drag and drop, all
// through the user store's own checks.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/browser/browser_model.h"
#include "mosswork/editor/overlay.h"
#include "mosswork/overlays/list.h"
#include "mosswork/overlays/text_field.h"
#include "mosswork-host-native/preset_io.h"
#include "mosswork/presets/preset_text.h"

namespace mosswork {

class PresetBrowser final : public Overlay {
 public:
  using Slot = std::shared_ptr<std::optional<std::size_t>>;
  struct FooterButton {
    std::string label;
    DesignRect rect;
  };
  struct Drag {
    std::size_t row;
    DesignPoint point;
  };

  PresetBrowser(DesignRect rect, SharedPresetStore store, std::span<const FactoryPreset> factory,
                EditorState& state);

  // --- layout (design pixels, from the rectangle alone) ---
  float sidebar_width() const;
  DesignRect search_rect() const;
  DesignRect close_box() const;
  DesignRect sidebar_rect() const;
  DesignRect rows_rect() const;
  std::vector<FooterButton> footer_buttons() const;
  DesignRect notice_rect() const;
  // The list's row under a point inside its row area, when that row exists.
  static std::optional<std::size_t> row_under(const List& list, float px, float py);
  static DesignRect row_rect(const List& list, std::size_t row);
  static bool on_menu_button(const List& list, float px);

  // --- model ---
  // Where a rebuilt list shows its selection. The lists centre it when the browser opens
  // and the rows when their place or search changes; otherwise a list stays where it was
  // scrolled, so that the row under the pointer is still the one clicked, and `reveal`
  // scrolls just far enough to show a selection that moved.
  enum class View { centre, keep, reveal };
  // The sidebar and the rows are rebuilt over a fresh listing of the store: on opening,
  // when a place is chosen, after the browser's own changes and when a refresh sees the
  // editor's preset or the shared record change. Typing a search filters the listing of
  // the last rebuild (filter_rows) and leaves the store alone. A selected place that is no
  // longer listed gives way to the user root.
  void rebuild_sidebar(View view);
  void rebuild_rows(const EditorState& state, View view);
  void filter_rows(const EditorState& state, View view);
  const std::vector<BrowserPlace>& places() const { return places_; }
  const std::vector<BrowserEntry>& visible() const { return visible_; }
  const BrowserPlace& selected() const { return selected_; }
  const std::string& query() const { return query_; }
  const List& sidebar() const { return sidebar_; }
  const List& rows() const { return rows_; }
  const TextField& search() const { return search_; }
  const BrowserSharedCell& shared() const { return shared_; }
  std::optional<std::string> notice() const;
  const std::optional<Drag>& dragging() const { return dragging_; }

  // --- input helpers ---
  Response load_browser_entry(std::size_t row, EditorState& state);
  Response route_to_lists(const InputEvent& input, EditorState& state);
  Response open_context_menu(DesignPoint p);
  // The user place a dragged row may be dropped on at a point, with its sidebar index.
  std::optional<std::pair<std::size_t, BrowserPlace>> drop_target(std::size_t row, DesignPoint p) const;
  DesignRect drag_ghost_rect(std::size_t row, DesignPoint p) const;
  std::vector<DesignRect> drag_damage(std::size_t row, DesignPoint p) const;
  DesignRect dialog_rect() const;
  DesignRect export_menu_rect() const;

  // --- Overlay ---
  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  CursorKind cursor_at(float x, float y) const override;
  Response event(const InputEvent& input, EditorState& state) override;
  bool accepts_key() const override { return true; }
  Redraw refresh(const EditorState& state) override;

 private:
  struct Snapshot {
    std::optional<std::string> name;
    PresetPlace place;
    std::optional<std::string> status;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  static Snapshot snapshot_of(const EditorState& state);

  Response on_press(const input::Press& press, EditorState& state);
  Response on_release(const input::Release& release, EditorState& state);
  Response on_move(const input::PointerMove& move, EditorState& state);
  Response on_key(const input::Key& key, EditorState& state);
  Response on_drag_move(DesignPoint p);
  Response end_drag(EditorState& state);
  Response run_footer(const std::string& label, EditorState& state);
  Response choose_place(std::size_t index, EditorState& state);
  void reset_search();
  std::vector<DesignRect> hover_damage(const List& list, std::optional<std::size_t> row) const;

  List sidebar_;
  List rows_;
  std::optional<std::size_t> hover_place_;
  std::optional<std::size_t> hover_row_;
  std::optional<std::size_t> hover_button_;
  std::optional<Drag> drag_candidate_;
  std::optional<Drag> dragging_;
  TextField search_;
  std::string query_;
  std::vector<BrowserPlace> places_;
  std::vector<BrowserEntry> listed_;  // every preset of the last rebuild's listing
  std::vector<BrowserEntry> visible_;
  Snapshot current_;
  BrowserPlace selected_;
  BrowserSharedCell shared_;
  Slot place_activation_;
  Slot row_activation_;
  TextHandles text_;
  DesignRect rect_;
  float editor_width_;
  float editor_height_;
  std::shared_ptr<PresetIo> preset_io_;  // the host's file dialogs, when it offers them
  bool close_hover_ = false;
};

// The browser over the editor's store and factory presets in `frame`, or nothing when the
// editor has no user store.
std::unique_ptr<Overlay> open_preset_browser(EditorState& state, DesignRect frame);
// Makes the editor's browse command open the browser.
void install_preset_browser(EditorState& state);

}  // namespace mosswork
