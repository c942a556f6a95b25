#pragma once

// What the preset browser knows: its places (sidebar rows), the presets it can list and
// the record it shares with the menus and dialogs it opens over itself. A menu's action
// writes its outcome into the shared record; the browser picks it up at its next refresh.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork/presets.h"
#include "support/cell.h"
#include "support/quoted.h"

namespace mosswork {

struct PresetStatus;

// One sidebar row, or the place a preset lives in (factory, user root or user folder).
struct BrowserPlace {
  enum class Kind { heading, factory, user_root, user_folder, new_folder };
  Kind kind = Kind::user_root;
  std::string text;  // the heading text, the category or the folder name

  static BrowserPlace heading(std::string t) { return {Kind::heading, std::move(t)}; }
  static BrowserPlace factory(std::string category) { return {Kind::factory, std::move(category)}; }
  static BrowserPlace user(std::optional<std::string> folder) {
    return folder ? BrowserPlace{Kind::user_folder, std::move(*folder)} : BrowserPlace{Kind::user_root, {}};
  }
  static BrowserPlace new_folder() { return {Kind::new_folder, {}}; }

  bool is_user() const { return kind == Kind::user_root || kind == Kind::user_folder; }
  // The store's folder for a user place (absent for the root).
  std::optional<std::string> folder() const {
    return kind == Kind::user_folder ? std::optional(text) : std::nullopt;
  }
  friend bool operator==(const BrowserPlace&, const BrowserPlace&) = default;
};

// One preset the browser can list.
struct BrowserEntry {
  std::string name;
  BrowserPlace place;  // factory, user root or user folder
};

struct BrowserShared {
  std::optional<std::string> notice;
  std::optional<BrowserPlace> place_request;
  SharedPresetStore store;
  std::span<const FactoryPreset> factory;
  bool dirty = false;
};
using BrowserSharedCell = SharedCell<BrowserShared>;

// The shared record borrowed for one store call or field update. The browser and its
// overlays run one at a time on the UI thread, so a refused borrow is a programming error.
Cell<BrowserShared>::Borrow borrow_shared(const BrowserSharedCell& shared);
void set_notice(const BrowserSharedCell& shared, std::optional<std::string> notice);

// The editor's place as a browser place (none for no place), and a preset's place back.
std::optional<BrowserPlace> browser_place_of(const PresetPlace& place);
PresetPlace preset_place_of(const BrowserPlace& place);

// Headings, factory categories in first-seen order, the user places as listed, new folder.
std::vector<BrowserPlace> build_places(std::span<const FactoryPreset> factory, std::span<const PresetFolder> listing);
// The factory presets in table order, then the user presets as listed (their names moved out).
std::vector<BrowserEntry> collect_entries(std::span<const FactoryPreset> factory, std::vector<PresetFolder> listing);
// The entries that match, in order.
std::vector<BrowserEntry> filter_entries_by_place(std::span<const BrowserEntry> entries, const BrowserPlace& place);
// `query` already trimmed and lower-cased.
std::vector<BrowserEntry> filter_entries_by_search(std::span<const BrowserEntry> entries, std::string_view query);

std::string browser_place_label(const BrowserPlace& place);
// The plain name while no query is typed, else the name followed by where it lives.
std::string browser_row_label(const BrowserEntry& entry, bool searching);

// The row that shows the editor's current preset, when one does.
std::optional<std::size_t> find_current_row(std::span<const BrowserEntry> rows, const PresetStatus& status);
// The place the browser opens on. The store is listed only for a named sound without a place.
BrowserPlace first_selected_place(std::span<const FactoryPreset> factory, const SharedPresetStore& store,
                                  const PresetStatus& status);

// Whether the editor's current preset is `name` in the user place `place`.
bool is_current_preset(const PresetStatus& status, const BrowserPlace& place, std::string_view name);

}  // namespace mosswork
