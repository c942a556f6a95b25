/*
 * Works out the Save As dialog's starting name, folder list and chosen folder from the store and
 * preset status, and carries out its Save. prepare_save_as runs plan_save_as and wraps
 * commit_save_as in the dialog's Save callback. A confirm_replace outcome swaps in a ConfirmDialog
 * whose button calls confirm_replace.
 */
#include "mosswork/preset_actions/save_as.h"

#include <algorithm>

#include "mosswork/overlays/name_folder_dialog.h"
#include "mosswork/preset_actions/actions.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/widgets/dialog_paint.h"
#include "support/ascii.h"
#include "support/quoted.h"

namespace mosswork {

std::optional<SaveAsPlan> plan_save_as(EditorState& state, const PresetPlace& shown) {
  auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt;
  // No store, or a borrow that yields nothing, means no plan and so no dialog.
  if (!store || !**store) return std::nullopt;
  SaveAsPlan plan{state.preset_status().name.value_or("New Preset"), {}, std::nullopt};
  for (const PresetFolder& folder : (**store)->list()) {
    // Only entries that have a folder name are offered; an entry without one is not listed.
    if (folder.folder) plan.folders.push_back(*folder.folder);
  }
  // The borrow is released here, before the rest of the plan reads editor state.
  store.reset();
  const PresetPlace place = state.preset_status().place;
  if (shown.kind == PresetPlace::Kind::user) {
    plan.folder = shown.text;
  } else if (place.kind == PresetPlace::Kind::user) {
    plan.folder = place.text;
  } else if (const auto& category = state.last_random_category) {
    // For example, with folders {bass, Pads}, category Bass picks the existing bass. Category Lead
    // is inserted in cmp_preset_names order, giving {bass, Lead, Pads}.
    const auto same = std::find_if(plan.folders.begin(), plan.folders.end(),
                                   [&](const std::string& f) { return equals_ignoring_ascii_case(f, *category); });
    if (same != plan.folders.end()) {
      plan.folder = *same;
    } else {
      plan.folder = *category;
      const auto at = std::lower_bound(plan.folders.begin(), plan.folders.end(), *category,
                                       [](const std::string& a, const std::string& b) { return cmp_preset_names(a, b); });
      plan.folders.insert(at, *category);
    }
  }
  return plan;
}

SaveAsOutcome commit_save_as(EditorState& state, std::string_view typed_name,
                             const std::optional<std::string>& folder) {
  auto name = check_preset_name(typed_name);
  // A name check_preset_name rejects is refused with its message; for example, a blank "  " gives
  // "a preset needs a name".
  if (!name) return {SaveAsOutcome::Kind::refused, {}, name.error()};
  Occupant occupant = Occupant::none;
  // Without a store the occupant stays none, and save_preset then reports the failure as refused.
  if (auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt; store && **store) {
    occupant = (**store)->occupant(PresetRef{*name, folder});
  }
  // Any file under the name is asked about, whatever it holds; a folder or a link
  // there is refused by the store's save, whose message the dialog shows.
  if (occupant == Occupant::file) return {SaveAsOutcome::Kind::confirm_replace, *name, {}};
  // The trimmed name: the file and the editor's name stay the same.
  if (auto saved = save_preset(state, *name, folder); !saved) return {SaveAsOutcome::Kind::refused, *name, saved.error()};
  state.set_status("Saved " + curly_quoted(*name));
  return {SaveAsOutcome::Kind::saved, *name, {}};
}

StoreResult confirm_replace(EditorState& state, const std::string& name, const std::optional<std::string>& folder) {
  StoreResult saved = save_preset(state, name, folder);
  if (saved) state.set_status("Saved " + curly_quoted(name));
  return saved;
}

std::unique_ptr<Overlay> prepare_save_as(EditorState& state, const SaveAsOrigin& origin) {
  std::optional<SaveAsPlan> plan = plan_save_as(state, origin.shown);
  if (!plan) return nullptr;
  const DesignRect frame = origin.frame;
  const float width = state.design_width(), height = state.design_height();
  using Answer = std::expected<Response, std::string>;
  // The callback copies the frame, design size and report function by value, so nothing it uses
  // refers to this call's locals or to origin.
  auto save = [frame, width, height, report = origin.report_failure](std::string typed,
                                                                     std::optional<std::string> folder, EditorState& s) {
    SaveAsOutcome outcome = commit_save_as(s, typed, folder);
    switch (outcome.kind) {
      case SaveAsOutcome::Kind::saved:
        return Answer(std::in_place, std::in_place_type<response::Close>);
      case SaveAsOutcome::Kind::refused:
        return Answer(std::unexpect, std::move(outcome.message));
      case SaveAsOutcome::Kind::confirm_replace:
        break;
    }
    // The confirmation closes whether or not the save worked. A failure goes to report when the
    // origin gave one, else to the status line.
    auto replace = [name = outcome.name, folder, report](EditorState& target) -> Response {
      if (StoreResult saved = confirm_replace(target, name, folder); !saved) {
        if (report) report(saved.error());
        else target.set_status(saved.error());
      }
      return response::Close{};
    };
    return Answer(std::in_place, std::in_place_type<response::Replace>,
                  std::make_unique<ConfirmDialog>(dialog_place(frame, 260.0f, 74.0f, width, height),
                                                  "Replace " + curly_quoted(outcome.name) + "?", "Replace", std::move(replace)));
  };
  return open_save_as_dialog(dialog_place(frame, 280.0f, 130.0f, width, height), plan->name, plan->folder,
                             std::move(plan->folders), width, height, std::move(save));
}

}  // namespace mosswork
