/*
 * These tests drive PresetBrowser through the overlay rig's editor state with synthetic presses,
 * releases, moves, keys and wheel turns. They check the sidebar and row lists, selection and
 * scroll, the footer notice and the editor's preset status and parameter values. BrowserTest
 * builds browsers over in-memory stores and a five-entry factory table. DiskBrowserTest puts a
 * FolderPresetStore on a temporary directory, so renames, moves, deletes and saves can be checked
 * as files on disk, including files changed behind the browser's back. Row positions come from
 * 18-pixel rows below a 3-pixel top inset.
 */
#include <filesystem>
#include <fstream>

#include "mosswork/browser/browser_menus.h"
#include "mosswork/browser/preset_browser.h"
#include "mosswork/overlays/confirm_dialog.h"
#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/preset_actions/install.h"
#include "mosswork/overlays/text_field.h"
#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/overlays/tests/overlay_rig.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {
using namespace testing;
namespace fs = std::filesystem;

// Compares every field exactly, so a rectangle off by any fraction fails.
bool same(const DesignRect& a, const DesignRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

constexpr std::string_view BASS_TEXT = "# mosswork preset\nformat = 1\nname = Deep\np0 = 0.25\n";
constexpr std::string_view KEYS_TEXT = "# mosswork preset\nformat = 1\nname = Tines\np0 = 0.75\n";
// "Bass" appears at both ends of the table with Keys between. The sidebar still lists it once, and
// its rows keep table order: Deep, Round, Warm Pad.
const FactoryPreset FACTORY[] = {
    {"Bass", "Deep", BASS_TEXT}, {"Bass", "Round", BASS_TEXT}, {"Dual", "Split", KEYS_TEXT},
    {"Keys", "Tines", KEYS_TEXT}, {"Bass", "Warm Pad", BASS_TEXT}};

// Builds preset text whose `name` line may differ from the name the preset is saved under. One
// test relies on that difference.
std::string user_preset(std::string_view name, float p0) {
  return "# mosswork preset\nformat = 1\nname = " + std::string(name) + "\np0 = " + std::to_string(p0) + "\n";
}

struct BrowserTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  void SetUp() override { ASSERT_TRUE(rig.build()); }

  void use_store(std::unique_ptr<PresetStore> store) { rig.state->set_presets(std::move(store), FACTORY); }
  SharedPresetStore store() const { return SharedPresetStore(rig.state->preset_store()); }
  // The cast holds because `open_preset_browser` only ever returns a PresetBrowser or null, and
  // null stays null.
  std::unique_ptr<PresetBrowser> open() {
    auto overlay = open_preset_browser(*rig.state, rig.state->dialog_frame());
    return std::unique_ptr<PresetBrowser>(static_cast<PresetBrowser*>(overlay.release()));
  }
  // The centre of a list row as the pointer reaches it.
  static DesignPoint row_point(const List& list, std::size_t row, float dx = 20.0f) {
    const DesignRect r = PresetBrowser::row_rect(list, row);
    // The point is 9 pixels down the row, its vertical centre, and `dx` pixels in from its left
    // edge.
    return {r.x + dx, r.y + 9.0f};
  }
  Response click(PresetBrowser& b, DesignPoint p) {
    // A click is a press followed by a release at the same point. Only the release's answer is
    // returned, because that is where a new overlay shows up.
    b.event(press_at(p.x, p.y), *rig.state);
    return b.event(release_at(p.x, p.y), *rig.state);
  }
  std::size_t place_index(const PresetBrowser& b, const BrowserPlace& p) {
    const auto& places = b.places();
    return static_cast<std::size_t>(std::find(places.begin(), places.end(), p) - places.begin());
  }
  std::vector<std::string> row_labels(const PresetBrowser& b) { return b.rows().items; }
  // Runs an overlay's answer the way the view would: the top overlay is what `stack` ends with.
  static std::unique_ptr<Overlay> opened(Response r) {
    // A menu or dialog may arrive as either Open or Replace. Any other answer means nothing
    // opened.
    if (auto* o = std::get_if<response::Open>(&r)) return std::move(o->overlay);
    if (auto* o = std::get_if<response::Replace>(&r)) return std::move(o->overlay);
    return nullptr;
  }
};

TEST_F(BrowserTest, SidebarListsFactoryCategoriesOnceThenTheUserPlaces) {
  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->create_folder("Leads"));
  use_store(std::move(memory));
  auto b = open();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->sidebar().items, (std::vector<std::string>{"FACTORY", "   Bass", "   Dual", "   Keys", "USER",
                                                           "   Uncategorised", "   Leads", "   + New Folder"}));
  EXPECT_EQ(b->sidebar().row_styles[0], 1);
  EXPECT_EQ(b->sidebar().row_styles[1], 0);
  // No place yet: the first factory category, its presets in table order.
  EXPECT_EQ(b->selected(), BrowserPlace::factory("Bass"));
  EXPECT_EQ(row_labels(*b), (std::vector<std::string>{"Deep", "Round", "Warm Pad"}));
}

TEST_F(BrowserTest, OpensCentredOnTheFaceplateWithItsSpecifiedGeometry) {
  use_store(std::make_unique<MemoryPresetStore>());
  auto b = open();
  EXPECT_TRUE(same(b->rect(), {8, 8, 384, 284}));  // 400 × 300 faceplate
  const struct {
    float width, sidebar;
  } widths[] = {{300, 108}, {600, 170}, {200, 100}};
  for (const auto& c : widths) {
    PresetBrowser sized({0, 0, c.width, 300}, store(), FACTORY, *rig.state);
    EXPECT_FLOAT_EQ(sized.sidebar_width(), c.sidebar) << c.width;
  }
  const auto buttons = b->footer_buttons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons.back().label, "Save As\u2026");
  // Whole-pixel x and floored width: at most a pixel short of 5 px inside the right edge.
  EXPECT_NEAR(buttons.back().rect.x + buttons.back().rect.width, 8 + 384 - 5, 1.0f);
  EXPECT_LT(buttons[0].rect.x + buttons[0].rect.width, buttons[1].rect.x);
}

