/*
 * Turns a preset into one value per parameter and loads the values into the model as a single
 * batch between two flushes. Edits made earlier therefore reach the audio side before the load
 * does.
 */
#include "mosswork/preset_actions/apply.h"

#include <cmath>

namespace mosswork {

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
  // preset_loading is true only while set_all runs and its edits are flushed.
  state.preset_loading = true;
  state.model().handle(Origin::gui).set_all(values);
  state.flush_edits();
  state.preset_loading = false;
  state.preset_status().name = preset.name;
  state.preset_status().modified = false;
}

void init_preset(EditorState& state) {
  apply_preset(state, Preset{.name = "Init"});
  // apply_preset set the name to "Init"; clearing it leaves the sound nameless.
  state.preset_status().name.reset();
  state.preset_status().place = {};
}

}  // namespace mosswork
