#include "mosswork/preset_actions/save_as.h"

#include <algorithm>

#include "mosswork/preset_actions/actions.h"
#include "mosswork/preset_actions/apply.h"
#include "support/ascii.h"

namespace mosswork {

std::optional<SaveAsPlan> plan_save_as(EditorState& state, const std::optional<std::string>& fallback_folder) {
  auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt;
  if (!store || !**store) return std::nullopt;
  SaveAsPlan plan{state.preset_status().name.value_or("New Preset"), {}, fallback_folder};
  for (const PresetFolder& folder : (**store)->list()) {
    if (folder.folder) plan.folders.push_back(*folder.folder);
  }
  store.reset();
  const PresetPlace place = place_of(state.preset_status());
  if (place.kind == PresetPlace::Kind::user) {
    plan.folder = place.text;
  } else if (const auto& category = state.last_random_category) {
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
  if (!name) return {SaveAsOutcome::Kind::refused, {}, name.error()};
  bool exists = false;
  if (auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt; store && **store) {
    exists = (**store)->exists(PresetRef{*name, folder});
  }
  if (exists) return {SaveAsOutcome::Kind::confirm_replace, *name, {}};
  // The trimmed name: the file and the editor's name stay the same.
  if (auto saved = save_preset(state, *name, folder); !saved) return {SaveAsOutcome::Kind::refused, *name, saved.error()};
  state.set_status("Saved “" + *name + "”");
  return {SaveAsOutcome::Kind::saved, *name, {}};
}

void confirm_replace(EditorState& state, const std::string& name, const std::optional<std::string>& folder) {
  if (auto saved = save_preset(state, name, folder); !saved) return state.set_status(saved.error());
  state.set_status("Saved “" + name + "”");
}

}  // namespace mosswork