TEST_F(BrowserTest, SearchNarrowsAcrossPlacesAndChoosingAPlaceClearsIt) {
  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->save({"pad 2", std::nullopt}, user_preset("pad 2", 0.1f)));
  ASSERT_TRUE(memory->save({"Lead", std::nullopt}, user_preset("Lead", 0.1f)));
  use_store(std::move(memory));
  auto b = open();
  // Each character is sent as a key event. The stored query keeps the spaces, while the match
  // ignores them and case.
  for (char32_t c : std::u32string(U" PAD ")) b->event(input::Key{c, {}, true}, *rig.state);
  EXPECT_EQ(b->query(), " PAD ");
  // Factory matches come before user ones, each with its place in the label.
  EXPECT_EQ(row_labels(*b), (std::vector<std::string>{"Warm Pad  \u00b7  Factory \u00b7 Bass",
                                                      "pad 2  \u00b7  User \u00b7 Uncategorised"}));
  // A press on a heading selects nothing.
  click(*b, row_point(b->sidebar(), 0));
  EXPECT_EQ(b->sidebar().selected, place_index(*b, BrowserPlace::factory("Bass")));
  EXPECT_EQ(b->query(), " PAD ");
  // Choosing a user place empties both the query and the field's text, and the rows fall back to
  // that place's presets.
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user(std::nullopt))));
  EXPECT_EQ(b->query(), "");
  EXPECT_EQ(b->search().char_count(), 0u);
  EXPECT_EQ(row_labels(*b), (std::vector<std::string>{"Lead", "pad 2"}));
}

TEST_F(BrowserTest, ArrowDownOnlyMovesEnterOrAClickLoads) {
  auto memory = std::make_unique<MemoryPresetStore>();
  // Saved as "Mine" in "Leads", although the text inside names it "Other Name".
  ASSERT_TRUE(memory->save({"Mine", "Leads"}, user_preset("Other Name", 0.5f)));
  use_store(std::move(memory));
  auto b = open();
  // The first arrow selects row 0 and the second row 1 (Round). Moving the selection loads nothing
  // and sends nothing to the host.
  b->event(key_down(key::ARROW_DOWN), *rig.state);
  b->event(key_down(key::ARROW_DOWN), *rig.state);
  EXPECT_EQ(rig.state->preset_status().name, std::nullopt);
  EXPECT_TRUE(rig.host_lines().empty());
  EXPECT_EQ(b->rows().selected, 1u);
  EXPECT_TRUE(is<response::Repaint>(b->event(key_down(key::ENTER), *rig.state)));
  EXPECT_EQ(rig.state->preset_status().name, "Round");
  const auto host = rig.host_lines();
  // Round uses BASS_TEXT, whose p0 of 0.25 reaches the host as parameter 0.
  EXPECT_NE(std::find(host.begin(), host.end(), "value 0 0.250000"), host.end());
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::factory("Bass"));

  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Leads"))));
  click(*b, row_point(b->rows(), 0));
  // The row's name wins over the name inside the file.
  EXPECT_EQ(rig.state->preset_status().name, "Mine");
  EXPECT_FLOAT_EQ(rig.state->model().value(0), 0.5f);
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::user("Leads"));
  // Loading changed the editor's preset, so the refresh redraws everything and selects the loaded
  // row.
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->rows().selected, 0u);
}

TEST_F(BrowserTest, APresetGoneOrBrokenSinceTheListWasBuiltSaysSo) {
  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->save({"Vanishing", std::nullopt}, user_preset("Vanishing", 0.5f)));
  ASSERT_TRUE(memory->save({"Broken", std::nullopt}, "not a preset"));
  use_store(std::move(memory));
  rig.state->preset_status().place = PresetPlace::user(std::nullopt);
  auto b = open();
  // Both presets are listed in name order. "Broken" holds text that is not a preset at all.
  ASSERT_EQ(row_labels(*b), (std::vector<std::string>{"Broken", "Vanishing"}));
  // The preset is removed from the store after the rows were built, so row 1 still shows it.
  ASSERT_TRUE(store().remove({"Vanishing", std::nullopt}));
  click(*b, row_point(b->rows(), 1));
  EXPECT_EQ(b->notice(), "\u201cVanishing\u201d has gone");
  click(*b, row_point(b->rows(), 0));
  ASSERT_TRUE(b->notice());
  // Reading the broken preset fails with a message prefixed by its name, and the editor's preset
  // stays unset.
  EXPECT_TRUE(b->notice()->starts_with("\u201cBroken\u201d: ")) << *b->notice();
  EXPECT_EQ(rig.state->preset_status().name, std::nullopt);
}

TEST_F(BrowserTest, RefreshFollowsTheEditorAndTheSharedRecordOnly) {
  use_store(std::make_unique<MemoryPresetStore>());
  auto b = open();
  // Nothing has changed since opening, so the refresh asks for no full redraw.
  EXPECT_FALSE(b->refresh(*rig.state).whole);
  rig.state->set_status("Saved \u201cX\u201d");
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->notice(), "Saved \u201cX\u201d");
  rig.state->clear_status();
  b->refresh(*rig.state);
  EXPECT_EQ(b->notice(), std::nullopt);
  // A place request naming a missing folder, marked dirty, sends the browser to the user root on
  // the next refresh.
  borrow_shared(b->shared())->place_request = BrowserPlace::user("Gone");
  borrow_shared(b->shared())->dirty = true;
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->selected(), BrowserPlace::user(std::nullopt));  // no such folder: the root
}

// Sixty presets "P01" to "P60" in the folder "Many", more than the rows list shows at once.
std::unique_ptr<MemoryPresetStore> sixty_presets() {
  auto memory = std::make_unique<MemoryPresetStore>();
  for (int i = 1; i <= 60; ++i) {
    // Numbers below 10 get a leading zero so names run P01 to P60 and sort in numeric order.
    const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
    EXPECT_TRUE(memory->save({name, "Many"}, user_preset(name, 0.5f)));
  }
  return memory;
}

