// Building the browser and its two lists from the factory table and the user store.

#include "mosswork/browser/preset_browser.h"

#include <algorithm>

#include "mosswork/editor_state.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

// Returns a List choose callback that copies the shared slot pointer, so a chosen row lands in the
// same slot the browser keeps as `place_activation_` or `row_activation_`. The callback answers
// Ignored and leaves it to the browser to act on the stored row.
List::Choose write_slot(const PresetBrowser::Slot& slot) {
  return [slot](std::size_t row, EditorState&) -> Response {
    *slot = row;
    return response::Ignored{};
  };
}

// Selects `row` in a list just built in place of one scrolled to `scroll`.
void show_selection(List& list, std::optional<std::size_t> row, float scroll, PresetBrowser::View view) {
  // `centre` ignores the old scroll and centres the row. With no row, the freshly built list is
  // left as it was built.
  if (view == PresetBrowser::View::centre) {
    if (row) list.select_centred(*row);
    return;
  }
  // `keep` and `reveal` restore the old offset, so the row under the pointer is still the one that
  // was clicked. `reveal` then scrolls only as far as needed to show a row that moved.
  list.selected = row;
  list.scroll_to(scroll);
  if (view == PresetBrowser::View::reveal && row) list.scroll_into_view(*row);
}

}  // namespace

// Both lists and the search field start empty and are replaced by the rebuild calls below. The
// order matters. `shared_` must exist before `first_selected_place` borrows its store, `selected_`
// before `rebuild_sidebar` looks it up, and `reset_search` clears `query_` before `filter_rows`
// reads it.
PresetBrowser::PresetBrowser(DesignRect rect, SharedPresetStore store, std::span<const FactoryPreset> factory,
                             EditorState& state)
    : sidebar_({}, {}, {}),
      rows_({}, {}, {}),
      search_({}, "", {}),
      place_activation_(std::make_shared<std::optional<std::size_t>>()),
      row_activation_(std::make_shared<std::optional<std::size_t>>()),
      text_(TextHandles::for_thread()),
      rect_(rect),
      editor_width_(state.design_width()),
      editor_height_(state.design_height()),
      preset_io_(state.preset_io()) {
  shared_ = make_shared_cell<BrowserShared>(BrowserShared{std::nullopt, std::nullopt, std::move(store), factory, false});
  // Picks the opening place from the factory table, the store and the editor's preset status. If
  // that place is not listed, `rebuild_sidebar` replaces it with the user root.
  selected_ = first_selected_place(factory, borrow_shared(shared_)->store, state.preset_status());
  // Records the editor's preset name, place and status line as they stand when the browser opens.
  current_ = snapshot_of(state);
  reset_search();
  rebuild_sidebar(View::centre);
  rebuild_rows(state, View::centre);
}

PresetBrowser::Snapshot PresetBrowser::snapshot_of(const EditorState& state) {
  return {state.preset_status().name, state.preset_status().place, state.status()};
}

void PresetBrowser::reset_search() {
  // The field is rebuilt at the current search rectangle rather than just emptied. Clearing
  // `query_` makes the next `filter_rows` filter by place again.
  search_ = TextField(search_rect(), "", {});
  search_.label = "Search";
  query_.clear();
}

void PresetBrowser::rebuild_sidebar(View view) {
  {
    // The borrow lives only in this block, so it is released before the list is built and the
    // selection shown.
    auto shared = borrow_shared(shared_);
    places_ = build_places(shared->factory, shared->store.list());
  }
  // A folder deleted or renamed behind the selection, or restored with the editor but
  // gone since, falls back to the user root.
  auto found = std::find(places_.begin(), places_.end(), selected_);
  // If even the user root is missing, `found` stays at end and no sidebar row is selected. `keep`
  // turns into `reveal` because the selection has moved to another row.
  if (found == places_.end()) {
    selected_ = BrowserPlace::user(std::nullopt);
    found = std::find(places_.begin(), places_.end(), selected_);
    if (view == View::keep) view = View::reveal;
  }
  std::vector<std::string> labels;
  std::vector<std::uint8_t> styles;
  labels.reserve(places_.size());
  for (const BrowserPlace& p : places_) {
    labels.push_back(browser_place_label(p));
    // Headings get style 1 and every other row gets style 0. In the tests, "FACTORY" gets 1 and "
    // Bass" gets 0.
    styles.push_back(p.kind == BrowserPlace::Kind::heading ? 1 : 0);
  }
  // The old offset is read before `sidebar_` is replaced, because the new List has its own
  // starting scroll.
  const float scroll = sidebar_.scroll;
  sidebar_ = List(sidebar_rect(), std::move(labels), write_slot(place_activation_));
  sidebar_.row_styles = std::move(styles);
  std::optional<std::size_t> row;
  if (found != places_.end()) row = static_cast<std::size_t>(found - places_.begin());
  show_selection(sidebar_, row, scroll, view);
}

void PresetBrowser::rebuild_rows(const EditorState& state, View view) {
  {
    auto shared = borrow_shared(shared_);
    // `listed_` holds every preset of this listing. Later keystrokes filter it without listing the
    // store again.
    listed_ = collect_entries(shared->factory, shared->store.list());
  }
  filter_rows(state, view);
}

void PresetBrowser::filter_rows(const EditorState& state, View view) {
  // The query is trimmed and lowercased, so " PAD " searches for "pad". A query of only white
  // space filters by place.
  const std::string wanted = unicode::to_lower(unicode::trim_white_space(query_));
  visible_ = wanted.empty() ? filter_entries_by_place(listed_, selected_) : filter_entries_by_search(listed_, wanted);
  std::vector<std::string> labels;
  labels.reserve(visible_.size());
  // While a query is typed, each label carries its place, as in "Warm Pad  ·  Factory · Bass".
  for (const BrowserEntry& e : visible_) labels.push_back(browser_row_label(e, !query_.empty()));
  const float scroll = rows_.scroll;
  rows_ = List(rows_rect(), std::move(labels), write_slot(row_activation_));
  // Row indices of a drag in progress no longer name the same presets.
  drag_candidate_.reset();
  dragging_.reset();
  show_selection(rows_, find_current_row(visible_, state.preset_status()), scroll, view);
}

std::optional<std::string> PresetBrowser::notice() const {
  auto shared = borrow_shared(shared_);
  // A notice in the shared record wins over the store's footer text.
  if (shared->notice) return shared->notice;
  return shared->store.footer_text();
}

std::unique_ptr<Overlay> open_preset_browser(EditorState& state, DesignRect frame) {
  const PresetStoreCell& cell = state.preset_store();
  // Returns nothing when the editor has no store cell, when the cell cannot be borrowed now, or
  // when it holds no store. The probing borrow ends with the block, before the browser is built.
  if (!cell) return nullptr;
  {
    auto store = cell->try_borrow();
    if (!store || !**store) return nullptr;
  }
  return std::make_unique<PresetBrowser>(frame, SharedPresetStore(cell), state.factory_presets(), state);
}

void install_preset_browser(EditorState& state) {
  state.targets.open_browser = [](EditorState& s, ControlId, DesignRect frame) { return open_preset_browser(s, frame); };
}

}  // namespace mosswork
