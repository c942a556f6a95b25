// The browser's pointer and key input: the lists, the search field, loading a preset,
// new folders and the footer's buttons.

#include <cmath>

#include "mosswork/browser/browser_menus.h"
#include "mosswork/browser/preset_browser.h"
#include "mosswork/editor_state.h"
#include "mosswork/preset_actions/actions.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/widgets/dialog_paint.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

// True only for a press or wheel whose position lies in r; every other event gives false.
bool is_press_inside(const InputEvent& input, const DesignRect& r) {
  if (const auto* p = std::get_if<input::Press>(&input)) return contains(r, p->position.x, p->position.y);
  if (const auto* w = std::get_if<input::Wheel>(&input)) return contains(r, w->position.x, w->position.y);
  return false;
}

}  // namespace

Response PresetBrowser::event(const InputEvent& input, EditorState& state) {
  if (const auto* p = std::get_if<input::Press>(&input)) return on_press(*p, state);
  if (const auto* r = std::get_if<input::Release>(&input)) return on_release(*r, state);
  if (const auto* m = std::get_if<input::PointerMove>(&input)) return on_move(*m, state);
  // Key releases are ignored; only presses reach on_key.
  if (const auto* k = std::get_if<input::Key>(&input)) return k->pressed ? on_key(*k, state) : response::Ignored{};
  if (std::holds_alternative<input::Wheel>(input) || std::holds_alternative<input::PointerLeft>(input))
    return route_to_lists(input, state);
  return response::Ignored{};
}

Response PresetBrowser::on_press(const input::Press& press, EditorState& state) {
  const DesignPoint p = press.position;
  // The close box, search field and footer are checked before the right button, so a right press
  // on a footer button still runs that button.
  if (contains(close_box(), p.x, p.y)) return response::Close{};
  if (contains(search_rect(), p.x, p.y)) return search_.event(press, state);
  const auto buttons = footer_buttons();
  for (const FooterButton& b : buttons)
    if (contains(b.rect, p.x, p.y)) return run_footer(b.label, state);
  if (press.button.kind == MouseButtonKind::right) return open_context_menu(p);

  const auto row = row_under(rows_, p.x, p.y);
  const bool user_row = row && visible_[*row].place.is_user();
  const auto place = row_under(sidebar_, p.x, p.y);
  const bool folder_row = place && places_[*place].kind == BrowserPlace::Kind::user_folder;
  // A press on a row's menu button opens its menu with any mouse button.
  if ((user_row && on_menu_button(rows_, p.x)) || (folder_row && on_menu_button(sidebar_, p.x)))
    return open_context_menu(p);
  // Each press clears the old candidate; only a left press on a user row starts a new one.
  drag_candidate_.reset();
  if (user_row && press.button.kind == MouseButtonKind::left) drag_candidate_ = Drag{*row, p};
  return route_to_lists(press, state);
}

Response PresetBrowser::on_release(const input::Release& release, EditorState& state) {
  drag_candidate_.reset();
  // While a drag is under way the release only ends the drag; the search field and the lists do
  // not see it.
  if (dragging_) return end_drag(state);
  (void)search_.event(release, state);
  return route_to_lists(release, state);
}