TEST_F(BrowserTest, AClickLoadsTheRowUnderThePointerAndTheListStaysWhereItWas) {
  use_store(sixty_presets());
  auto b = open();
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Many"))));
  const float v = b->rows().viewport();
  const DesignRect rows = b->rows().rect();
  // `spot(n)` is the centre of the nth row on show, whatever the scroll: the top inset plus 18 px
  // per row plus 9. For example, shown 9 is at `rows.y` + 174.
  const auto spot = [&](std::size_t shown) { return DesignPoint{rows.x + 20.0f, rows.y + 3.0f + 18.0f * shown + 9.0f}; };
  const auto name = [&] { return rig.state->preset_status().name.value_or("none"); };
  // Each click loads the row under the pointer, however often the same spot is clicked: the
  // editor's refresh after the load moves nothing.
  const struct {
    float wheel;       // lines scrolled before the clicks
    std::size_t shown;  // the row on show that is clicked, from the top
    std::string loads;
  } clicks[] = {{0, 9, "P10"}, {0, 11, "P12"}, {-3, 9, "P13"}, {-50, 2, "P51"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.loads);
    b->event(input::Wheel{{}, spot(0), 0.0f, c.wheel}, *rig.state);
    const float scroll = b->rows().scroll;
    for (int twice = 0; twice < 2; ++twice) {
      click(*b, spot(c.shown));
      EXPECT_EQ(name(), c.loads);
      // Only the first click changes the editor's preset, so only the first refresh redraws
      // everything. Scroll and selection stay put both times.
      EXPECT_EQ(b->refresh(*rig.state).whole, twice == 0) << "loading the same preset again changes nothing";
      EXPECT_EQ(b->rows().scroll, scroll);
      ASSERT_TRUE(b->rows().selected);
      EXPECT_EQ(b->rows().items[*b->rows().selected], c.loads);
    }
  }
  // Keyboard stepping to a row out of view scrolls just far enough to show it.
  b->event(input::Wheel{{}, spot(0), 0.0f, 100.0f}, *rig.state);
  ASSERT_EQ(b->rows().scroll, 0.0f);
  // After the loop, P51 (index 50) is selected, so `next` is 51 and names P52. That row lies below
  // the view.
  const std::size_t next = *b->rows().selected + 1;
  b->event(key_down(key::ARROW_DOWN), *rig.state);
  // `reveal` brings the row's bottom edge to the bottom of the viewport `v`: 18 × 52 − v = 936 −
  // v.
  const float stepped = 18.0f * static_cast<float>(next + 1) - v;
  EXPECT_EQ(b->rows().scroll, stepped);
  b->event(key_down(key::ENTER), *rig.state);
  EXPECT_EQ(name(), b->rows().items[next]);
  b->refresh(*rig.state);
  EXPECT_EQ(b->rows().scroll, stepped);
  // A status message leaves the list alone; a preset loaded out of view by the editor is
  // scrolled into view.
  b->event(input::Wheel{{}, spot(0), 0.0f, 100.0f}, *rig.state);
  rig.state->set_status("Saved elsewhere");
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->rows().scroll, 0.0f);
  // Loading P60 from outside, while the view is at the top, scrolls to the end, because P60 is the
  // last row.
  rig.state->preset_status().name = "P60";
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->rows().scroll, b->rows().max_scroll());
  rig.state->preset_status().name = b->rows().items[next];
  b->refresh(*rig.state);
  // Opening the browser, or coming back to the place, centres the current preset.
  const float centred = 18.0f * static_cast<float>(next) - (v - 18.0f) / 2.0f;
  EXPECT_EQ(open()->rows().scroll, centred);
  // Leaving for the root and coming back rebuilds the rows with `centre`, just as opening does.
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user(std::nullopt))));
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Many"))));
  EXPECT_EQ(b->rows().scroll, centred);
  EXPECT_EQ(b->rows().selected, next);
}

TEST_F(BrowserTest, TheSidebarStaysUnderThePointerThatChoosesAPlace) {
  auto memory = std::make_unique<MemoryPresetStore>();
  // Thirty folders, "Folder 10" to "Folder 39", each holding one preset, make the sidebar taller
  // than its view.
  for (int i = 10; i < 40; ++i) {
    const std::string folder = "Folder " + std::to_string(i);
    ASSERT_TRUE(memory->save({"In " + folder, folder}, user_preset("x", 0.5f)));
  }
  use_store(std::move(memory));
  auto b = open();
  const DesignPoint top = row_point(b->sidebar(), 0);
  // Scrolls the sidebar down 12 lines, so the row under a fixed point changes.
  b->event(input::Wheel{{}, top, 0.0f, -12.0f}, *rig.state);
  const float scroll = b->sidebar().scroll;
  ASSERT_GT(scroll, 0.0f);
  // The point eight rows below the first visible one falls on a user folder at this scroll.
  const DesignPoint spot{top.x, top.y + 18.0f * 8};
  click(*b, spot);
  const BrowserPlace chosen = b->selected();
  EXPECT_EQ(chosen.kind, BrowserPlace::Kind::user_folder);
  EXPECT_EQ(b->sidebar().scroll, scroll);
  // Loading one of its presets leaves the sidebar alone too.
  click(*b, row_point(b->rows(), 0));
  EXPECT_EQ(rig.state->preset_status().name, "In " + chosen.text);
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->sidebar().scroll, scroll);
  click(*b, spot);
  EXPECT_EQ(b->selected(), chosen);
}

