#pragma once

// What the editor does with a preset as a whole: step through the built-in and user
// presets, save, import a file's text and hand the current sound out for export.
// Each action borrows the user store only for its own store calls. UI thread only.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "mosswork/editor_state.h"
#include "mosswork/presets/preset_text.h"

namespace mosswork {

// Loads the next (or previous) entry of the built-in presets followed by the user
// presets, wrapping at both ends; from a sound that is in neither list, next loads
// the first entry and previous the last. Answers the text for the status line when
// nothing could be loaded.
std::optional<std::string> step_preset(EditorState& state, bool next);

// Saves over the current user preset; not applicable for a built-in or unsaved sound.
std::expected<QuickSave, std::string> quick_save(EditorState& state);

// Saves the current sound as `name` in `folder` (absent = the root) and makes it the
// current preset; or the store's message.
std::expected<void, std::string> save_preset(EditorState& state, const std::string& name,
                                             const std::optional<std::string>& folder);

// The current sound as a preset called `name`: every parameter's value, the product's
// name and version, and the editor's comment.
Preset capture_preset(const EditorState& state, const std::string& name);

// The current sound's name ("Init" when it has none) and its preset text.
std::pair<std::string, std::string> export_current(const EditorState& state);

// A file name Windows accepts for `stem` with `extension`: characters it refuses
// become "_", trailing dots and spaces go, an empty stem becomes "Init", and a
// device name gets a "_" (CON becomes CON_).
std::string export_file_name(std::string_view stem, std::string_view extension);

// Imports a dropped or opened file's text, a library into the user store or a single
// preset as the current (unsaved) sound, and says how it went in the status line.
// `file_name` names the file the text came from (a folder may lead it; empty when none).
void import_text(EditorState& state, std::string_view text, std::string_view file_name = {});

// Loads one preset text as the current, unsaved sound; answers its name or why not. A
// preset whose `name` line is empty is named after its file, without the extension.
std::expected<std::string, std::string> import_preset(EditorState& state, std::string_view text,
                                                      std::string_view file_name = {});

// Asks the preset file dialogs to save the current sound ("{name}.preset").
void export_this_preset(EditorState& state);
// Asks the dialogs to save every user preset as one library; answers the notice to
// show when there is nothing to export. Presets that cannot be read are named in the
// report: "{n} couldn't be read: “{}”, “{}”, “{}” and {k} more".
std::optional<std::string> export_user_presets(EditorState& state);

}  // namespace mosswork
