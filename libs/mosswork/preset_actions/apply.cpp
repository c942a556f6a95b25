#include "mosswork/preset_actions/apply.h"

#include <cmath>

namespace mosswork {
namespace {

constexpr std::string_view FACTORY_PREFIX = "factory:";
constexpr std::string_view USER_PREFIX = "user:";

}  // namespace

std::vector<float> preset_values(const Preset& preset, std::span<const ParamSpec> specs) {
  std::vector<float> values;
  values.reserve(specs.size());
  for (const ParamSpec& spec : specs) {
    float value = spec.default_value;
    for (const auto& [id, given] : preset.params) {
      if (id != spec.id) continue;
      // A NaN counts as absent; infinities are limited like any other value.
      if (!std::isnan(given)) value = spec.clamp_value(given);
      break;
    }
    values.push_back(value);
  }
  return values;
}

void apply_preset(EditorState& state, const Preset& preset) {
  state.last_random_category.reset();
  state.preset_status().comment = preset.comment;
  const std::vector<float> values = preset_values(preset, state.model().table());
  // Edits made before the load travel before it.
  state.flush_edits();
  state.bridge().send(EditMessage::preset_start());
  state.mark_edits_waiting();
  state.preset_loading = true;
  state.model().handle(Origin::gui).set_all(values);
  state.flush_edits();
  state.preset_loading = false;
  state.preset_status().name = preset.name;
  state.preset_status().modified = false;
}

void init_preset(EditorState& state) {
  apply_preset(state, Preset{.name = "Init"});
  state.preset_status().name.reset();
  state.preset_status().place.reset();
}

std::optional<std::string> place_key(const PresetPlace& place) {
  switch (place.kind) {
    case PresetPlace::Kind::none:
      return std::nullopt;
    case PresetPlace::Kind::factory:
      return std::string(FACTORY_PREFIX) + place.text.value_or("");
    case PresetPlace::Kind::user:
      return std::string(USER_PREFIX) + place.text.value_or("");
  }
  return std::nullopt;
}

PresetPlace place_of(const PresetStatus& status) {
  if (!status.place) return {};
  const std::string_view key = *status.place;
  if (key.starts_with(FACTORY_PREFIX)) return PresetPlace::factory(std::string(key.substr(FACTORY_PREFIX.size())));
  if (key.starts_with(USER_PREFIX)) {
    const std::string_view folder = key.substr(USER_PREFIX.size());
    if (folder.empty()) return PresetPlace::user(std::nullopt);
    return PresetPlace::user(std::string(folder));
  }
  return {};
}

void set_place(EditorState& state, const PresetPlace& place) { state.preset_status().place = place_key(place); }

}  // namespace mosswork