TEST_F(BrowserTest, AFolderRestoredWithTheEditorButGoneOpensOnTheUserRoot) {
  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->save({"Mine", std::nullopt}, user_preset("Mine", 0.5f)));
  use_store(std::move(memory));
  // Editor keys restore a preset "Lost" in a folder "Gone" that the store lacks.
  const std::vector<EditorKey> saved{{"preset.name", "Lost"}, {"preset.place", "user:Gone"}};
  rig.state->restore_state_keys(saved);
  ASSERT_EQ(rig.state->preset_status().place, PresetPlace::user("Gone"));
  auto b = open();
  EXPECT_EQ(b->selected(), BrowserPlace::user(std::nullopt));
  EXPECT_EQ(b->sidebar().selected, place_index(*b, BrowserPlace::user(std::nullopt)));
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Mine"});
  // The fallback to the root happens while opening, so a later refresh finds nothing to change.
  EXPECT_FALSE(b->refresh(*rig.state).whole) << "nothing left for a refresh to mend";
}

TEST_F(BrowserTest, ContextMenusOpenInsideTheFaceplate) {
  const MenuFrame frame{400, 300};
  // A menu 150 wide opened at (390, 290) would run past 400 × 300. It moves left to x 248 and up
  // to y 230, ending 2 pixels inside the right edge. One taller than its 50-pixel frame opens at y
  // 2.
  EXPECT_TRUE(same(menu_rect_at({390, 290}, 60, frame), {248, 230, 150, 60}));
  EXPECT_TRUE(same(menu_rect_at({10, 10}, 60, MenuFrame{400, 50}), {10, 2, 150, 60}));
  // The question counts the folder's presets: none, one, or a number.
  EXPECT_EQ(delete_folder_question("A", 0), "Delete \u201cA\u201d?");
  EXPECT_EQ(delete_folder_question("A", 1), "Delete \u201cA\u201d and its preset?");
  EXPECT_EQ(delete_folder_question("A", 7), "Delete \u201cA\u201d and its 7 presets?");

  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->save({"Mine", std::nullopt}, user_preset("Mine", 0.5f)));
  use_store(std::move(memory));
  rig.state->preset_status().place = PresetPlace::user(std::nullopt);
  auto b = open();
  // A factory row, a heading: nothing opens.
  const DesignPoint heading = row_point(b->sidebar(), 0);
  // A right press on a heading opens nothing and only repaints.
  EXPECT_TRUE(is<response::Repaint>(b->event(input::Press{{}, heading, {MouseButtonKind::right}}, *rig.state)));
  const DesignPoint mine = row_point(b->rows(), 0);
  auto menu = opened(b->event(input::Press{{}, mine, {MouseButtonKind::right}}, *rig.state));
  ASSERT_TRUE(menu);
  // A menu is 6 pixels plus 18 per item, so 60 means three items.
  EXPECT_EQ(menu->rect().height, 60.0f);
  // Move to… in the root with no named folders: an empty one-row area.
  auto* list = static_cast<List*>(menu.get());
  // y + 3 + 27 falls in the second item, "Move to…". The submenu may open on either the press or
  // the release, so both are tried.
  auto moves = opened(list->event(press_at(menu->rect().x + 10, menu->rect().y + 3 + 27), *rig.state));
  moves = moves ? std::move(moves) : opened(list->event(release_at(menu->rect().x + 10, menu->rect().y + 3 + 27), *rig.state));
  ASSERT_TRUE(moves);
  // With no named folder to move to, the submenu is empty, and its area is one row tall: 18 + 6 =
  // 24.
  EXPECT_EQ(moves->rect().height, 24.0f);
  EXPECT_TRUE(static_cast<List*>(moves.get())->items.empty());
}

// A memory store that counts how often it is listed.
struct ListCountingStore final : PresetStore {
  MemoryPresetStore inner;
  int lists = 0;
  // The comma operator counts the call and then returns the inner store's listing unchanged.
  std::vector<PresetFolder> list() override { return ++lists, inner.list(); }
  LoadResult load(const PresetRef& r) override { return inner.load(r); }
  StoreResult save(const PresetRef& r, const std::string& t) override { return inner.save(r, t); }
  StoreResult remove(const PresetRef& r) override { return inner.remove(r); }
  StoreResult create_folder(const std::string& n) override { return inner.create_folder(n); }
  StoreResult rename_folder(const std::string& a, const std::string& b) override { return inner.rename_folder(a, b); }
  StoreResult delete_folder(const std::string& n, std::span<const std::string> p) override {
    return inner.delete_folder(n, p);
  }
  Occupant occupant(const PresetRef& r) override { return inner.occupant(r); }
  StoreResult rename(const PresetRef& r, const std::string& n) override { return inner.rename(r, n); }
  StoreResult move_to(const PresetRef& r, const std::optional<std::string>& f) override { return inner.move_to(r, f); }
};

