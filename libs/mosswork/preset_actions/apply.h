#pragma once

// Loading a sound: every way of loading one (stepping, the browser, import, Init, a
// random patch) ends here, as one undoable edit that reaches the model, the host and
// the audio side. UI thread only.

#include <span>
#include <vector>

#include "mosswork-model/param.h"
#include "mosswork/editor_state.h"
#include "mosswork/presets/preset_text.h"
#include "mosswork/presets/store.h"

namespace mosswork {

// One value per parameter in table order: the first pair with the parameter's id, limited to
// its range and rounded unless continuous; the default when the preset has no
// such pair or its value is not a number. Pairs with unknown ids are ignored.
std::vector<float> preset_values(const Preset& preset, std::span<const ParamSpec> specs);

// Flushes pending edits, tells the audio side a preset starts, sets every value in one
// undo group (only changed values make gestures), then takes the preset's name and
// comment and clears the modified flag and the last random category. The caller sets
// the place.
void apply_preset(EditorState& state, const Preset& preset);

// Every parameter to its default, no comment, no name, no place.
void init_preset(EditorState& state);

}  // namespace mosswork