Response PresetBrowser::on_move(const input::PointerMove& move, EditorState& state) {
  const DesignPoint p = move.position;
  // A drag starts only when the pointer leaves a 4 px circle around the press: moving 3 px right
  // and 3 down is 4.24 px and starts it.
  if (dragging_ || (drag_candidate_ && std::hypot(p.x - drag_candidate_->point.x, p.y - drag_candidate_->point.y) > 4.0f))
    return on_drag_move(p);

  response::Damage damage;
  const bool close = contains(close_box(), p.x, p.y);
  if (close != close_hover_) damage.rects.push_back(close_box());
  close_hover_ = close;
  // The old and new hovered rows are damaged only when the hovered row changes.
  const auto track = [&](const List& list, std::optional<std::size_t>& hover) {
    const auto now = row_under(list, p.x, p.y);
    if (now == hover) return;
    for (const auto& r : hover_damage(list, hover)) damage.rects.push_back(r);
    for (const auto& r : hover_damage(list, now)) damage.rects.push_back(r);
    hover = now;
  };
  track(sidebar_, hover_place_);
  track(rows_, hover_row_);
  std::optional<std::size_t> button;
  const auto buttons = footer_buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (contains(buttons[i].rect, p.x, p.y)) button = i;
  if (button != hover_button_) {
    if (hover_button_) damage.rects.push_back(buttons[*hover_button_].rect);
    if (button) damage.rects.push_back(buttons[*button].rect);
    hover_button_ = button;
  }
  Response answer = damage.rects.empty() ? Response(response::Ignored{}) : Response(std::move(damage));
  // The move still reaches the search field and the lists, and their responses are merged with the
  // damage above.
  answer = merge(std::move(answer), search_.event(move, state));
  return merge(std::move(answer), route_to_lists(move, state));
}

Response PresetBrowser::on_key(const input::Key& key, EditorState& state) {
  switch (key.code) {
    case key::ENTER:
    case key::ARROW_UP:
    case key::ARROW_DOWN:
    case key::PAGE_UP:
    case key::PAGE_DOWN: {
      Response answer = rows_.event(key, state);
      // The exchange empties the activation slot, so an activated row is loaded once.
      if (auto row = std::exchange(*row_activation_, std::nullopt)) return load_browser_entry(*row, state);
      return answer;
    }
    default: break;
  }
  Response answer = search_.event(key, state);
  const std::string text = search_.text();
  // Other keys go to the search field; only a change in its text refilters the rows, centres them
  // and drops the row hover.
  if (text == query_) return answer;
  query_ = text;
  filter_rows(state, View::centre);
  hover_row_.reset();
  return response::Repaint{};
}

Response PresetBrowser::route_to_lists(const InputEvent& input, EditorState& state) {
  Response answer = response::Ignored{};
  // Presses and wheels reach only the list they land in; moves, releases and pointer-left reach
  // both lists.
  const bool pointed = std::holds_alternative<input::Press>(input) || std::holds_alternative<input::Wheel>(input);
  if (!pointed || is_press_inside(input, sidebar_.rect())) answer = merge(std::move(answer), sidebar_.event(input, state));
  if (!pointed || is_press_inside(input, rows_.rect())) answer = merge(std::move(answer), rows_.event(input, state));
  // A chosen place is handled before an activated row, and an index past the end of places_ is
  // dropped.
  if (auto i = std::exchange(*place_activation_, std::nullopt); i && *i < places_.size()) return choose_place(*i, state);
  if (auto row = std::exchange(*row_activation_, std::nullopt)) return load_browser_entry(*row, state);
  return answer;
}

Response PresetBrowser::choose_place(std::size_t index, EditorState& state) {
  const BrowserPlace place = places_[index];
  // The sidebar stays under the pointer that chose; the rows show the new place.
  if (place.kind == BrowserPlace::Kind::heading) {
    rebuild_sidebar(View::keep);
    return response::Repaint{};
  }
  if (place.kind != BrowserPlace::Kind::new_folder) {
    selected_ = place;
    reset_search();
    rebuild_sidebar(View::keep);
    rebuild_rows(state, View::centre);
    return response::Repaint{};
  }
  // new_folder returns the folder's name or an error text.
  std::expected<std::string, std::string> made = borrow_shared(shared_)->store.new_folder();
  if (!made) {
    set_notice(shared_, made.error());
    rebuild_sidebar(View::keep);
    return response::Repaint{};
  }
  set_notice(shared_, std::nullopt);
  selected_ = BrowserPlace::user(*made);
  reset_search();
  // Its name field opens over its row, which must be on show.
  rebuild_sidebar(View::reveal);
  rebuild_rows(state, View::centre);
  // The new folder is found again in the rebuilt sidebar to place its name field over its row.
  const auto at = std::find(places_.begin(), places_.end(), selected_);
  const DesignRect row = row_rect(sidebar_, static_cast<std::size_t>(at - places_.begin()));
  return response::Open{folder_rename_field(shared_, *made, true,
                                            {rect_.x + 5.0f, row.y, sidebar_width() - 2.0f, List::ROW_HEIGHT})};
}