TEST_F(BrowserTest, EveryRebuildListsTheStoreAgainAndTypingASearchDoesNot) {
  auto counting = std::make_unique<ListCountingStore>();
  ASSERT_TRUE(counting->inner.save({"pad 2", "Pads"}, user_preset("pad 2", 0.1f)));
  const ListCountingStore& seen = *counting;
  use_store(std::move(counting));
  auto b = open();
  // Opening lists the store twice, once in `rebuild_sidebar` and once in `rebuild_rows`.
  EXPECT_EQ(seen.lists, 2);  // the sidebar, then the rows
  int before = seen.lists;
  const auto listings_for = [&](auto&& step) {
    before = seen.lists;
    step();
    return seen.lists - before;
  };
  // Each change of the search text filters the listing of the last rebuild.
  for (KeyCode k : {KeyCode(U'p'), KeyCode(U'a'), KeyCode(U'd'), key::BACKSPACE}) {
    EXPECT_EQ(listings_for([&] { b->event(input::Key{k, {}, true}, *rig.state); }), 0);
  }
  EXPECT_EQ(row_labels(*b), (std::vector<std::string>{"Warm Pad  \u00b7  Factory \u00b7 Bass",
                                                      "pad 2  \u00b7  User \u00b7 Pads"}));
  // A key that leaves the text alone, and a refresh that sees nothing new, list nothing.
  EXPECT_EQ(listings_for([&] { b->event(key_down(key::ARROW_LEFT), *rig.state); }), 0);
  EXPECT_EQ(listings_for([&] { EXPECT_FALSE(b->refresh(*rig.state).whole); }), 0);
  // Choosing a place rebuilds both lists.
  EXPECT_EQ(listings_for([&] { click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Pads")))); }), 2);
  // A refresh after a change rebuilds both lists.
  borrow_shared(b->shared())->dirty = true;
  EXPECT_EQ(listings_for([&] { EXPECT_TRUE(b->refresh(*rig.state).whole); }), 2);
}

TEST_F(BrowserTest, SaveAsFromTheBrowserOffersTheUserPlaceOnShow) {
  auto memory = std::make_unique<MemoryPresetStore>();
  ASSERT_TRUE(memory->create_folder("Leads"));
  ASSERT_TRUE(memory->create_folder("Pads"));
  use_store(std::move(memory));
  install_preset_actions(*rig.state);
  const struct {
    PresetPlace editor_place;
    BrowserPlace shown;
    // Footer buttons are counted from the right: 1 is "Save As…" and 2 is "Save".
    std::size_t button_from_end;  // 1 "Save As…", 2 "Save"
    std::optional<std::string> offered;
  } cases[] = {
      {{}, BrowserPlace::user("Leads"), 1, "Leads"},
      {{}, BrowserPlace::user("Leads"), 2, "Leads"},  // nothing to save over: Save As
      {{}, BrowserPlace::user(std::nullopt), 1, std::nullopt},
      {PresetPlace::factory("Bass"), BrowserPlace::factory("Keys"), 1, std::nullopt},
      // The place on show comes before the sound's own folder, which a factory place leaves.
      {PresetPlace::user("Pads"), BrowserPlace::user("Leads"), 1, "Leads"},
      {PresetPlace::user("Pads"), BrowserPlace::user(std::nullopt), 1, std::nullopt},
      {PresetPlace::user("Pads"), BrowserPlace::factory("Keys"), 1, "Pads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(browser_place_label(c.shown));
    rig.state->preset_status().place = c.editor_place;
    auto b = open();
    click(*b, row_point(b->sidebar(), place_index(*b, c.shown)));
    const auto buttons = b->footer_buttons();
    const DesignRect r = buttons[buttons.size() - c.button_from_end].rect;
    auto dialog = opened(b->event(press_at(r.x + 2, r.y + 2), *rig.state));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(static_cast<NameFolderDialog*>(dialog.get())->folder(), c.offered);
  }
  // Saving from the dialog writes into the offered folder.
  rig.state->preset_status().place = {};
  auto b = open();
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Leads"))));
  const DesignRect save_as = b->footer_buttons().back().rect;
  auto dialog = opened(b->event(press_at(save_as.x + 2, save_as.y + 2), *rig.state));
  ASSERT_TRUE(dialog);
  auto* ask = static_cast<NameFolderDialog*>(dialog.get());
  // Committing writes "Fresh" into the offered folder, and the editor's place follows it.
  ask->name_field().set_text("Fresh");
  EXPECT_TRUE(is<response::Close>(ask->commit(*rig.state)));
  EXPECT_EQ(store().occupant({"Fresh", "Leads"}), Occupant::file);
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::user("Leads"));
}

struct RecordingFiles final : PresetIo {
  int imports = 0;
  std::vector<std::string> shared;
  void export_file(const std::string&, const std::string&, const std::string&) override {}
  void import_file() override { ++imports; }
  bool can_share() const override { return true; }
  std::optional<std::string> share(const std::string& text) override {
    shared.push_back(text);
    // Returning no error lets the browser report the share as done. The test expects "Link copied"
    // after it.
    return std::nullopt;
  }
  std::optional<PresetIoEvent> poll() override { return std::nullopt; }
};

TEST_F(BrowserTest, WithFileDialogsTheFooterExportsImportsAndShares) {
  use_store(std::make_unique<MemoryPresetStore>());
  auto files = std::make_shared<RecordingFiles>();
  rig.services->preset_io = files;
  auto b = open();
  std::vector<std::string> labels;
  for (const auto& button : b->footer_buttons()) labels.push_back(button.label);
  // With file dialogs, Export, Import and Share come before the four buttons shown without them.
  EXPECT_EQ(labels, (std::vector<std::string>{"Export", "Import", "Share", "Random", "Init", "Save", "Save As\u2026"}));
  const auto press_button = [&](std::size_t i) {
    const DesignRect r = b->footer_buttons()[i].rect;
    return b->event(press_at(r.x + 2, r.y + 2), *rig.state);
  };
  EXPECT_TRUE(is<response::Repaint>(press_button(1)));
  EXPECT_EQ(files->imports, 1);
  press_button(2);
  ASSERT_EQ(files->shared.size(), 1u);
  EXPECT_TRUE(files->shared[0].starts_with("# mosswork preset"));
  EXPECT_EQ(b->notice(), "Link copied");
  auto menu = opened(press_button(0));
  ASSERT_TRUE(menu);
  const DesignRect export_button = b->footer_buttons()[0].rect;
  // Two 18-pixel items plus 6 make a 42-pixel menu. It opens directly above the Export button, 150
  // wide.
  EXPECT_TRUE(same(menu->rect(), {export_button.x, export_button.y - 42, 150, 42}));
}

// A real folder of presets on disk, with a file outside it that nothing may touch.
struct DiskBrowserTest : BrowserTest {
  // The process id and the test name keep concurrent runs and tests off each other's folders.
  fs::path base = fs::temp_directory_path() / ("browser-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path root = base / "Presets";
  fs::path outside = base / "outside.preset";
  void SetUp() override {
    BrowserTest::SetUp();
    // Clears anything a previous run left behind before building the tree.
    fs::remove_all(base);
    fs::create_directories(root);
    // Lies outside the store's root. Tests check it survives deletes inside the root.
    std::ofstream(outside) << user_preset("Outside", 0.5f);
    use_store(std::make_unique<FolderPresetStore>(root));
    // Two presets named "Mine", one at the root and one in "Leads", set up the name clash tests.
    ASSERT_TRUE(store().save({"Mine", std::nullopt}, user_preset("Mine", 0.5f)));
    ASSERT_TRUE(store().save({"Mine", "Leads"}, user_preset("Mine", 0.5f)));
    ASSERT_TRUE(store().save({"Other", "Leads"}, user_preset("Other", 0.5f)));
    ASSERT_TRUE(store().create_folder("Pads"));
  }
  void TearDown() override { fs::remove_all(base); }
  // The question the folder menu's "Delete" asks, as a right click and a click reach it.
  std::unique_ptr<Overlay> ask_to_delete_folder(PresetBrowser& b, const std::string& folder) {
    const DesignPoint row = row_point(b.sidebar(), place_index(b, BrowserPlace::user(folder)));
    auto menu = opened(b.event(input::Press{{}, row, {MouseButtonKind::right}}, *rig.state));
    if (!menu) return nullptr;
    // The second menu item, "Delete", is at menu y + 3 + 18 + 9.
    const float item_y = menu->rect().y + 3 + 18 + 9;  // "Delete"
    menu->event(press_at(menu->rect().x + 10, item_y), *rig.state);
    return opened(menu->event(release_at(menu->rect().x + 10, item_y), *rig.state));
  }
  std::size_t files_in(const fs::path& folder) {
    std::size_t n = 0;
    // Counts only regular files directly inside the folder, not subfolders.
    for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file();
    return n;
  }
};

TEST_F(DiskBrowserTest, DraggingTheEditorsPresetOntoAFolderMovesTheFileAndFollowsIt) {
  rig.state->preset_status().name = "Mine";
  rig.state->preset_status().place = PresetPlace::user(std::nullopt);
  auto b = open();
  ASSERT_EQ(b->selected(), BrowserPlace::user(std::nullopt));
  const DesignPoint from = row_point(b->rows(), 0);
  const DesignPoint pads = row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Pads")));
  b->event(press_at(from.x, from.y), *rig.state);
  // A 4-pixel move is not yet a drag, and 4.1 pixels is.
  EXPECT_TRUE(is<response::Ignored>(b->event(move_to(from.x + 4, from.y), *rig.state)) || !b->dragging());
  EXPECT_FALSE(b->dragging());
  b->event(move_to(from.x + 4.1f, from.y), *rig.state);
  EXPECT_TRUE(b->dragging());
  // Its own folder and a factory category are no targets.
  EXPECT_FALSE(b->drop_target(0, row_point(b->sidebar(), place_index(*b, BrowserPlace::user(std::nullopt)))));
  EXPECT_FALSE(b->drop_target(0, row_point(b->sidebar(), 1)));
  // Moving over another user folder answers with damage to redraw around the ghost.
  EXPECT_TRUE(is<response::Damage>(b->event(move_to(pads.x, pads.y), *rig.state)));
  // Typing while dragging rebuilds the rows: the drag ends rather than point at another row.
  b->event(input::Key{U'z', {}, true}, *rig.state);
  EXPECT_FALSE(b->dragging());
  auto pixels = raster::testing::blank(400, 300);
  // Painting right after the drag was dropped must still work.
  b->paint(pixels.as_mut(), {});
  b->event(key_down(key::BACKSPACE), *rig.state);
  // The press and the long move start a new drag straight away. The release on "Pads" moves the
  // file rather than loading the preset.
  b->event(press_at(from.x, from.y), *rig.state);
  b->event(move_to(pads.x, pads.y), *rig.state);
  ASSERT_TRUE(b->dragging());
  b->event(release_at(pads.x, pads.y), *rig.state);
  EXPECT_FLOAT_EQ(rig.state->model().value(0), rig.table[0].default_value);  // a drag is no click
  EXPECT_TRUE(fs::exists(root / "Pads" / "Mine.preset"));
  EXPECT_FALSE(fs::exists(root / "Mine.preset"));
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace::user("Pads"));
  // The editor's place, the browser's place and the row selection all follow the moved preset into
  // "Pads".
  EXPECT_EQ(b->selected(), BrowserPlace::user("Pads"));
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Mine"});
  EXPECT_EQ(b->rows().selected, 0u);
}

TEST_F(DiskBrowserTest, MovingOntoAnExistingNameIsRefusedAndBothFilesStay) {
  rig.state->preset_status().place = PresetPlace::user(std::nullopt);
  auto b = open();
  // "Leads" already holds a "Mine", so the move is refused and both files stay.
  const auto moved = move_preset(b->shared(), {"Mine", std::nullopt}, BrowserPlace::user(std::nullopt), "Leads",
                                 *rig.state);
  EXPECT_FALSE(moved);
  EXPECT_TRUE(fs::exists(root / "Mine.preset"));
  EXPECT_TRUE(fs::exists(root / "Leads" / "Mine.preset"));
}

TEST_F(DiskBrowserTest, RenamingAPresetToAnExistingNameKeepsBothAndTheFieldOpen) {
  rig.state->preset_status().place = PresetPlace::user("Leads");
  auto b = open();
  ASSERT_EQ(row_labels(*b), (std::vector<std::string>{"Mine", "Other"}));
  const DesignPoint other = row_point(b->rows(), 1);
  auto menu = opened(b->event(input::Press{{}, other, {MouseButtonKind::right}}, *rig.state));
  ASSERT_TRUE(menu);
  // The first menu item, "Rename", is at menu y + 3 + 9.
  const float item_y = menu->rect().y + 3 + 9;  // "Rename"
  menu->event(press_at(menu->rect().x + 10, item_y), *rig.state);
  auto field = opened(menu->event(release_at(menu->rect().x + 10, item_y), *rig.state));
  ASSERT_TRUE(field);
  auto* text = static_cast<TextField*>(field.get());
  EXPECT_EQ(text->text(), "Other");
  EXPECT_EQ(text->label, "Preset Name");
  text->set_text("Mine");
  // Renaming to a taken name answers Repaint, not Close, so the field stays open. The refusal
  // naming "Mine" appears after the next refresh.
  EXPECT_TRUE(is<response::Repaint>(field->event(key_down(key::ENTER), *rig.state)));
  ASSERT_TRUE(b->refresh(*rig.state).whole);
  ASSERT_TRUE(b->notice());
  EXPECT_NE(b->notice()->find("Mine"), std::string::npos) << *b->notice();
  EXPECT_TRUE(fs::exists(root / "Leads" / "Mine.preset"));
  EXPECT_TRUE(fs::exists(root / "Leads" / "Other.preset"));
  // Surrounding spaces are trimmed, so the file becomes "Brighter.preset".
  text->set_text("  Brighter ");
  EXPECT_TRUE(is<response::Close>(field->event(key_down(key::ENTER), *rig.state)));
  EXPECT_TRUE(fs::exists(root / "Leads" / "Brighter.preset"));
}

TEST_F(DiskBrowserTest, DeletingAFolderAfterItsQuestionRemovesItAndNothingElse) {
  // A link inside the folder to a file outside it: deleting the folder must not follow it.
  std::error_code linked;
  // An error code is passed so the test still runs where symlinks cannot be made.
  fs::create_symlink(outside, root / "Leads" / "Linked.preset", linked);
  rig.state->preset_status().name = "Other";
  rig.state->preset_status().place = PresetPlace::user("Leads");
  auto b = open();
  ASSERT_EQ(b->selected(), BrowserPlace::user("Leads"));
  auto dialog = ask_to_delete_folder(*b, "Leads");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(same(dialog->rect(), b->dialog_rect()));
  // Cancel changes nothing.
  const DesignRect cancel = dialog_button_rect(dialog->rect(), 0), verb = dialog_button_rect(dialog->rect(), 1);
  EXPECT_TRUE(is<response::Close>(dialog->event(press_at(cancel.x + 2, cancel.y + 2), *rig.state)));
  EXPECT_TRUE(fs::exists(root / "Leads"));
  EXPECT_TRUE(is<response::Close>(dialog->event(press_at(verb.x + 2, verb.y + 2), *rig.state)));
  EXPECT_FALSE(fs::exists(root / "Leads"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(root / "Mine.preset"));
  EXPECT_TRUE(fs::exists(root / "Pads"));
  // The editor's preset was in "Leads", so its place is cleared while its name stays.
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace{});
  EXPECT_EQ(rig.state->preset_status().name, "Other");
  b->refresh(*rig.state);
  EXPECT_EQ(b->notice(), "Deleted \u201cLeads\u201d");
  EXPECT_EQ(b->selected(), BrowserPlace::user(std::nullopt));
}

TEST_F(DiskBrowserTest, DeletingAFolderRemovesOnlyThePresetsItsQuestionCounted) {
  rig.state->preset_status().name = "Other";
  rig.state->preset_status().place = PresetPlace::user("Leads");
  auto b = open();
  auto dialog = ask_to_delete_folder(*b, "Leads");
  ASSERT_TRUE(dialog);
  // Another instance saves into the folder while the question is open.
  std::ofstream(root / "Leads" / "Late.preset") << user_preset("Late", 0.5f);
  const DesignRect verb = dialog_button_rect(dialog->rect(), 1);
  EXPECT_TRUE(is<response::Close>(dialog->event(press_at(verb.x + 2, verb.y + 2), *rig.state)));
  EXPECT_FALSE(fs::exists(root / "Leads" / "Mine.preset"));
  EXPECT_FALSE(fs::exists(root / "Leads" / "Other.preset"));
  EXPECT_TRUE(fs::exists(root / "Leads" / "Late.preset"));
  EXPECT_EQ(rig.state->preset_status().place, PresetPlace{});  // its preset went
  b->refresh(*rig.state);
  // Only the counted presets are deleted. The folder stays because it still holds "Late", and the
  // browser keeps it selected.
  EXPECT_EQ(b->notice(), "\"Leads\" stays: it still holds \"Late\"");
  EXPECT_EQ(b->selected(), BrowserPlace::user("Leads"));
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Late"});
}

TEST_F(DiskBrowserTest, APresetThatCannotBeReadSaysWhy) {
  rig.state->preset_status().place = PresetPlace::user("Leads");
  auto b = open();
  ASSERT_EQ(row_labels(*b), (std::vector<std::string>{"Mine", "Other"}));
  // Overwrites the file with a byte that is not valid UTF-8.
  std::ofstream(root / "Leads" / "Other.preset", std::ios::binary) << "name = Andr\xE9\n";  // Latin-1
  click(*b, row_point(b->rows(), 1));
  EXPECT_EQ(b->notice(), "\u201cOther\u201d can't be read: not UTF-8");
  EXPECT_EQ(rig.state->preset_status().name, std::nullopt);
}

TEST_F(DiskBrowserTest, ChangesBehindItsBackShowAtTheNextRebuild) {
  rig.state->preset_status().place = PresetPlace::user("Leads");
  auto b = open();
  fs::remove_all(root / "Leads");
  std::ofstream(root / "Pads" / "Fresh.preset") << user_preset("Fresh", 0.5f);
  // This file is not listed, so "Pads" shows only "Fresh".
  std::ofstream(root / "Pads" / "..weird.preset") << "junk";
  // The rows were built before "Leads" was removed, so row 0 still names "Mine".
  click(*b, row_point(b->rows(), 0));  // gone since the list was built
  EXPECT_EQ(b->notice(), "\u201cMine\u201d has gone");
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Pads"))));
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Fresh"});
  EXPECT_EQ(b->places().end(), std::find(b->places().begin(), b->places().end(), BrowserPlace::user("Leads")));
}

TEST_F(DiskBrowserTest, ASearchSeesPresetsWrittenBetweenKeystrokesAtTheNextRebuild) {
  auto b = open();
  for (char32_t c : std::u32string(U"fre")) b->event(input::Key{c, {}, true}, *rig.state);
  EXPECT_TRUE(b->visible().empty());
  std::ofstream(root / "Pads" / "Fresh.preset") << user_preset("Fresh", 0.5f);
  b->event(input::Key{U's', {}, true}, *rig.state);
  // Typing re-filters the listing taken before the file was written, so it stays hidden.
  EXPECT_TRUE(b->visible().empty()) << "a keystroke filters the last listing";
  borrow_shared(b->shared())->dirty = true;  // as after the browser's own changes
  // A dirty refresh lists the store again and keeps the query, so "Fresh" now matches.
  EXPECT_TRUE(b->refresh(*rig.state).whole);
  EXPECT_EQ(b->query(), "fres");
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Fresh  \u00b7  User \u00b7 Pads"});
  fs::remove(root / "Pads" / "Fresh.preset");
  // The file is gone, but Backspace only filters the last listing, so "Fresh" still shows.
  b->event(key_down(key::BACKSPACE), *rig.state);
  EXPECT_EQ(row_labels(*b), std::vector<std::string>{"Fresh  \u00b7  User \u00b7 Pads"});
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user("Pads"))));
  EXPECT_TRUE(b->visible().empty()) << "choosing a place lists the store again";
}

