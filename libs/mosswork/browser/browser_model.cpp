/*
 * Translates between the editor's preset place and the browser's places, builds the sidebar's
 * place list and the flat list of presets from the factory table and the user store's listing, and
 * filters and labels those presets for display. The shared record is reached only through
 * borrow_shared, which ends the program when the record is already borrowed, so a caller must
 * release one borrow before taking another or calling set_notice. find_current_row,
 * first_selected_place and is_current_preset compare the editor's PresetStatus against browser
 * places to decide what shows as current and where the browser opens.
 */
#include "mosswork/browser/browser_model.h"

#include <algorithm>
#include <iterator>

#include "mosswork/editor_state.h"
#include "support/fatal.h"
#include "support/unicode.h"

namespace mosswork {

// try_borrow gives nothing while another borrow is alive, for example calling set_notice while
// holding the result of this function, and that ends the program.
Cell<BrowserShared>::Borrow borrow_shared(const BrowserSharedCell& shared) {
  auto borrow = shared->try_borrow();
  if (!borrow) fatal("preset browser: its shared record is already in use");
  return std::move(*borrow);
}

// Takes and drops its own short borrow, so it must not be called while the caller holds one.
void set_notice(const BrowserSharedCell& shared, std::optional<std::string> notice) {
  borrow_shared(shared)->notice = std::move(notice);
}

// A factory place without text becomes the empty category and a user place without text becomes
// the root; any other kind has no browser place.
std::optional<BrowserPlace> browser_place_of(const PresetPlace& place) {
  if (place.kind == PresetPlace::Kind::factory) return BrowserPlace::factory(place.text.value_or(""));
  if (place.kind == PresetPlace::Kind::user) return BrowserPlace::user(place.text);
  return std::nullopt;
}

// Every kind other than factory maps to a user place; heading and new_folder carry no folder and
// so map to the user root.
PresetPlace preset_place_of(const BrowserPlace& place) {
  if (place.kind == BrowserPlace::Kind::factory) return PresetPlace::factory(place.text);
  return PresetPlace::user(place.folder());
}

namespace {

// Keeps each category once, in the order first seen: A, B, A gives A, B.
std::vector<std::string> factory_categories(std::span<const FactoryPreset> factory) {
  std::vector<std::string> categories;
  for (const FactoryPreset& p : factory)
    if (std::find(categories.begin(), categories.end(), p.category) == categories.end())
      categories.emplace_back(p.category);
  return categories;
}

}  // namespace

// The FACTORY heading appears only when there is a category; the USER heading and the new-folder
// row are always there. An empty factory table with root and "Drums" gives USER, root, Drums, new
// folder.
std::vector<BrowserPlace> build_places(std::span<const FactoryPreset> factory, std::span<const PresetFolder> listing) {
  std::vector<BrowserPlace> places;
  const std::vector<std::string> categories = factory_categories(factory);
  if (!categories.empty()) places.push_back(BrowserPlace::heading("FACTORY"));
  for (const std::string& c : categories) places.push_back(BrowserPlace::factory(c));
  places.push_back(BrowserPlace::heading("USER"));
  for (const PresetFolder& f : listing) places.push_back(BrowserPlace::user(f.folder));
  places.push_back(BrowserPlace::new_folder());
  return places;
}

// The listing is taken by value so that folder and preset names can be moved out rather than
// copied.
std::vector<BrowserEntry> collect_entries(std::span<const FactoryPreset> factory, std::vector<PresetFolder> listing) {
  std::vector<BrowserEntry> entries;
  std::size_t user_count = 0;
  for (const PresetFolder& f : listing) user_count += f.names.size();
  entries.reserve(factory.size() + user_count);
  for (const FactoryPreset& p : factory)
    entries.push_back({std::string(p.name), BrowserPlace::factory(std::string(p.category))});
  for (PresetFolder& f : listing) {
    // One place per folder, copied into each of its entries.
    const BrowserPlace place = BrowserPlace::user(std::move(f.folder));
    for (std::string& name : f.names) entries.push_back({std::move(name), place});
  }
  return entries;
}

std::vector<BrowserEntry> filter_entries_by_place(std::span<const BrowserEntry> entries, const BrowserPlace& place) {
  std::vector<BrowserEntry> kept;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
               [&](const BrowserEntry& e) { return e.place == place; });
  return kept;
}

// Each name is lower-cased into the reused buffer before the substring test; an empty query
// matches every entry.
std::vector<BrowserEntry> filter_entries_by_search(std::span<const BrowserEntry> entries, std::string_view query) {
  std::vector<BrowserEntry> kept;
  std::string lower;  // one buffer for every name
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), [&](const BrowserEntry& e) {
    lower.clear();
    unicode::append_lower(lower, e.name);
    return lower.find(query) != std::string::npos;
  });
  return kept;
}

std::string browser_place_label(const BrowserPlace& place) {
  switch (place.kind) {
    case BrowserPlace::Kind::heading: return place.text;
    case BrowserPlace::Kind::factory:
    // Indented three spaces so that these rows sit under their heading.
    case BrowserPlace::Kind::user_folder: return "   " + place.text;
    case BrowserPlace::Kind::user_root: return "   " + std::string(ROOT_FOLDER_NAME);
    case BrowserPlace::Kind::new_folder: return "   + New Folder";
  }
  // Reached only for a value outside the enum.
  return {};
}

// Searching, "Warm Pad" in folder "Keys" reads "Warm Pad  ·  User · Keys"; in the root, the root
// folder's name replaces the folder name.
std::string browser_row_label(const BrowserEntry& entry, bool searching) {
  if (!searching) return entry.name;
  const std::string where = entry.place.kind == BrowserPlace::Kind::factory
                                ? "Factory \u00b7 " + entry.place.text
                                : "User \u00b7 " + (entry.place.kind == BrowserPlace::Kind::user_folder
                                                        ? entry.place.text
                                                        : std::string(ROOT_FOLDER_NAME));
  return entry.name + "  \u00b7  " + where;
}

// With no name there is no row; when the editor's place has no browser form, the first row with
// the name matches whatever its place.
std::optional<std::size_t> find_current_row(std::span<const BrowserEntry> rows, const PresetStatus& status) {
  if (!status.name) return std::nullopt;
  const std::optional<BrowserPlace> place = browser_place_of(status.place);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == *status.name && (!place || rows[i].place == *place)) return i;
  return std::nullopt;
}

// Tried in order: the editor's place; the place of the first entry with the editor's name, where
// factory entries come before user ones; the first factory preset's category; the user root.
BrowserPlace first_selected_place(std::span<const FactoryPreset> factory, const SharedPresetStore& store,
                                  const PresetStatus& status) {
  if (auto place = browser_place_of(status.place)) return *place;
  if (status.name) {
    for (const BrowserEntry& e : collect_entries(factory, store.list()))
      if (e.name == *status.name) return e.place;
  }
  if (!factory.empty()) return BrowserPlace::factory(std::string(factory.front().category));
  return BrowserPlace::user(std::nullopt);
}

// Factory places never match; a user place is compared by mapping it back to the editor's form.
bool is_current_preset(const PresetStatus& status, const BrowserPlace& place, std::string_view name) {
  return place.is_user() && status.place == preset_place_of(place) && status.name && *status.name == name;
}

}  // namespace mosswork