Response PresetBrowser::load_browser_entry(std::size_t row, EditorState& state) {
  if (row >= visible_.size()) return response::Ignored{};
  const BrowserEntry entry = visible_[row];
  // This starts as a failure, so a factory preset with no match reports a default LoadFailure.
  LoadResult text = std::unexpected(LoadFailure{});
  {
    auto shared = borrow_shared(shared_);
    if (entry.place.kind == BrowserPlace::Kind::factory) {
      for (const FactoryPreset& p : shared->factory)
        if (p.category == entry.place.text && p.name == entry.name) {
          text = std::string(p.text);
          break;
        }
    } else {
      text = shared->store.load(PresetRef{entry.name, entry.place.folder()});
    }
  }
  if (!text) {
    set_notice(shared_, load_failure_text(entry.name, text.error()));
    return response::Repaint{};
  }
  auto preset = parse_preset(*text);
  if (!preset) {
    set_notice(shared_, curly_quoted(entry.name) + ": " + preset.error());
    return response::Repaint{};
  }
  // The browser's entry name replaces any name inside the preset text.
  preset->name = entry.name;
  apply_preset(state, *preset);
  state.preset_status().place = preset_place_of(entry.place);
  set_notice(shared_, std::nullopt);
  return response::Repaint{};
}

Response PresetBrowser::run_footer(const std::string& label, EditorState& state) {
  CommandTargets& hooks = state.targets;
  // Sets the notice "<label> is not available", e.g. "Save is not available".
  const auto unavailable = [&] {
    set_notice(shared_, label + " is not available");
    return Response(response::Repaint{});
  };
  const auto save_as = [&]() -> Response {
    if (!hooks.save_as) return unavailable();
    // The user place on show is offered first, and a failure the dialog cannot show stays
    // in the footer.
    const SaveAsOrigin origin{rect_, selected_.is_user() ? PresetPlace::user(selected_.folder()) : PresetPlace{},
                              [shared = shared_](std::string message) { set_notice(shared, std::move(message)); }};
    if (auto dialog = hooks.save_as(state, origin)) return response::Open{std::move(dialog)};
    return response::Repaint{};
  };
  if (label == "Export") return response::Open{export_menu(shared_, export_menu_rect())};
  if (label == "Import") {
    if (preset_io_) preset_io_->import_file();
    return response::Repaint{};
  }
  if (label == "Share") {
    const std::optional<std::string> failed =
        preset_io_ ? preset_io_->share(export_current(state).second) : std::optional<std::string>(label);
    set_notice(shared_, failed ? *failed : "Link copied");
    return response::Repaint{};
  }
  if (label == "Random" || label == "Init") {
    auto& action = label == "Random" ? hooks.random : hooks.init;
    if (!action) return unavailable();
    action(state);
    set_notice(shared_, std::nullopt);
    return response::Repaint{};
  }
  if (label == "Save") {
    if (!hooks.save) return unavailable();
    const auto saved = hooks.save(state);
    // Success speaks through the editor's status line; a failure stays in the footer.
    if (!saved) set_notice(shared_, saved.error());
    // A quick save that does not apply falls through to the save-as dialog.
    if (saved == QuickSave::not_applicable) return save_as();
    return response::Repaint{};
  }
  // Any label not matched above opens save-as.
  return save_as();
}

}  // namespace mosswork