TEST_F(DiskBrowserTest, AFailedSaveShowsTheStoresOwnMessageInTheFooter) {
  install_preset_actions(*rig.state);
  // A folder at the preset's file path makes every save of "Blocked" at the root fail.
  fs::create_directories(root / "Blocked.preset");  // no file can take a folder's place
  const StoreResult refused = store().save({"Blocked", std::nullopt}, user_preset("Blocked", 0.5f));
  ASSERT_FALSE(refused);
  rig.state->preset_status().name = "Blocked";
  rig.state->preset_status().place = PresetPlace::user(std::nullopt);
  auto b = open();
  const auto save = [&] {
    const auto buttons = b->footer_buttons();
    const DesignRect r = buttons[buttons.size() - 2].rect;
    return b->event(press_at(r.x + 2, r.y + 2), *rig.state);
  };
  EXPECT_TRUE(is<response::Repaint>(save()));
  // The store's own error goes to the footer, and the editor's status line stays empty. The next
  // refresh keeps it.
  EXPECT_EQ(b->notice(), refused.error());
  EXPECT_EQ(rig.state->status(), std::nullopt);
  b->refresh(*rig.state);
  EXPECT_EQ(b->notice(), refused.error());
  // Once it can be written, the editor's status line says so and the footer repeats it.
  fs::remove(root / "Blocked.preset");
  EXPECT_TRUE(is<response::Repaint>(save()));
  EXPECT_EQ(rig.state->status(), "Saved \u201cBlocked\u201d");
  EXPECT_TRUE(fs::is_regular_file(root / "Blocked.preset"));
  b->refresh(*rig.state);
  EXPECT_EQ(b->notice(), "Saved \u201cBlocked\u201d");
}

TEST_F(DiskBrowserTest, AReplaceThatFailsAfterTheQuestionStaysInTheFooter) {
  install_preset_actions(*rig.state);
  std::ofstream(root / "Taken.preset") << user_preset("Taken", 0.5f);
  auto b = open();
  click(*b, row_point(b->sidebar(), place_index(*b, BrowserPlace::user(std::nullopt))));
  const DesignRect save_as = b->footer_buttons().back().rect;
  auto dialog = opened(b->event(press_at(save_as.x + 2, save_as.y + 2), *rig.state));
  ASSERT_TRUE(dialog);
  auto* ask = static_cast<NameFolderDialog*>(dialog.get());
  ask->name_field().set_text("Taken");
  // Save As onto an existing name asks before replacing it.
  auto question = opened(ask->commit(*rig.state));
  ASSERT_TRUE(question);
  // The file gives way to a folder while the question is open: the save is refused.
  fs::remove(root / "Taken.preset");
  fs::create_directories(root / "Taken.preset");
  // Confirming closes the question even though the save then fails.
  EXPECT_TRUE(is<response::Close>(question->event(key_down(key::ENTER), *rig.state)));
  b->refresh(*rig.state);  // as the editor does after every input
  const std::optional<std::string> refused = b->notice();
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("Taken"), std::string::npos) << *refused;
  // It stays until something else is said, not only while a status line would show it.
  rig.state->clear_status();
  b->refresh(*rig.state);
  EXPECT_EQ(b->notice(), refused);
  EXPECT_TRUE(fs::is_directory(root / "Taken.preset"));
}

TEST_F(DiskBrowserTest, ANewFolderOpensItsNameFieldAndKeepsItSelected) {
  auto b = open();
  // The last sidebar row is "+ New Folder".
  const DesignPoint add = row_point(b->sidebar(), b->places().size() - 1);
  b->event(press_at(add.x, add.y), *rig.state);
  auto field = opened(b->event(release_at(add.x, add.y), *rig.state));
  ASSERT_TRUE(field);
  // A placeholder "New Folder" place is selected while the name field is open.
  EXPECT_EQ(b->selected(), BrowserPlace::user("New Folder"));
  auto* text = static_cast<TextField*>(field.get());
  EXPECT_EQ(text->label, "Folder Name");
  text->set_text("Strings");
  EXPECT_TRUE(is<response::Close>(field->event(key_down(key::ENTER), *rig.state)));
  EXPECT_TRUE(fs::is_directory(root / "Strings"));
  b->refresh(*rig.state);
  // After the folder is created as "Strings", the refresh moves the selection to it.
  EXPECT_EQ(b->selected(), BrowserPlace::user("Strings"));
}

}  // namespace
}  // namespace mosswork
